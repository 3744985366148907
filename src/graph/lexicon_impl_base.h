#pragma once

#include <fst/fst-decl.h>

#include "dodaz_asr/error_code.h"

namespace DodazOreduz::Speech::Asr {

struct LexiconInfo;

// A graph builder, as the Lexicon facade sees it.
class LexiconImplBase {
public:
    virtual ~LexiconImplBase() = default;

    // Builds the graph set of a request on the caller's thread. Returns kSuccess or an ErrorCode.
    virtual int Update(LexiconInfo& info) = 0;

    // Asks a running Update to stop. Any thread may call it, at any time.
    virtual void Cancel() = 0;

    // Returns kSuccess when the builder is ready.
    virtual int Init() { return kSuccess; }
    virtual void Release() {}

    // For builders that keep their graphs in memory. The caller owns a graph that is handed over.
    virtual void MakeReplaceFst() = 0;
    virtual void GetUpdatedFst(fst::StdVectorFst*& graph) = 0;

    // Shortens the request's phrase until it is fit to be a wake word. Returns 0, or -1 on failure.
    virtual int CheckPhrase(LexiconInfo& info) = 0;
};

}  // namespace DodazOreduz::Speech::Asr
