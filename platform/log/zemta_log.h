#pragma once

// The print call of the platform's log service.

enum ZemtaLogLevel { kZemtaInfo = 4, kZemtaWarning = 5, kZemtaError = 6 };

// `format` is a printf format whose conversions may carry "{public}" after the percent sign. `entry` is the same
// format's record in the section "_zemta_", by which the service can log a reference in place of the text.
extern "C" int ZemtaPrintDict(int type, int level, unsigned domain, const char* tag, const char* entry,
                              const char* format, ...);
