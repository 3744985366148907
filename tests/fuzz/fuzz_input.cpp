/*
 * Turns a fuzzer's raw bytes into what the readers under test take: a choice of reader, pieces of
 * text and files on disk. TakeChoice and Parts only move views over the caller's bytes, so those
 * bytes must outlive the results. WriteScratch copies them into one folder per process, made on
 * first use and removed at exit.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "zemta_log_sink.h"

namespace DodazOreduz::Fuzz {
namespace {

// Log lines are formatted, so a damaged name still passes through the formatter, but none is printed: a run makes
// millions.
class Silence : public ZemtaLogSink {
public:
    Silence() { ZemtaSetLogSink(this); }
    ~Silence() override { ZemtaSetLogSink(nullptr); }
    void OnLine(int /*level*/, const std::string& /*line*/) override {}
};

class ScratchFolder {
public:
    ScratchFolder()
        : mPath((std::filesystem::temp_directory_path() / ("dodaz-fuzz-" + std::to_string(getpid()))).string()) {
        std::filesystem::create_directories(mPath);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

Silence gSilence;

}  // namespace

std::vector<std::string_view> Parts(std::string_view input, size_t count) {
    std::vector<std::string_view> parts(count);
    for (size_t i = 0; i < count; ++i) {
        // The last piece keeps later separators: with a count of 2, an input of three pieces gives
        // the first, then the other two still joined.
        const size_t end = i + 1 < count ? input.find(kPartSeparator) : std::string_view::npos;
        parts[i] = input.substr(0, end);
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + kPartSeparator.size());
    }
    return parts;
}

size_t TakeChoice(std::string_view& input, size_t choices) {
    if (input.empty()) {
        return 0;
    }
    // A byte above 127 may be negative as a char; 200 with 3 choices gives 2.
    const auto choice = static_cast<unsigned char>(input.front()) % choices;
    input.remove_prefix(1);
    return choice;
}

const std::string& Scratch() {
    static const ScratchFolder folder;
    return folder.Path();
}

std::string WriteScratch(const std::string& name, std::string_view bytes) {
    const std::string path = Scratch() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace DodazOreduz::Fuzz
