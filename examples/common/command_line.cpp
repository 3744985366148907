/*
 * Gives small programs one way to read options, run and report failure. RunProgram parses the
 * arguments, hands the resulting CommandLine to the program's own function, and turns a UsageError
 * into status 2 and any other std::exception into status 1, with one line on standard error. While
 * that function runs, standard error goes to /dev/null unless DODAZ_ASR_LOG is set.
 */
#include "common/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The library writes to standard error, also about quite ordinary things. Unless its log was asked for, that is
// discarded while this object lives.
class QuietLibrary {
public:
    QuietLibrary() {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read before any engine thread starts.
        const int discard = std::getenv("DODAZ_ASR_LOG") == nullptr ? open("/dev/null", O_WRONLY) : -1;
        if (discard >= 0) {
            // The duplicate has to be made first, as dup2 closes the descriptor it replaces.
            mStandardError = dup(STDERR_FILENO);
            dup2(discard, STDERR_FILENO);
            close(discard);
        }
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;
    ~QuietLibrary() {
        if (mStandardError >= 0) {
            dup2(mStandardError, STDERR_FILENO);
            close(mStandardError);
        }
    }

private:
    int mStandardError = -1;
};

// Nothing if help is asked for.
std::optional<CommandLine> Parse(const std::vector<std::string>& arguments, const std::vector<std::string>& options) {
    CommandLine line;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string& argument = *next++;
        if (argument == "--help" || argument == "-h") {
            return std::nullopt;
        }
        // A lone "-" or an empty argument counts as an operand.
        if (argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
        } else if (std::find(options.begin(), options.end(), argument) == options.end()) {
            throw UsageError("unknown option " + argument);
        } else if (next == arguments.end()) {
            throw UsageError(argument + " needs a value");
        } else {
            // The value is taken as it stands, even with a leading dash; a repeated option keeps
            // its last value.
            line.values[argument] = *next++;
        }
    }
    return line;
}

}  // namespace

std::optional<std::string> CommandLine::Find(const std::string& option) const {
    const auto entry = values.find(option);
    return entry == values.end() ? std::nullopt : std::optional(entry->second);
}

std::string CommandLine::Required(const std::string& option) const {
    std::string value = Find(option).value_or("");
    if (value.empty()) {
        throw UsageError(option + " is missing");
    }
    return value;
}

int RunProgram(const Program& program, int argc, char** argv) {
    try {
        if (const auto line = Parse({argv + 1, argv + argc}, program.options)) {
            // Destroyed while an exception unwinds, before a handler runs, so the handlers'
            // messages reach the real standard error.
            const QuietLibrary quiet;
            program.run(*line);
        } else {
            std::cout << program.help;
        }
        return 0;
    } catch (const UsageError& e) {
        // Stands before the std::exception handler, which would otherwise catch a UsageError too.
        std::cerr << program.name << ": " << e.what() << " (see --help)\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        std::cerr << program.name << ": " << e.what() << '\n';
        return kExitFailure;
    }
}
