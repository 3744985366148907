#pragma once

#include <sstream>
#include <string>

// The toolkit reports to standard error, not to the platform's log. The arguments are joined as by operator<<.

// Writes the message, then throws a std::runtime_error whose own text is empty.
#define KALDI_ERROR(...) ::kaldi::ReportError({__func__, __FILE__, __LINE__}, ::kaldi::Concat(__VA_ARGS__))

// Writes the message and goes on.
#define KALDI_WARNING(...) ::kaldi::ReportWarning({__func__, __FILE__, __LINE__}, ::kaldi::Concat(__VA_ARGS__))

namespace kaldi {

struct SourceLocation {
    const char* function;
    const char* file;
    int line;
};

template <typename... Parts>
std::string Concat(const Parts&... parts) {
    std::ostringstream text;
    (text << ... << parts);
    return text.str();
}

[[noreturn]] void ReportError(const SourceLocation& where, const std::string& message);
void ReportWarning(const SourceLocation& where, const std::string& message);

}  // namespace kaldi
