// A small host: prints what the engine recognises in WAV files or on standard input.

#include <charconv>
#include <string>

#include "common/command_line.h"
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

int ParseScene(const std::string& text) {
    int scene = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scene);
    // from_chars stops at the first character that does not belong to the number, so "401x" leaves
    // `end` at the x and is refused. If all was read, `end` points at the terminator that
    // std::string keeps after its text. Text without digits, or a number too big for int, gives an
    // error code.
    if (error != std::errc() || *end != '\0') {
        throw UsageError("--scene takes a number, not \"" + text + "\"");
    }
    return scene;
}

// Checks the options and operands before the engine is made, so that a mistake in them is reported
// without waiting for its initialisation.
void Run(const CommandLine& line) {
    const std::string resources = line.Required("--resources");
    const int scene = ParseScene(line.Required("--scene"));
    const std::optional<std::string> phrase = line.Find("--phrase");
    if (phrase && !DodazOreduz::Speech::Asr::IsKeywordScene(scene)) {
        throw UsageError("--phrase needs a wake-word scene");
    }
    if (line.operands.empty()) {
        throw UsageError("no file is given");
    }
    // One engine serves all the files, in the order given, and a phrase is enrolled just once. An
    // exception from one file leaves the loop, so those after it are not recognised.
    Recognizer recognizer(resources, scene, phrase);
    for (const std::string& file : line.operands) {
        recognizer.Recognize(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunProgram({"recognize", kHelp, {"--resources", "--scene", "--phrase"}, Run}, argc, argv);
}
