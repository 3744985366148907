// The all-day run: a long stream of audio, or many cycles of an engine's life from several threads.

#include "soak.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace DodazOreduz::Soak;

// The defaults quoted here repeat the initial values in soak.h by hand, so a change there needs
// one here too.
constexpr char kHelp[] =
    R"(usage: soak stream [--scene 401|405] [--hours H | --minutes M] [--seed N] [--no-growth-check]
       soak cycles [--cycles N] [--threads N] [--seed N] [--deadline SECONDS]

stream  Feeds one engine a long stream of sample speech, noise and silence, as fast as it takes it, with wake words
        planted at known places. It first decodes each planted clip alone, and then checks that every clip that woke
        alone wakes at its place in the stream. It samples resident memory, the heap and the CPU time per chunk, and
        fails if the last tenth of the run costs clearly more than the second (unless --no-growth-check).
        Scene 401 restarts a run whenever one ends; scene 405 runs the multi-channel composite with one channel.
        Default: scene 401, 8 hours.

cycles  Runs N cycles of start, stop, cancel, enrolment and destruction (some followed by a new engine object) in
        random order from several threads on five engines. It fails if a call takes longer than the deadline, or if
        after all engines are gone the process keeps more threads or descriptors than before, or much more memory.
        Default: 2000 cycles, 4 threads, 120 s.

Exits 0 if all went well, 1 on a failure, 2 on a bad command line, 3 on a hang.
)";

// Ends the process, which is why callers such as Number need no return value after it.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "soak: " << problem << "\n\n" << kHelp;
    std::exit(2);
}

// Moves `index` on to the value it reads, so that the caller's loop steps over it: for "stream
// --hours 8" it is called with index 1, leaves it at 2 and returns 8.
double Number(const std::vector<std::string>& args, size_t& index) {
    if (index + 1 >= args.size()) {
        Usage(args[index] + " needs a value");
    }
    const std::string& text = args[++index];
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so "8h" gives used = 1 of 2 characters
        // and is refused. Zero, negative numbers and NaN fail the second test.
        if (used == text.size() && value > 0) {
            return value;
        }
    } catch (const std::exception&) {
    }
    // Reached by text that stod throws on as well as by values refused above. The index has
    // already moved, so the option's name is one place back.
    Usage(args[index - 1] + " needs a positive number, not " + text);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        // A bare call gets the same help as --help but counts as a bad command line.
        return args.empty() ? 2 : 0;
    }
    // With the two modes told apart here, this one flag also decides below which options are
    // accepted: --hours after "cycles" is an unknown option.
    const bool stream = args[0] == "stream";
    if (!stream && args[0] != "cycles") {
        Usage("unknown mode " + args[0]);
    }
    StreamOptions streamOptions;
    CycleOptions cycleOptions;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "--seed") {
            // Both modes take a seed, so it goes into both structs and the mode need not be asked.
            streamOptions.seed = cycleOptions.seed = static_cast<uint32_t>(Number(args, i));
        } else if (stream && arg == "--scene") {
            streamOptions.scene = static_cast<int>(Number(args, i));
            if (streamOptions.scene != 401 && streamOptions.scene != 405) {
                Usage("the stream runs in scene 401 or 405");
            }
        } else if (stream && arg == "--hours") {
            streamOptions.hours = Number(args, i);
        } else if (stream && arg == "--minutes") {
            // Kept in hours like --hours: 90 minutes become 1.5. If both options are given, the
            // later one wins.
            streamOptions.hours = Number(args, i) / 60;
        } else if (stream && arg == "--no-growth-check") {
            streamOptions.checkGrowth = false;
        } else if (!stream && arg == "--cycles") {
            cycleOptions.cycles = static_cast<int>(Number(args, i));
        } else if (!stream && arg == "--threads") {
            cycleOptions.threads = static_cast<int>(Number(args, i));
        } else if (!stream && arg == "--deadline") {
            cycleOptions.deadlineSeconds = static_cast<int>(Number(args, i));
        } else {
            Usage("unknown option " + arg);
        }
    }
    try {
        // The run's result becomes the exit code. An exception, such as a scene that cannot be
        // initialised in the warm-up, is told on stderr and counts as a failure.
        return stream ? RunStream(streamOptions) : RunCycles(cycleOptions);
    } catch (const std::exception& error) {
        std::cerr << "soak: " << error.what() << "\n";
        return 1;
    }
}
