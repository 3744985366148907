// A scene's grammar, "config.bnf".

#include "fuzz_input.h"
#include "graph/bnf_parser.h"

// The parser takes a path, so the bytes go through a scratch file; a refusal is a normal outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    DodazOreduz::Speech::Asr::BnfResult result;
    DodazOreduz::Speech::Asr::BnfParser().ParseBnf(WriteScratch("config.bnf", Text(data, size)), result);
    return 0;
}
