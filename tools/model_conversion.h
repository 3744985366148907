#pragma once

#include <string>

#include "toolkit/nnet2/affine_components.h"

namespace DodazOreduz::Tools {

enum class ModelForm { kText, kBinary, kHalf };

// Writes a full-precision nnet2 model, text or binary, in another form. Its version record, if any, is kept.
// Throws if it cannot.
void ConvertModel(const std::string& from, const std::string& to, ModelForm form);

// The same for a model that begins with a splice and an affine transform, which loses its weights for the pitch
// features. That is no match for a model trained without them, but will do as a boundary model.
void ConvertModelWithoutPitch(const std::string& from, const std::string& to, ModelForm form);

// The same for the pruner, which drops fixed affine layers: each is folded into the affine layer behind it and
// becomes an identity. The model computes what it did before.
void ConvertModelForPruning(const std::string& from, const std::string& to, ModelForm form);

// Makes `second` do the work of `first` and then its own. Each weight is the exact sum rounded once, or very near it,
// and the same on every processor, as the pruned resource must be: BLAS kernels order and fuse their sums as suits
// each processor, which changes how they round.
void FoldInto(const kaldi::nnet2::AffineTransform& first, kaldi::nnet2::AffineTransform& second);

}  // namespace DodazOreduz::Tools
