/*
 * Applies weight matrices to rows of input, as a whole, in blocks, as sliding filters or as a
 * cosine basis, and lays down how each kind of component is stored. A Fields method serves both
 * reading and writing, so the order of its calls is the order of the record. The IsConsistent
 * methods test the sizes that the dimension methods and Propagate divide by and index with, and so
 * have to hold before those run on sizes taken from a file.
 */
#include "toolkit/nnet2/affine_components.h"

#include "toolkit/matrix/blas.h"
#include "toolkit/matrix/dct.h"
#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/archive.h"

namespace kaldi::nnet2 {

bool WeightedComponent::IsConsistent() const {
    return IsLayerDim(mLinear.NumRows()) && IsLayerDim(mLinear.NumCols()) && mBias.Dim() == mLinear.NumRows();
}

void WeightedComponent::WeightFields(Archive& archive, std::string_view matrixToken) {
    archive.Field(matrixToken, mLinear);
    archive.Field("<BiasParams>", mBias);
}

void AffineTransform::Propagate(const FloatRows& in, FloatRows* out) const {
    Affine(in, LinearParams(), BiasParams(), out);
}

// Since second(first(x)) = L2 * (L1 * x + b1) + b2, the matrix becomes L2 * L1 and the bias L2 *
// b1 + b2. With 2x + 3 followed by 4x + 5, that gives 8x + 17.
void AffineTransform::SetToComposition(const AffineTransform& first, const AffineTransform& second) {
    Matrix<BaseFloat> linear(second.OutputDim(), first.InputDim());
    Gemm(second.LinearParams(), first.LinearParams(), kNoTrans, 0, &linear);

    // The new bias is what `second` makes of the bias of `first`.
    Vector<BaseFloat> firstBias = first.BiasParams();
    Vector<BaseFloat> bias(second.OutputDim());
    // A view of the vector as a one-row matrix lets Propagate write straight into `bias`.
    SubMatrix<BaseFloat> biasRow(bias.Data(), 1, bias.Dim(), bias.Dim());
    second.Propagate(SubMatrix<BaseFloat>(firstBias.Data(), 1, firstBias.Dim(), firstBias.Dim()), &biasRow);

    // Stored only now, because `first` or `second` may be this component and its old parameters
    // were needed until here.
    LinearParams() = std::move(linear);
    BiasParams() = std::move(bias);
}

void AffineComponent::TrainedWeightFields(Archive& archive) {
    archive.Field("<LearningRate>", mLearningRate);
    WeightFields(archive);
}

void AffineComponent::Fields(Archive& archive) {
    TrainedWeightFields(archive);
    // The average and its count are read into locals and dropped, so they are not written again.
    // When writing, Obsolete returns false and the block is skipped.
    if (Vector<BaseFloat> averageInput; archive.Obsolete("<AvgInput>", averageInput)) {
        BaseFloat count = 0;
        archive.Field("<AvgInputCount>", count);
    }
    archive.Optional("<IsGradient>", mIsGradient);
}

// Builds on TrainedWeightFields rather than AffineComponent::Fields, whose trailing fields are not
// part of this record.
void AffineComponentPreconditioned::Fields(Archive& archive) {
    TrainedWeightFields(archive);
    archive.Field("<Alpha>", mAlpha);
    archive.Optional("<MaxChange>", mMaxChange);
}

void AffineComponentPreconditionedOnline::Fields(Archive& archive) {
    TrainedWeightFields(archive);
    // A single old rank stands for both: <Rank> 30 is written again as <RankIn> 30 and <RankOut>
    // 30.
    if (archive.Obsolete("<Rank>", mRankIn)) {
        mRankOut = mRankIn;
    } else {
        archive.Field("<RankIn>", mRankIn);
        archive.Field("<RankOut>", mRankOut);
    }
    archive.Optional("<UpdatePeriod>", mUpdatePeriod, 1);
    archive.Field("<NumSamplesHistory>", mNumSamplesHistory);
    archive.Field("<Alpha>", mAlpha);
    archive.Field("<MaxChangePerSample>", mMaxChangePerSample);
}

bool BlockAffineComponent::IsConsistent() const {
    // InputDim multiplies the same two numbers as int32; widening here lets the check see the true
    // product.
    return WeightedComponent::IsConsistent() && IsMultiple(OutputDim(), mNumBlocks) &&
           IsLayerDim(int64{LinearParams().NumCols()} * mNumBlocks);
}

// With a 6 x 4 matrix and 2 blocks, input columns 0-3 pass through rows 0-2 to outputs 0-2, and
// columns 4-7 through rows 3-5 to outputs 3-5.
void BlockAffineComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    const int32 inDim = LinearParams().NumCols();
    const int32 outDim = OutputDim() / mNumBlocks;
    // The biases overwrite the output first, and the products below are added to them through the
    // factor 1.
    ForEachRow(in, out,
               [this](const BaseFloat*, BaseFloat* y) { std::copy(BiasParams().begin(), BiasParams().end(), y); });
    for (int32 block = 0; block < mNumBlocks; ++block) {
        SubMatrix<BaseFloat> result = out->ColRange(block * outDim, outDim);
        Gemm(in.ColRange(block * inDim, inDim), LinearParams().RowRange(block * outDim, outDim), kTrans, 1, &result);
    }
}

void BlockAffineComponent::Fields(Archive& archive) {
    archive.Field("<LearningRate>", mLearningRate);
    archive.Field("<NumBlocks>", mNumBlocks);
    WeightFields(archive);
}

void BlockAffineComponentPreconditioned::Fields(Archive& archive) {
    BlockAffineComponent::Fields(archive);
    archive.Field("<Alpha>", mAlpha);
    archive.Field("<IsGradient>", mIsGradient);
}

// The order matters: mPatchDim and mPatchStep are tested before NumBands and NumPatches divide by
// them. A stride of at least the patch keeps NumPatches from falling below 1.
bool Convolutional1dComponent::IsConsistent() const {
    return WeightedComponent::IsConsistent() && IsMultiple(LinearParams().NumCols(), mPatchDim) &&
           IsLayerDim(mPatchStep) && mPatchStride >= mPatchDim && IsLayerDim(int64{NumBands()} * mPatchStride) &&
           IsLayerDim(int64{NumPatches()} * LinearParams().NumRows());
}

// With patch 3, step 2 and stride 7 there are 1 + (7 - 3) / 2 = 3 patches. For two bands, patch 1
// takes x[2..4] and x[9..11], or, interleaved, x[4], x[6], x[8] and then x[5], x[7], x[9].
void Convolutional1dComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    const int32 numFilters = LinearParams().NumRows();
    const int32 bandStep = mInterleaved ? 1 : mPatchStride;
    const int32 valueStep = mInterleaved ? NumBands() : 1;
    Matrix<BaseFloat> patches(in.NumRows(), LinearParams().NumCols());
    for (int32 patch = 0; patch < NumPatches(); ++patch) {
        // NumBands() * mPatchDim is the filter length, so each pass refills the whole buffer and
        // one serves all patches.
        ForEachRow(in, &patches, [&](const BaseFloat* x, BaseFloat* y) {
            for (int32 band = 0; band < NumBands(); ++band) {
                for (int32 i = 0; i < mPatchDim; ++i) {
                    *y++ = x[band * bandStep + (patch * mPatchStep + i) * valueStep];
                }
            }
        });
        SubMatrix<BaseFloat> result = out->ColRange(patch * numFilters, numFilters);
        Affine(patches, LinearParams(), BiasParams(), &result);
    }
}

void Convolutional1dComponent::Fields(Archive& archive) {
    archive.Field("<LearningRate>", mLearningRate);
    archive.Field("<PatchDim>", mPatchDim);
    archive.Field("<PatchStep>", mPatchStep);
    archive.Field("<PatchStride>", mPatchStride);
    // Where the token is absent this becomes false, and the bands lie one after the other.
    archive.Optional("<AppendedConv>", mInterleaved);
    WeightFields(archive, "<FilterParams>");
    archive.Optional("<IsGradient>", mIsGradient);
}

void FixedLinearComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    Gemm(in, mLinear, kTrans, 0, out);
}

void FixedLinearComponent::Fields(Archive& archive) {
    archive.Field("<CuMatrix>", mLinear);
}

bool DctComponent::IsConsistent() const {
    // The basis is not in the file, so nothing else bounds its size.
    constexpr int32 kMaxDctDim = 1024;
    // Interleaved groups that lose coefficients have no defined layout.
    return IsMultiple(mDim, mDctDim) && mDctDim <= kMaxDctDim && mKeepDim > 0 && mKeepDim <= mDctDim &&
           (!mInterleaved || mKeepDim == mDctDim);
}

// With mDim 6, mDctDim 3 and mKeepDim 2, x moves on by 3 and y by 2 per group, giving 4 outputs.
// Interleaved, with all 3 kept, group 1 reads x[1], x[3], x[5] and writes the same places in y.
void DctComponent::Propagate(const FloatRows& in, FloatRows* out) const {
    const int32 numGroups = mDim / mDctDim;
    const int32 step = mInterleaved ? numGroups : 1;
    ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) {
        for (int32 group = 0; group < numGroups; ++group) {
            for (int32 k = 0; k < mKeepDim; ++k) {
                BaseFloat sum = 0;
                for (int32 i = 0; i < mDctDim; ++i) {
                    sum += mBasis(k, i) * x[i * step];
                }
                y[k * step] = sum;
            }
            x += mInterleaved ? 1 : mDctDim;
            y += mInterleaved ? 1 : mKeepDim;
        }
    });
}

void DctComponent::Fields(Archive& archive) {
    archive.Field("<Dim>", mDim);
    archive.Field("<DctDim>", mDctDim);
    archive.Field("<Reorder>", mInterleaved);
    // Has to follow <DctDim>, whose value is the default: without the token, all coefficients are
    // kept.
    archive.Optional("<DctKeepDim>", mKeepDim, mDctDim);
}

// Needs the sizes that Fields reads, and has to run before Propagate uses the basis.
void DctComponent::Prepare() {
    mBasis.Resize(mKeepDim, mDctDim);
    for (int32 k = 0; k < mKeepDim; ++k) {
        for (int32 i = 0; i < mDctDim; ++i) {
            mBasis(k, i) = static_cast<BaseFloat>(DctWeight(k, i, mDctDim));
        }
    }
}

}  // namespace kaldi::nnet2
