#pragma once

// The sample's resources and speech. Link dodaz_sample_support. Everything here throws when it fails.

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "support/files.h"

namespace DodazOreduz::Testing {

// A temporary copy of the resource directory that the build has made, for a test to change.
class SampleResources {
public:
    SampleResources();

    std::string Path() const { return mDir / "res"; }
    std::string operator/(const std::string& relative) const { return Path() + "/" + relative; }
    std::string ModelPath() const { return *this / "mdl/nnet2/acoustic.mdl"; }
    // For graph sets made on the device; it is empty at first, and ends in a slash.
    std::string LexiconPath() const { return mDir / "lexicon/"; }

    void EditJson(const std::string& relative, const std::function<void(Json::Value& root)>& edit) const;

    // Puts the ready-made set "wakeup" or "custom" into the lexicon folder, as an entry of the wake-up list.
    void InstallWakeupSet(const std::string& sampleSet, int listIndex) const;

    // What InitEngine needs for the scene.
    Json::Value InitParams(int scene) const;

private:
    TempDir mDir;
};

// A row of data/audio/labels.tsv.
struct Clip {
    std::string file;
    std::string graph;
    std::string expected;  // Empty if the clip holds none of its graph's phrases.
    int speechEndMs = 0;
};

std::vector<Clip> SampleClips();

// Audio, as the bytes that a host writes.
std::string ClipPcm(const std::string& file);
std::string SilencePcm(int ms);
// Far above the voice detector's threshold, and the same at every call.
std::string NoisePcm(int ms);

Json::Value ParseJson(const std::string& text);

}  // namespace DodazOreduz::Testing
