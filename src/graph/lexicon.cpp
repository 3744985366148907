/*
 * Forwards each call to a graph builder that is created or handed in at construction. The pointer
 * is const, so whether there is a builder is settled once, and Cancel can read it while Update
 * runs on another thread.
 */
#include "graph/lexicon.h"

#include <utility>

#include "graph/fst_make_impl.h"
#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "Lexicon";

// Null is an expected result, for an unsupported type as for a failed allocation; the methods
// below test for it.
std::shared_ptr<LexiconImplBase> InitImpl(LexiconType type) {
    if (type != LexiconType::kFstMake) {
        ASR_LOGE("unknow lexicon type %{public}d, create impl failed", static_cast<int>(type));
        return nullptr;
    }
    auto impl = MakeSharedNoThrow<FstMakeImpl>();
    if (!impl) {
        ASR_LOGE("FstMakeImpl malloc fail");
    }
    return impl;
}

}  // namespace

Lexicon::Lexicon(LexiconType type, const std::string& /*resourcePath*/, const std::string& /*packageFolder*/)
    : mImpl(InitImpl(type)) {}

Lexicon::Lexicon(std::shared_ptr<LexiconImplBase> impl) : mImpl(std::move(impl)) {}

int Lexicon::Init() {
    // Success here does not show that a builder exists; without one, it is Update that reports the
    // error.
    return mImpl ? mImpl->Init() : kSuccess;
}

void Lexicon::Release() {
    if (mImpl) {
        mImpl->Release();
    }
}

int Lexicon::Update(LexiconInfo& info) {
    return mImpl ? mImpl->Update(info) : kErrorGeneral;
}

void Lexicon::Cancel() {
    if (mImpl) {
        mImpl->Cancel();
    }
}

int Lexicon::CheckPhrase(LexiconInfo& info) {
    return mImpl ? mImpl->CheckPhrase(info) : -1;
}

void Lexicon::MakeReplaceFst() {
    if (mImpl) {
        mImpl->MakeReplaceFst();
    }
}

void Lexicon::GetUpdatedFst(fst::StdVectorFst*& graph) {
    // Without a builder, `graph` keeps the value the caller gave it.
    if (mImpl) {
        mImpl->GetUpdatedFst(graph);
    }
}

}  // namespace DodazOreduz::Speech::Asr
