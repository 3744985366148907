/*
 * Gives the post-processor tests a resource with a small vocabulary and paths built arc by arc, so
 * that they need neither a decoding graph nor audio. The constructor fills mResource; a test may
 * then adjust it and mParams, calls Start to make the processor, Step for each chunk and Finish
 * for the final result. mInfo and mPath carry the state between these calls, and Finish judges the
 * path of the last Step again.
 */
#include "postprocess/step_fixture.h"

#include <fst/symbol-table.h>

#include <stdexcept>
#include <utility>

#include "dodaz_asr/scene.h"
#include "postprocess/post_processor_factory.h"
#include "support/test_paths.h"
#include "toolkit/io/file_io.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

// Reports success without loading anything, since the functions below fill the fields directly.
struct BareResource : KaldiDecoderResource {
    bool LoadResource(const std::shared_ptr<LocalAsrEngineParams>& /*params*/) override { return true; }
};

template <typename T>
std::string Bytes(const std::vector<T>& values) {
    // Copies the memory image by length, so zero bytes survive and the numbers keep the byte order
    // of the machine.
    return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T)};
}

}  // namespace

Sounds Ca(float score) {
    return {{kSil, 4}, {kC, 4, score}, {kA, 4, score}, {kSil, 4}};
}

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    if (!Utils::StringUtil::ParseJsonStr(text, value)) {
        // Throwing stops the test with the text at hand; a null value would read as empty fields
        // further on.
        throw std::runtime_error("not JSON: " + text);
    }
    return value;
}

std::shared_ptr<KaldiDecoderResource> MakeBareResource(int scene) {
    auto resource = std::make_shared<BareResource>();
    resource->mScene = scene;
    kaldi::ReadKaldiObject(Testing::DataPath("model/final.mdl"), &resource->mTransModel);
    return resource;
}

StepFixture::StepFixture() : mResource(MakeBareResource(kSceneWakeupNormal)) {
    // The order fixes the ids 1 to 7 and has to match the enum in the header.
    SetVocabulary({
        {"ca", {{kC, kA}}},
        {"ceo", {{kC, kE, kO}, {kC, kO}}},
        {"xa", {{kX, kA}}},
        {"sa", {{kS, kA}}},
        {"unspoken", {}},
        {"", {{kC, kA}}},
        {"eo", {{kE, kO}}},
    });
    // Takes the last word, "eo", off the target list; it keeps its id, its spelling and its
    // phones.
    mResource->mTgtWordIds.pop_back();
    mResource->mSilIds = {kSil, kHum};
    mResource->mConsonantIds = {kS, kC, kX};
    mResource->mAddrMap = {{"ca", "Ca!"}};
}

void StepFixture::SetVocabulary(const std::vector<Entry>& entries) {
    auto table = std::make_shared<fst::SymbolTable>();
    // The index starts with its number of slots, one more than there are words, because id 0 has a
    // slot too, set to -1 for no phones.
    std::vector<int32_t> index = {static_cast<int32_t>(entries.size()) + 1, -1};
    std::vector<int16_t> phones;
    mResource->mTgtWordIds.clear();
    for (const Entry& entry : entries) {
        const int id = static_cast<int>(mResource->mTgtWordIds.size()) + 1;
        mResource->mTgtWordIds.push_back(id);
        if (!entry.text.empty()) {
            table->AddSymbol(entry.text, id);
        }
        // Offsets count phones, not bytes. "ca" takes 0 to 2 with its end mark, so "ceo" starts at
        // 3 and "xa" at 10. The constructor's index thus begins 8, -1, 0, 3, 10.
        index.push_back(entry.pronunciations.empty() ? -1 : static_cast<int32_t>(phones.size()));
        for (const auto& pronunciation : entry.pronunciations) {
            phones.insert(phones.end(), pronunciation.begin(), pronunciation.end());
            // -1 ends a pronunciation that has another after it and -2 the last one: "ceo" becomes
            // C E O -1 C O -2. Comparing addresses keeps this right when two pronunciations are
            // equal.
            phones.push_back(&pronunciation == &entry.pronunciations.back() ? -2 : -1);
        }
    }
    mResource->mVocabStartId = 1;
    mResource->mVocabSize = static_cast<int>(entries.size());
    mResource->mWordTable = table;
    mResource->mWord2Phone = std::make_shared<WordPhoneIndexer>();
    // The tables go through a file so that the indexer loads them by its own Init.
    Testing::WriteFile(mDir / "w2p.idx", Bytes(index) + Bytes(phones));
    ASSERT_TRUE(mResource->mWord2Phone->Init(mDir / "w2p.idx"));
}

int StepFixture::TransitionId(int phone) const {
    int id = 1;
    // Ids count from 1, as 0 marks an arc without a frame. The search has no upper bound, so the
    // phone must be one of the model's.
    while (mResource->mTransModel.TransitionIdToPhone(id) != phone) {
        ++id;
    }
    return id;
}

kaldi::Lattice StepFixture::MakePath(const Sounds& sounds, const std::vector<int32_t>& wordIds) const {
    kaldi::Lattice path;
    kaldi::StateId state = path.AddState();
    path.SetStart(state);
    for (const Sound& sound : sounds) {
        const int firstId = sound.phone == 0 ? 0 : TransitionId(sound.phone);
        for (int frame = 0; frame < sound.frames; ++frame) {
            // Half the score at each end, where it adds up without rounding; and two ids of the phone in turn.
            const int halves = (frame == 0) + (frame == sound.frames - 1);
            const float score = sound.score * static_cast<float>(sound.frames * halves) / 2;
            // States are numbered in path order, so a state's number is also the index of the arc
            // that leaves it.
            const int32_t word = static_cast<size_t>(state) < wordIds.size() ? wordIds[state] : 0;
            const kaldi::StateId next = path.AddState();
            // Weights are costs, hence the negated score. The second id is firstId + 1, which has
            // to belong to the same phone.
            path.AddArc(state, {firstId == 0 ? 0 : firstId + frame % 2, word, {0.125f, -score}, next});
            state = next;
        }
    }
    path.SetFinal(state, kaldi::LatticeWeight::One());
    return path;
}

void StepFixture::Start(int scene) {
    // Set before InitProcessor, which is given this resource.
    mResource->mScene = scene;
    mProcessor = PostProcessorFactory::CreatePostProcessor(scene);
    if (!mProcessor || !mProcessor->InitProcessor(mResource, mParams)) {
        throw std::runtime_error("no post-processor for scene " + std::to_string(scene));
    }
}

std::string StepFixture::Step(const Sounds& sounds, const std::vector<int32_t>& wordIds) {
    return Step(MakePath(sounds, wordIds));
}

std::string StepFixture::Step(kaldi::Lattice path) {
    // mInfo holds just a pointer, so the path is kept in a member where Finish can still reach it.
    mPath = std::move(path);
    mInfo.bestPath = &mPath;
    // A processor that leaves the output untouched is given away by this text.
    std::string out = "stale";
    mProcessor->PostProcess(mInfo, out);
    // Counted after the call, so the first step sees the count that the test set up.
    ++mInfo.chunkCount;
    return out;
}

Json::Value StepFixture::Finish() {
    // A copy, so that the two flags do not stick to mInfo and further steps can follow.
    PostProcessInfo info = mInfo;
    info.isFinal = true;
    info.isResult = true;
    std::string out;
    mProcessor->PostProcess(info, out);
    return ParseJson(out);
}

}  // namespace DodazOreduz::Speech::Asr::Test
