/*
 * Joins relative paths to roots fixed at compile time, except that the environment can move the
 * conformance vectors.
 */
#include "support/test_paths.h"

#include <cstdlib>

namespace DodazOreduz::Testing {

std::string DataPath(const std::string& relative) {
    return DODAZ_SOURCE_DIR "/data/" + relative;
}

std::string TestDataPath(const std::string& relative) {
    return DODAZ_SOURCE_DIR "/tests/data/" + relative;
}

std::string ConformancePath(const std::string& relative) {
    const char* folder = std::getenv("ASR_CONFORMANCE_DIR");
    // An empty variable counts as unset; otherwise the path would start at the root of the file
    // system.
    return (folder != nullptr && *folder != '\0' ? folder : TestDataPath("conformance")) + "/" + relative;
}

std::string BuildPath(const std::string& relative) {
    return DODAZ_BINARY_DIR "/" + relative;
}

std::string ProgramCommand(const std::string& relative) {
    // The quotes keep a path with spaces one word.
    return DODAZ_EMULATOR "'" + BuildPath(relative) + "'";
}

}  // namespace DodazOreduz::Testing
