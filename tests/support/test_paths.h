#pragma once

#include <string>

namespace DodazOreduz::Testing {

// A file of data/: the sample model, word lists, configurations and speech.
std::string DataPath(const std::string& relative);

// A file of tests/data/.
std::string TestDataPath(const std::string& relative);

// A file of the conformance vectors: below ASR_CONFORMANCE_DIR if that is set, else below tests/data/conformance/.
std::string ConformancePath(const std::string& relative);

// A product of this build, such as "resources" or "lib/libdodaz_asr.so".
std::string BuildPath(const std::string& relative);

// The shell words that run a program of this build, such as "bin/prune": its quoted path, after the emulator's words
// in a cross build.
std::string ProgramCommand(const std::string& relative);

}  // namespace DodazOreduz::Testing
