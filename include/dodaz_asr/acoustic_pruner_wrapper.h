#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace DodazOreduz::Speech::Utils {

// What a pruning job puts into the resource. "kws1" is the DSP's small keyword network.
enum PruneType : int32_t {
    kPruneKws1 = 0,      // The network, cut down to the outputs that the phrase needs.
    kPruneAllModel = 1,  // Graph and tables for the whole model, which must be in text form; no network.
    kPruneNas = 2,       // A network of the NAS layer structure, which keeps all its outputs.
    kPruneE2E = 3,       // The end-to-end network alone.
    kPruneKws1AndE2E = 4,
    kPruneNasAndE2E = 5,
    kPruneUnset = 6,
};

}  // namespace DodazOreduz::Speech::Utils

namespace DodazOreduz::Asr {

// Where the resource will run: in one of three scenes of the application processor, or on the low-power codec.
enum MultiModelType : int32_t {
    kModelAec = 0,
    kModelDriveMode = 1,
    kModelPcOffice = 2,
    kModelCodec = 3,
};

// The indexes of AcWrapperInfo::acousticFeature.
enum AcousticFeature : size_t {
    kFeatureCodecFlag = 0,  // A flag word for the DSP in that scene, as are 1 and 4.
    kFeatureAecFlag = 1,
    kFeatureEnglish = 2,  // Also brings the hidden layers into the resource.
    kFeatureBiphone = 3,  // The tree has context width 2.
    kFeatureDriveModeFlag = 4,
    kFeaturePlainResources = 5,  // The tree and the word lists are not encrypted.
    kFeatureWideFst = 6,         // The graph table has 32-bit fields.
    kFeatureDtwTemplate = 7,
    kFeatureHiddenLayers = 8,
    kFeatureCount = 20,
};

inline constexpr size_t kMaxWakeWords = 21;
inline constexpr size_t kMaxWakeWordPhones = 18;

// One pruning job. The three paths must exist.
struct AcWrapperInfo {
    bool wakeupType = false;  // Use the standard ("proper") word lists and thresholds.
    int32_t sceneIndex = 0;   // A MultiModelType.
    int32_t pruneType = 0;    // A PruneType.
    bool acousticFeature[kFeatureCount] = {};
    std::string resPath;
    std::string acousticModelPath;  // A full-precision nnet2 model, binary or text.
    // The pruner's own: it is emptied in the end. It must not be or hold `resPath`, nor `acousticModelPath`, nor the
    // English jobs' COMMON folder two levels above `resPath`. Paths are compared with their links and dots resolved.
    std::string workPath;

    // Paired by position. Every job needs all three lists.
    std::vector<std::string> words;              // UTF-8.
    std::vector<std::string> pinyins;            // As "你(ni3)^好(hao3)".
    std::vector<std::vector<int32_t>> phoneIds;  // Ids of the model's phone table.
};

class AcousticPruner;

// Turns a wake phrase into the wake-up resource of an audio DSP: the file "wakeup_dsp_config" in the work folder.
//
// Any thread may call; the calls take turns, and none may be running when the wrapper is destroyed. Nothing throws.
// Take the resource before the next call of Create, Prune or Release, and before destruction: they all delete it.
class AcousticPrunerWrapper {
public:
    AcousticPrunerWrapper();
    ~AcousticPrunerWrapper();
    AcousticPrunerWrapper(const AcousticPrunerWrapper&) = delete;
    AcousticPrunerWrapper& operator=(const AcousticPrunerWrapper&) = delete;

    // Releases the present pruner and makes a new one. `conf` selects the packed, encrypted resource files and
    // `nodesExt` their extended set. The choice of names holds for the whole process, engines included.
    bool Create(bool conf, bool nodesExt);

    // Runs one job on the caller's thread. After a failure there is no resource, and the log has the reason.
    bool Prune(AcWrapperInfo& info);

    // Waits for a running job. From then until the next Create, every job fails except those of type kPruneE2E.
    void Cancel();

    // Deletes the pruner and everything in its last work folder.
    void Release();

private:
    std::unique_ptr<AcousticPruner> acPrunerPtr;
    std::mutex prunerMutex;
};

}  // namespace DodazOreduz::Asr
