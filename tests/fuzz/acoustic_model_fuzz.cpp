// An acoustic model as a scene's resource reads it: the transition model, then an nnet2 or nnet3 network and its
// priors, in text or binary, with half-precision weights or without.

#include <exception>

#include "fuzz_input.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/nnet2/am_nnet.h"
#include "toolkit/nnet3/am_nnet_simple.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz::Fuzz;
    std::string_view input = Text(data, size);
    const size_t choice = TakeChoice(input, 4);
    const bool nnet3 = choice & 1;
    const bool half = choice & 2;

    kaldi::Input file;
    bool binary = false;
    if (!file.Open(WriteScratch("final.mdl", input), &binary)) {
        return 0;
    }
    try {
        kaldi::TransitionModel transitions;
        transitions.Read(file.Stream(), binary);
        if (nnet3) {
            kaldi::nnet3::AmNnetSimple model;
            model.Read(file.Stream(), binary, half);
        } else {
            kaldi::nnet2::AmNnet model;
            model.Read(file.Stream(), binary, half);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
