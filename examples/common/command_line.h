#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line is wrong, as opposed to what it names.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::optional<std::string> Find(const std::string& option) const;
    // Throws a UsageError if the option is missing or empty.
    std::string Required(const std::string& option) const;

    std::map<std::string, std::string> values;  // By option.
    std::vector<std::string> operands;
};

struct Program {
    const char* name;
    const char* help;
    std::vector<std::string> options;  // Each takes a value.
    std::function<void(const CommandLine&)> run;
};

// All of a `main`: answers --help or runs the program, and turns an exception into one line and an exit status.
int RunProgram(const Program& program, int argc, char** argv);
