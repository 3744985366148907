#pragma once

#include <memory>
#include <optional>
#include <string>

#include "audio_tape.h"
#include "common/temp_folder.h"
#include "dodaz_asr/asr_engine.h"
#include "engine_monitor.h"

// An engine for one scene, fed from files. Failures are thrown, with a text for the user.
//
// WriteAudio drops what does not fit the engine's queue, and what is still queued when a run ends. So the writes keep
// step with the engine, and each run starts a little before the point at which the one before it stopped listening.
class Recognizer {
public:
    // A phrase, for a keyword scene, takes the place of the resources' own wake word.
    Recognizer(const std::string& resources, int scene, const std::optional<std::string>& phrase);

    // Prints a line for each result.
    void Recognize(const std::string& file);

private:
    using Engine = DodazOreduz::Speech::Asr::AsrEngine;

    void Enroll(const std::string& resources, const std::string& phrase);

    // These decode from the block `first` until the run ends, and tell where to go on if audio remains.
    std::optional<size_t> RunByLevels(AudioTape& tape, size_t first);
    std::optional<size_t> RunOneQueue(AudioTape& tape, size_t first);

    void RunByClock(AudioTape& tape);

    void Start(const std::string& file);
    void Write(unsigned char* bytes, size_t count);
    void MarkEnd();

    const int mScene;
    std::optional<TempFolder> mLexicon;  // Holds the graph of an enrolled phrase.
    const std::shared_ptr<EngineMonitor> mMonitor = std::make_shared<EngineMonitor>();
    const std::unique_ptr<Engine, void (*)(Engine*)> mEngine;
};
