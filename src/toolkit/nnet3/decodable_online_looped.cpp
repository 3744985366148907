/*
 * Turns a feature stream into scores by running the network on chunks of fixed size, each once
 * enough input is there. Both modes share ComputeChunk, which feeds the network the new frames and
 * leaves the subsampled, scaled rows in mChunk. In normal mode AdvanceChunk then swaps them in for
 * the retained rows; in external mode NnetComputing appends them under the lock that Score also
 * takes. In both, mBaseFrame plus the number of retained rows is the next frame to come.
 */
#include "toolkit/nnet3/decodable_online_looped.h"

#include <numeric>

#include "toolkit/matrix/row_ops.h"

namespace kaldi::nnet3 {
namespace {

int32 ChunkSize(const NnetSimpleLoopedComputationOptions& options, const AmNnetSimple& model) {
    for (const int32 frames : {options.frames_per_chunk, options.frame_subsampling_factor}) {
        if (frames < 1 || frames > kMaxContext) {
            KALDI_ERROR("Invalid chunk size or frame subsampling factor ", frames);
        }
    }
    // A chunk must yield whole output frames and start at the same phase of the period. With 20
    // frames, a factor of 3 and a period of 2, the unit is 6 and the chunk size 24.
    const int32 unit = std::lcm(options.frame_subsampling_factor, model.Plan().period);
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): both are at least 1, so their multiple is.
    return (options.frames_per_chunk + unit - 1) / unit * unit;
}

}  // namespace

DecodableNnetSimpleLoopedInfo::DecodableNnetSimpleLoopedInfo(const NnetSimpleLoopedComputationOptions& options,
                                                             const AmNnetSimple& acousticModel)
    : opts(options), model(acousticModel), frames_per_chunk(ChunkSize(options, acousticModel)) {}

DecodableNnetLoopedOnlineBase::DecodableNnetLoopedOnlineBase(const DecodableNnetSimpleLoopedInfo& info,
                                                             PriorScaler scaler, OnlineFeatureInterface* features,
                                                             const OnlineFeatureInterface* ivectors)
    : mInfo(info),
      mScaler(std::move(scaler)),
      mFeatures(*features),
      mComputer(info.model.GetNnet(), info.model.Plan()),
      mRetained(0, info.model.NumPdfs()) {
    if (features->Dim() != info.model.InputDim()) {
        KALDI_ERROR("Input feature dimension mismatch: got ", features->Dim(), " but network expects ",
                    info.model.InputDim());
    }
    if (ivectors != nullptr) {
        KALDI_ERROR("Ivector feature dimension mismatch: got ", ivectors->Dim(), " but network expects -1");
    }
}

void DecodableNnetLoopedOnlineBase::NnetComputing() {
    // Set even if no chunk is ready, so that reads go through the lock from the first call on.
    mExternal = true;
    if (!NextChunkIsReady()) {
        return;
    }
    // The network runs without the lock, on members that belong to this thread, so a reader waits
    // only for the copy below.
    ComputeChunk();
    const std::lock_guard lock(mRetainedMutex);
    mRetained.AppendRows(mChunk.NumRows()).CopyFromMat(mChunk);
    mFramesComputed = mBaseFrame + mRetained.NumRows();
}

bool DecodableNnetLoopedOnlineBase::IsLastFrame(int32 frame) const {
    return HasEnded(mFeatures) && frame == NumFramesReady() - 1;
}

int32 DecodableNnetLoopedOnlineBase::NumFramesReady() const {
    const int32 factor = FrameSubsamplingFactor();
    // The end is asked for before the count. The other way round, the last frames could arrive
    // between the two calls, and a stale count would pass for the final one.
    const bool ended = HasEnded(mFeatures);
    const int32 features = mFeatures.NumFramesReady();
    // With a factor of 3, 100 frames of an ended stream give 34. Before the end, a right context
    // of 3 and chunks of 24 leave 97 / 24 = 4 whole chunks, which give 32.
    if (ended) {
        return (features + factor - 1) / factor;
    }
    const int32 chunks = std::max(0, features - mInfo.model.RightContext()) / mInfo.frames_per_chunk;
    return chunks * (mInfo.frames_per_chunk / factor);
}

int32 DecodableNnetLoopedOnlineBase::NumFramesNnetComputed() const {
    const std::lock_guard lock(mRetainedMutex);
    return mFramesComputed;
}

void DecodableNnetLoopedOnlineBase::DeleteLogs(int32 count) {
    const std::lock_guard lock(mRetainedMutex);
    if (count < 0 || count > mRetained.NumRows()) {
        KALDI_ERROR("Cannot drop ", count, " of ", mRetained.NumRows(), " retained frames");
    }
    // Rows and base move together, so the remaining frames keep their numbers and mFramesComputed
    // still holds.
    mRetained.DropFirstRows(count);
    mBaseFrame += count;
}

BaseFloat DecodableNnetLoopedOnlineBase::Score(int32 frame, int32 pdf) {
    // A null row means external mode, where the lock must be held while the row is read.
    if (const BaseFloat* row = ScoreRow(frame)) {
        return row[pdf];
    }
    const std::lock_guard lock(mRetainedMutex);
    return RetainedRow(frame)[pdf];
}

const BaseFloat* DecodableNnetLoopedOnlineBase::ScoreRow(int32 frame) {
    if (mExternal) {
        return nullptr;
    }
    // Each pass replaces the retained chunk, so a jump ahead gives up the frames between, and a
    // frame before the current chunk raises an error.
    while (frame >= mBaseFrame + mRetained.NumRows()) {
        AdvanceChunk();
    }
    return RetainedRow(frame);
}

const BaseFloat* DecodableNnetLoopedOnlineBase::RetainedRow(int32 frame) const {
    if (frame < mBaseFrame || frame >= mBaseFrame + mRetained.NumRows()) {
        KALDI_ERROR("Frame ", frame, " is not among the ", mRetained.NumRows(), " retained from frame ", mBaseFrame);
    }
    return mRetained.RowData(frame - mBaseFrame);
}

bool DecodableNnetLoopedOnlineBase::NextChunkIsReady() const {
    // A last, partial chunk counts too: after 4 chunks of 8 frames, 32 of 34 are done and one more
    // is due.
    return mChunksComputed * (mInfo.frames_per_chunk / FrameSubsamplingFactor()) < NumFramesReady();
}

void DecodableNnetLoopedOnlineBase::AdvanceChunk() {
    if (!NextChunkIsReady()) {
        KALDI_ERROR("Attempt to access frame past the end of the available input");
    }
    ComputeChunk();
    // This counts the rows about to be replaced, so it must come before the swap.
    mBaseFrame += mRetained.NumRows();
    mRetained.Swap(&mChunk);
}

void DecodableNnetLoopedOnlineBase::ComputeChunk() {
    const int32 first = mChunksComputed * mInfo.frames_per_chunk;
    // The first chunk brings the left context, later ones only the frames that are new. With a
    // left context of 5, a right one of 3 and chunks of 24, the first takes frames -5 to 26 and
    // the second 27 to 50.
    const int32 inputBegin = first == 0 ? -mInfo.model.LeftContext() : first + mInfo.model.RightContext();
    const int32 inputEnd = first + mInfo.frames_per_chunk + mInfo.model.RightContext();
    GetPaddedFrames(&mFeatures, inputBegin, inputEnd - inputBegin, &mInput);
    const SubMatrix<BaseFloat> output = mComputer.Advance(mInput);
    ++mChunksComputed;

    // The last chunk runs beyond the stream; those rows are no frames.
    const int32 factor = FrameSubsamplingFactor();
    // For an ended stream of 100 frames and a factor of 3, the fifth chunk starts at 96 and keeps
    // min(8, 34 - 32) = 2 rows.
    const int32 rows = std::min(output.NumRows() / factor, NumFramesReady() - first / factor);
    mChunk.Resize(rows, output.NumCols(), kUndefined);
    for (int32 row = 0; row < rows; ++row) {
        std::copy_n(output.RowData(row * factor), output.NumCols(), mChunk.RowData(row));
    }
    mScaler.Apply(&mChunk);
}

DecodableAmNnetLoopedOnline::DecodableAmNnetLoopedOnline(const TransitionModel& transitions,
                                                         const DecodableNnetSimpleLoopedInfo& info,
                                                         OnlineFeatureInterface* features,
                                                         OnlineFeatureInterface* ivectors)
    : DecodableNnetLoopedOnlineBase(
          info, PriorScaler(transitions, info.model.NumPdfs(), info.model.Priors(), info.opts.acoustic_scale), features,
          ivectors),
      mTransitions(transitions) {}

}  // namespace kaldi::nnet3
