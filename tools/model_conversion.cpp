#include "model_conversion.h"

#include <sstream>
#include <stdexcept>

#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/nnet2/am_nnet.h"
#include "utils/atomic_file.h"
#include "utils/version_control.h"

namespace DodazOreduz::Tools {

void ConvertModel(const std::string& from, const std::string& to, ModelForm form) {
    kaldi::TransitionModel transitions;
    kaldi::nnet2::AmNnet model;
    try {
        bool binary = false;
        kaldi::Input input(from, &binary);
        transitions.Read(input.Stream(), binary);
        model.Read(input.Stream(), binary, /*half=*/false);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("cannot read " + from + " as a full-precision nnet2 model");
    }

    const bool binary = form != ModelForm::kText;
    std::ostringstream bytes;
    kaldi::InitKaldiOutputStream(bytes, binary);
    transitions.Write(bytes, binary);
    model.Write(bytes, binary, form == ModelForm::kHalf);
    if (std::string version; Speech::Utils::VersionControl().GetModelVersion(from, version)) {
        bytes << '\n' << version;
    }
    if (!Speech::Utils::WriteFileAtomically(to, bytes.str())) {
        throw std::runtime_error("cannot write " + to);
    }
}

}  // namespace DodazOreduz::Tools
