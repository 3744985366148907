#pragma once

#include <string>

// Only the stand-in has this: a way for tests to see what is logged.
class ZemtaLogSink {
public:
    virtual ~ZemtaLogSink() = default;

    // Gets every line whatever DODAZ_ASR_LOG says, one at a time, on the thread that logged it.
    virtual void OnLine(int level, const std::string& line) = 0;
};

// Sends the lines to `sink` in place of standard error, or to standard error again if it is null.
// Returns the previous sink, which is no longer in use by then.
ZemtaLogSink* ZemtaSetLogSink(ZemtaLogSink* sink);
