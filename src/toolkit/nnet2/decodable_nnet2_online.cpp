/*
 * Serves scores from one cached batch and runs the network again when a frame outside it is asked
 * for. ScoresOf checks the range of the cached batch, ComputeForFrame fetches the features with
 * their context, has the model or the external function score them, and applies the prior scaling.
 * The range and the rate shift are set last and describe mScores together, so they must change
 * together.
 */
#include "toolkit/nnet2/decodable_nnet2_online.h"

#include <algorithm>

#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/skip_frame.h"

namespace kaldi::nnet2 {

DecodableNnet2Online::DecodableNnet2Online(const AmNnet& model, const TransitionModel& transitions,
                                           const DecodableNnet2OnlineOptions& options, OnlineFeatureInterface* features)
    : mTransitions(transitions),
      mOptions(options),
      mFeatures(*features),
      mLeftContext(model.GetNnet().LeftContext()),
      mRightContext(model.GetNnet().RightContext()),
      mScaler(transitions, model.NumPdfs(), model.Priors(), options.acoustic_scale) {
    if (model.Priors().Dim() == 0) {
        KALDI_ERROR("Priors in neural network not set up");
    }
    if (features->Dim() != model.GetNnet().InputDim()) {
        KALDI_ERROR(
            "Input feature dimension mismatch: got ", features->Dim(), " but network expects ",
            model.GetNnet().InputDim(),
            features->Dim() < model.GetNnet().InputDim() ? " (models that need i-vectors are not supported)" : "");
    }
    if (options.max_nnet_batch_size < 1) {
        KALDI_ERROR("Invalid max_nnet_batch_size ", options.max_nnet_batch_size);
    }
    // If external computation is asked for but no function is given, the model is used after all.
    if (!options.use_ext_compute || !options.ext_compute_func) {
        mComputer.emplace(model.GetNnet());
    }
}

BaseFloat DecodableNnet2Online::LogLikelihood(int32 frame, int32 index) {
    return ScoresOf(frame).ofPdf[mTransitions.TransitionIdToPdf(index)];
}

FrameScores DecodableNnet2Online::ScoresOf(int32 frame) {
    // Both bounds start at -1, an empty range, so the first request computes a batch.
    if (frame < mFirstFrame || frame >= mEndFrame) {
        ComputeForFrame(frame);
    }
    // In a half-rate batch that starts at frame 100, frames 102 and 103 both read row 1.
    return {mScores.RowData((frame - mFirstFrame) >> mRateShift), mTransitions.PdfsOfTransitionIds()};
}

bool DecodableNnet2Online::IsLastFrame(int32 frame) const {
    // Without padding, output frame t needs the features up to t plus both contexts: with 5 on
    // each side, frame 90 is the last if feature 100 is.
    return mFeatures.IsLastFrame(mOptions.pad_input ? frame : frame + mLeftContext + mRightContext);
}

int32 DecodableNnet2Online::NumFramesReady() const {
    const int32 ready = mFeatures.NumFramesReady();
    if (!mOptions.pad_input) {
        return std::max(0, ready - mLeftContext - mRightContext);
    }
    // Before the stream ends, the right context has to be real frames; afterwards the repeated
    // last frame can fill it.
    return HasEnded(mFeatures) ? ready : std::max(0, ready - mRightContext);
}

void DecodableNnet2Online::ComputeForFrame(int32 firstFrame) {
    const int32 ready = NumFramesReady();
    if (firstFrame < 0 || firstFrame >= ready) {
        KALDI_ERROR("Frame ", firstFrame, " is asked for while ", ready, " are ready");
    }
    const int32 most =
        mBatchLimit > 0 ? std::min(mBatchLimit, mOptions.max_nnet_batch_size) : mOptions.max_nnet_batch_size;
    const int32 frames = std::min(ready - firstFrame, most);
    // Can be negative when padding: frame 0 with a left context of 5 begins at -5.
    const int32 begin = mOptions.pad_input ? firstFrame - mLeftContext : firstFrame;
    // The context is fetched afresh for every batch, as its pitch may have been revised.
    GetPaddedFrames(&mFeatures, begin, mLeftContext + frames + mRightContext, &mInput);

    mEndFrame = mFirstFrame;  // no batch, should the computation fail
    const bool halfRate = mComputer && mComputer->SupportsHalfRate() && g_skip_frame.load(std::memory_order_relaxed);
    if (mComputer) {
        mComputer->ComputeLogOutput(mInput, begin, halfRate, &mScores);
    } else {
        ComputeExternally(frames);
    }
    mScaler.Apply(&mScores);
    mRateShift = halfRate ? 1 : 0;
    mFirstFrame = firstFrame;
    // Five frames at half rate give two rows, which serve four frames; the fifth falls to a later
    // batch. An external function that returns fewer rows shortens the range likewise.
    mEndFrame = firstFrame + (mScores.NumRows() << mRateShift);
}

void DecodableNnet2Online::ComputeExternally(int32 rows) {
    Matrix<BaseFloat>& posteriors = mExternalPosteriors;
    posteriors.Resize(0, 0);
    if (!mOptions.ext_compute_func(mInput, posteriors, rows) || posteriors.NumRows() == 0 ||
        posteriors.NumCols() != mTransitions.NumPdfs()) {
        // This Resize sets zeros, so each probability ends up at the floor when the logarithm is
        // taken.
        posteriors.Resize(rows, mTransitions.NumPdfs());
    }
    mScores.Resize(posteriors.NumRows(), posteriors.NumCols(), kUndefined);
    FlooredLog(posteriors, &mScores);
}

}  // namespace kaldi::nnet2
