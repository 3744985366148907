/*
 * Gives tests their own copy of the built resources to change, and the sample speech, silence and
 * noise as raw bytes. The copy and an empty lexicon folder lie side by side in one temporary
 * folder, and InitParams points the engine at both. Audio is made as 16-bit samples and turned to
 * bytes at the end.
 */
#include "support/sample_resources.h"

#include <json/reader.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>

#include "support/test_paths.h"
#include "utils/scene_tables.h"

namespace DodazOreduz::Testing {
namespace {

namespace fs = std::filesystem;

// That is a rate of 16 kHz: 20 ms are 320 samples, or 640 bytes.
constexpr int kSamplesPerMs = 16;

std::string AsBytes(const std::vector<int16_t>& samples) {
    return {reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t)};
}

}  // namespace

SampleResources::SampleResources() {
    fs::copy(BuildPath("resources"), Path(), fs::copy_options::recursive);
    fs::create_directory(LexiconPath());
}

void SampleResources::EditJson(const std::string& relative, const std::function<void(Json::Value&)>& edit) const {
    Json::Value root = ParseJson(ReadFile(*this / relative));
    // If the edit throws, the file has not been touched yet.
    edit(root);
    WriteFile(*this / relative, root.toStyledString());
}

void SampleResources::InstallWakeupSet(const std::string& sampleSet, int listIndex) const {
    // The index must lie within the list. The entry's own names are used for the copies, so a set
    // can stand in for any entry.
    const Speech::Asr::KwsFstFiles& files = Speech::Asr::kKwsFstList[listIndex];
    const std::pair<const char*, const char*> copies[] = {{"HCLG.fst", files.graph},
                                                          {"words.txt", files.words},
                                                          {"words.cfg", files.wordsConfig},
                                                          {"w2p.idx", files.wordToPhone},
                                                          {"addr_map.txt", files.addrMap}};
    for (const auto& [from, to] : copies) {
        WriteFile(LexiconPath() + to, ReadFile(TestDataPath("sample/graphs/" + sampleSet + "/" + from)));
    }
}

Json::Value SampleResources::InitParams(int scene) const {
    Json::Value params;
    params["scenario_type"] = scene;
    params["res_path"] = Path();
    params["lexicon_path"] = LexiconPath();
    params["data_path"] = LexiconPath();
    params["acousticsModel"] = ModelPath();
    return params;
}

std::vector<Clip> SampleClips() {
    enum Column { kFile = 0, kGraph = 2, kExpected = 3, kEndSeconds = 9, kColumns };
    std::istringstream table(ReadFile(DataPath("audio/labels.tsv")));
    std::vector<Clip> clips;
    std::string line;
    // Drops the heading row.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream row(line);
        // A short row leaves its last cells empty, and an empty end time becomes 0.
        std::vector<std::string> cells(kColumns);
        for (std::string& cell : cells) {
            std::getline(row, cell, '\t');
        }
        // Rounded, so that a product just below a whole number does not lose a millisecond: 1.25
        // gives 1250.
        const int endMs = static_cast<int>(std::lround(std::atof(cells[kEndSeconds].c_str()) * 1000));
        clips.push_back({cells[kFile], cells[kGraph], cells[kExpected], endMs});
    }
    return clips;
}

std::string ClipPcm(const std::string& file) {
    return AsBytes(ReadWav(DataPath("audio/" + file)));
}

std::string SilencePcm(int ms) {
    return AsBytes(std::vector<int16_t>(ms * kSamplesPerMs));
}

std::string NoisePcm(int ms) {
    // A new generator with the default seed starts the same sequence at each call.
    std::minstd_rand random;
    std::vector<int16_t> samples(ms * kSamplesPerMs);
    for (int16_t& sample : samples) {
        // The remainder is 0 to 1200, so samples run from -600 to 600. The inner cast comes first
        // because an unsigned subtraction would wrap around.
        sample = static_cast<int16_t>(static_cast<int>(random() % 1201) - 600);
    }
    return AsBytes(samples);
}

Json::Value ParseJson(const std::string& text) {
    Json::Value value;
    std::istringstream(text) >> value;
    return value;
}

}  // namespace DodazOreduz::Testing
