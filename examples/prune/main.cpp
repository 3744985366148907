// A small host: makes the DSP wake-up resource of a Mandarin phrase.

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "common/command_line.h"
#include "common/temp_folder.h"
#include "dodaz_asr/acoustic_pruner_wrapper.h"
#include "pronunciation.h"

namespace {

namespace fs = std::filesystem;
using namespace DodazOreduz::Asr;

// RunProgram prints this as it is. The option names here have to match the list in main, which
// decides what is accepted.
constexpr char kHelp[] = R"(Usage: prune --resources DIR --phrase TEXT --pinyin SYLLABLES --out FILE

Writes the wake-up resource of a low-power audio DSP for one phrase: the acoustic model, cut down and quantised, with
the phrase's graph and the thresholds.

  --resources DIR     the resource directory; the build makes one in build/release/resources
  --phrase TEXT       Chinese characters, such as 你好小明
  --pinyin SYLLABLES  a syllable with its tone for each character, such as "ni3 hao3 xiao3 ming2"; v stands for ü
  --out FILE          the resource; written only if all went well
  --help              this text

DODAZ_ASR_LOG=error, warning or info shows the pruner's log.
)";

// Fills in a request for one phrase, so words, pinyins and phoneIds get one entry each, at the
// same index. Run adds workPath, as it owns the work folder.
AcWrapperInfo MakeRequest(const std::string& resources, const std::string& phrase, const std::string& syllables) {
    AcWrapperInfo request;
    request.pruneType = DodazOreduz::Speech::Utils::kPruneKws1;
    request.sceneIndex = kModelCodec;
    request.acousticFeature[kFeaturePlainResources] = true;
    request.acousticFeature[kFeatureHiddenLayers] = true;
    request.resPath = resources + "/condict";
    request.acousticModelPath = resources + "/mdl/kws1/acoustic.mdl";

    // Reads request.resPath, which therefore has to be set by now.
    const Pronunciation pronunciation = Pronounce(phrase, syllables, request.resPath);
    // Checked before any pruning starts, so a phrase that is too long is refused with its phone
    // count.
    if (pronunciation.phoneIds.size() > kMaxWakeWordPhones) {
        throw std::runtime_error("the phrase has " + std::to_string(pronunciation.phoneIds.size()) +
                                 " phones; the DSP takes " + std::to_string(kMaxWakeWordPhones));
    }
    request.words = {phrase};
    request.pinyins = {pronunciation.pinyin};
    request.phoneIds = {pronunciation.phoneIds};
    return request;
}

// The work folder may be on another file system, so the file is copied beside its place and then renamed.
void CopyOut(const std::string& from, const std::string& to) {
    // Beside the target, so that the rename stays within one file system. It then replaces an
    // existing file in one step, and a failed copy leaves the old file as it was.
    const std::string draft = to + ".part";
    try {
        fs::copy_file(from, draft, fs::copy_options::overwrite_existing);
        fs::rename(draft, to);
    } catch (const fs::filesystem_error& error) {
        // Removing the draft must not throw, or that error would hide the one being reported.
        std::error_code ignored;
        fs::remove(draft, ignored);
        throw std::runtime_error("cannot write " + to + ": " + error.code().message());
    }
}

void Run(const CommandLine& line) {
    if (!line.operands.empty()) {
        throw UsageError("unexpected argument " + line.operands.front());
    }
    const std::string resources = line.Required("--resources");
    const std::string phrase = line.Required("--phrase");
    const std::string syllables = line.Required("--pinyin");
    const std::string out = line.Required("--out");

    // Removed with its contents when Run returns or throws, so the result has to be copied out
    // before then.
    const TempFolder work;
    AcWrapperInfo request = MakeRequest(resources, phrase, syllables);
    request.workPath = work.Path();

    AcousticPrunerWrapper pruner;
    // If Create fails, Prune is not called, and both failures end in the same message.
    if (!pruner.Create(/*conf=*/false, /*nodesExt=*/false) || !pruner.Prune(request)) {
        throw std::runtime_error("pruning failed; DODAZ_ASR_LOG=error shows why");
    }
    CopyOut(work.Path() + "wakeup_dsp_config", out);
    // Reached after the rename, so the size printed is that of the finished file.
    std::cout << out << ": " << fs::file_size(out) << " bytes for " << request.pinyins.front() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    return RunProgram({"prune", kHelp, {"--resources", "--phrase", "--pinyin", "--out"}, Run}, argc, argv);
}
