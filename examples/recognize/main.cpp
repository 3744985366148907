// A small host: prints what the engine recognises in WAV files or on standard input.

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognizer.h"

namespace {

constexpr char kHelp[] = R"(Usage: recognize --resources DIR --scene N [--phrase TEXT] FILE...

Prints one line of JSON for each result: the engine's own, with "file" added. A run ends with a word or a pause,
and the next one goes on from there, so a file can give many lines.

  FILE             a 16 kHz mono 16-bit WAV file, or - for such samples without a header on standard input:
                     arecord -q -t raw -f S16_LE -r 16000 | recognize --resources DIR --scene 401 -
  --resources DIR  the resource directory; the build makes one in build/release/resources
  --scene N        401 wake word, 1 incoming-call commands, 6 call-answer phrases, 7 enrolment recordings;
                   402 to 409 and 419 are further wake-word scenes
  --phrase TEXT    a wake word of your own for a wake-word scene, such as 你好小明; it is enrolled first
  --help           this text

DODAZ_ASR_LOG=error, warning or info shows the engine's log.
)";

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    std::string resources;
    std::optional<int> scene;
    std::optional<std::string> phrase;
    std::vector<std::string> files;
};

// The library writes to standard error, also about quite ordinary things. Unless its log was asked for, that is
// discarded while this object lives.
class QuietEngine {
public:
    QuietEngine() {
        const int discard = std::getenv("DODAZ_ASR_LOG") == nullptr ? open("/dev/null", O_WRONLY) : -1;
        if (discard >= 0) {
            mStandardError = dup(STDERR_FILENO);
            dup2(discard, STDERR_FILENO);
            close(discard);
        }
    }
    QuietEngine(const QuietEngine&) = delete;
    QuietEngine& operator=(const QuietEngine&) = delete;
    ~QuietEngine() {
        if (mStandardError >= 0) {
            dup2(mStandardError, STDERR_FILENO);
            close(mStandardError);
        }
    }

private:
    int mStandardError = -1;
};

int ParseScene(const std::string& text) {
    int scene = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scene);
    if (error != std::errc() || *end != '\0') {
        throw UsageError("--scene takes a number, not \"" + text + "\"");
    }
    return scene;
}

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string& argument = *next++;
        const auto value = [&] {
            if (next == arguments.end()) {
                throw UsageError(argument + " needs a value");
            }
            return *next++;
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        if (argument == "--resources") {
            options.resources = value();
        } else if (argument == "--scene") {
            options.scene = ParseScene(value());
        } else if (argument == "--phrase") {
            options.phrase = value();
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw UsageError("unknown option " + argument);
        } else {
            options.files.push_back(argument);
        }
    }

    if (options.resources.empty()) {
        throw UsageError("--resources is missing");
    }
    if (!options.scene) {
        throw UsageError("--scene is missing");
    }
    if (options.phrase && !DodazOreduz::Speech::Asr::IsKeywordScene(*options.scene)) {
        throw UsageError("--phrase needs a wake-word scene");
    }
    if (options.files.empty()) {
        throw UsageError("no file is given");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = ParseOptions({argv + 1, argv + argc});
        if (options.help) {
            std::cout << kHelp;
            return 0;
        }
        const QuietEngine quiet;
        Recognizer recognizer(options.resources, *options.scene, options.phrase);
        for (const std::string& file : options.files) {
            recognizer.Recognize(file);
        }
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "recognize: " << e.what() << " (see --help)\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "recognize: " << e.what() << '\n';
        return kExitFailure;
    }
}
