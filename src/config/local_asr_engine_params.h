#pragma once

#include <json/forwards.h>

#include <cstdint>
#include <memory>
#include <string>

#include "config/engine_settings.h"
#include "dodaz_asr/scene.h"

namespace DodazOreduz::Speech::Asr {

enum class ConfigStatus {
    kLoaded,
    kNotLoaded,  // There is nothing to load, or the file cannot be opened or is not JSON.
    kWrongType,  // The file is JSON, but holds a value that cannot be read as what it stands for.
};

// The configuration of one engine for its current scene. The values are those of EngineSettings.
//
// A record has no lock and belongs to one thread at a time. The engine's own record is the one that decoders are
// handed in LoadResource and InitDecoder: they may read and write it during those calls, but their threads never
// touch it, because the host changes it during a run. Each decoding thread has a working copy instead:
//
//     mParams = params->MakeWorkingCopy();    // In InitDecoder. Post-processor and judges get this pointer.
//     ...
//     mParams->Refresh();                     // On the decoding thread, before each step.
//
// So within a step nothing changes, all reads are plain reads, and references to the sets stay valid.
// The engine publishes its record before StartDecoding, and after a host's change before it tells the decoder of it:
// a thread that finds an UpdateWordConfThres request pending, and calls Refresh after that, has the new values.
// Refresh overwrites what was written to the copy, so a lasting change is written to the engine's record.
class LocalAsrEngineParams : public EngineSettings {
public:
    using ScoreJudgeParams = Asr::ScoreJudgeParams;
    using VeLqConfParams = Asr::VeLqConfParams;
    using DecryptConfig = Asr::DecryptConfig;
    using CloudReportParams = Asr::CloudReportParams;

    LocalAsrEngineParams();
    LocalAsrEngineParams(const LocalAsrEngineParams&) = default;
    LocalAsrEngineParams& operator=(const LocalAsrEngineParams&) = default;
    ~LocalAsrEngineParams();

    // `user` chooses the configuration of user-defined wake words.
    static std::string GetConfigFilePath(int scene, const std::string& resPath, bool user);

    // Overwrites the values that the scene's file names. Unless that succeeds the record stays as it was.
    ConfigStatus TryLoadParams(int scene, const std::string& resPath, bool user);
    bool LoadParams(int scene, const std::string& resPath, bool user) {
        return TryLoadParams(scene, resPath, user) == ConfigStatus::kLoaded;
    }

    // The same for the parameter set of a wake-up or enrolment scene that an update index from 0 to 12 selects.
    ConfigStatus UpdateParams(int scene, int updateIndex, const std::string& resPath, bool user);

    // Reads the member "TdnnReportDelta" like a scene row: its thresholds go to the report delta, its limits to the
    // record itself. False, with nothing changed, for a value of the wrong type.
    bool LoadReportDelta(const Json::Value& setupParams);

    // A copy that follows what this record publishes from now on. Empty if memory runs out.
    std::shared_ptr<LocalAsrEngineParams> MakeWorkingCopy() const;

    // Offers the present values to all working copies.
    void Publish();

    // Takes over the latest published values, if there are new ones; otherwise it costs one atomic load.
    bool Refresh();

private:
    struct Publication;

    void InitJudgeParams();
    void InitE2EDecoderParams();

    std::shared_ptr<Publication> mPublication;  // Shared by a record and its copies.
    uint64_t mRevision = 0;                     // The publication that this record is not older than.
};

}  // namespace DodazOreduz::Speech::Asr
