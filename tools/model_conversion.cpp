/*
 * Rewrites a model file in another form, optionally changing its network on the way. The three
 * public converters differ only in the edit they hand to one shared routine, which reads the
 * transitions and the network, applies the edit in memory, serialises both in the same order and
 * replaces the target in one step. The edits rely on layer order and keep the dimensions of
 * neighbouring layers in agreement.
 */
#include "model_conversion.h"

#include <sstream>
#include <stdexcept>
#include <utility>

#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/am_nnet.h"
#include "toolkit/nnet2/splice_components.h"
#include "utils/atomic_file.h"
#include "utils/version_control.h"

namespace DodazOreduz::Tools {
namespace {

using kaldi::nnet2::Nnet;

// They are the last features of each frame.
void DropPitchInputs(Nnet& nnet) {
    // The splice lays whole frames side by side, so the columns to lose recur in every frame's
    // block. With 16 inputs and 2 frames, columns 0-12 and 16-28 become 0-12 and 13-25. The bias
    // has one entry per output and stays as it is.
    constexpr int kPitchFeatures = 3;
    auto& splice = dynamic_cast<kaldi::nnet2::SpliceComponent&>(nnet.GetComponent(0));
    auto& weights = dynamic_cast<kaldi::nnet2::AffineTransform&>(nnet.GetComponent(1)).LinearParams();
    const int frames = static_cast<int>(splice.Context().size());
    const int oldDim = splice.InputDim();
    const int newDim = oldDim - kPitchFeatures;

    kaldi::Matrix<float> kept(weights.NumRows(), frames * newDim);
    for (int frame = 0; frame < frames; ++frame) {
        kept.ColRange(frame * newDim, newDim).CopyFromMat(weights.ColRange(frame * oldDim, newDim));
    }
    weights = std::move(kept);
    // The splice must shrink along with the weights, or its output would no longer fit the affine
    // layer's columns when the network is checked.
    splice.SetInputDim(newDim);
    nnet.Check();
}

// The layer becomes square on its input size, whatever its output size was. This fits the next
// layer only once that layer has been folded and takes the same input.
void SetToIdentity(kaldi::nnet2::AffineTransform& layer) {
    const int dim = layer.InputDim();
    layer.BiasParams() = kaldi::Vector<float>(dim);
    layer.LinearParams().Resize(dim, dim);
    for (int i = 0; i < dim; ++i) {
        layer.LinearParams()(i, i) = 1;
    }
}

void FoldFixedAffineLayers(Nnet& nnet) {
    for (int i = 0; i < nnet.NumComponents(); ++i) {
        if (auto* fixed = dynamic_cast<kaldi::nnet2::FixedAffineComponent*>(&nnet.GetComponent(i))) {
            // Folding must come first, since it needs the weights that the next call overwrites.
            // Going forwards also carries a run of fixed layers along, each into the next. A
            // following layer that is not affine makes the cast throw.
            FoldInto(*fixed, dynamic_cast<kaldi::nnet2::AffineTransform&>(nnet.GetComponent(i + 1)));
            SetToIdentity(*fixed);
        }
    }
}

void Convert(const std::string& from, const std::string& to, ModelForm form, void (*edit)(Nnet&)) {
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
    edit(model.GetNnet());

    // Half precision is a binary form too; the flag passed to the model's Write sets it apart.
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

}  // namespace

// Uses outer * (inner * x + b1) + b2: weights 2 then 4 with biases 3 and 5 give weight 8 and bias
// 17. `second` must take as many inputs as `first` has outputs.
void FoldInto(const kaldi::nnet2::AffineTransform& first, kaldi::nnet2::AffineTransform& second) {
    const kaldi::Matrix<float>& inner = first.LinearParams();
    const kaldi::Matrix<float>& outer = second.LinearParams();
    kaldi::Matrix<float> linear(outer.NumRows(), inner.NumCols());
    kaldi::Vector<float> bias(outer.NumRows());
    // A product of two floats is exact in double precision, and the sums are taken one after another.
    for (int row = 0; row < outer.NumRows(); ++row) {
        for (int col = 0; col < inner.NumCols(); ++col) {
            double sum = 0;
            for (int k = 0; k < outer.NumCols(); ++k) {
                sum += static_cast<double>(outer(row, k)) * inner(k, col);
            }
            linear(row, col) = static_cast<float>(sum);
        }
        double sum = second.BiasParams()(row);
        for (int k = 0; k < outer.NumCols(); ++k) {
            sum += static_cast<double>(outer(row, k)) * first.BiasParams()(k);
        }
        bias(row) = static_cast<float>(sum);
    }
    // Assigned only now because `outer` refers to these weights, and every row and bias sum needs
    // their old values.
    second.LinearParams() = std::move(linear);
    second.BiasParams() = std::move(bias);
}

void ConvertModel(const std::string& from, const std::string& to, ModelForm form) {
    Convert(from, to, form, [](Nnet&) {});
}

void ConvertModelWithoutPitch(const std::string& from, const std::string& to, ModelForm form) {
    Convert(from, to, form, DropPitchInputs);
}

void ConvertModelForPruning(const std::string& from, const std::string& to, ModelForm form) {
    Convert(from, to, form, FoldFixedAffineLayers);
}

}  // namespace DodazOreduz::Tools
