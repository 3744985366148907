// A decision tree as graph building reads it, plain or encrypted.

#include <exception>

#include "fuzz_input.h"
#include "graph/tree_file.h"
#include "toolkit/hmm/context_dependency.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    std::string_view input = Text(data, size);
    const bool unencrypted = TakeChoice(input, 2) == 0;
    try {
        kaldi::ContextDependency tree;
        DodazOreduz::Speech::Asr::ReadTreeFile(WriteScratch("tree", input), unencrypted, tree);
    } catch (const std::exception&) {
    }
    return 0;
}
