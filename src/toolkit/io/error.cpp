#include "toolkit/io/error.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kaldi {
namespace {

void Report(const char* severity, const SourceLocation& where, const std::string& message) {
    const char* slash = std::strrchr(where.file, '/');
    // One call, so that the lines of several threads do not mix.
    std::fprintf(stderr, "%s (%s():%s:%d) %s\n", severity, where.function, slash != nullptr ? slash + 1 : where.file,
                 where.line, message.c_str());
}

}  // namespace

void ReportError(const SourceLocation& where, const std::string& message) {
    Report("ERROR", where, message);
    throw std::runtime_error("");
}

void ReportWarning(const SourceLocation& where, const std::string& message) {
    Report("WARNING", where, message);
}

}  // namespace kaldi
