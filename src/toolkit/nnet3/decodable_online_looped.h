#pragma once

#include <atomic>
#include <mutex>

#include "toolkit/feat/online_feature_interface.h"
#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/hmm/prior_scaler.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/nnet3/am_nnet_simple.h"
#include "toolkit/nnet3/nnet_computer.h"

namespace kaldi::nnet3 {

struct NnetSimpleLoopedComputationOptions {
    int32 frame_subsampling_factor = 1;
    // The least number of input frames in a chunk.
    int32 frames_per_chunk = 20;
    BaseFloat acoustic_scale = 0.1f;
};

// What all decodables of one model share. The model must outlive it.
struct DecodableNnetSimpleLoopedInfo {
    // Raises a toolkit error on invalid options.
    DecodableNnetSimpleLoopedInfo(const NnetSimpleLoopedComputationOptions& options, const AmNnetSimple& acousticModel);

    const NnetSimpleLoopedComputationOptions opts;
    const AmNnetSimple& model;
    // The advised size, rounded up to fit the subsampling and the network's period.
    const int32 frames_per_chunk;
};

// Runs an nnet3 model over a feature stream, chunk by chunk, fetching each feature frame once. Frame numbers are
// those of the output, after subsampling.
//
// In normal mode a chunk is computed when one of its frames is asked for, frames are asked for in order, and all
// calls come from one thread. The first NnetComputing switches to external mode for good: each call then adds a chunk
// to the retained frames, which are the only ones that can be read and stay until DeleteLogs drops them. One thread may
// call NnetComputing while another calls LogLikelihood, NumFramesNnetComputed and DeleteLogs.
class DecodableNnetLoopedOnlineBase : public DecodableInterface {
public:
    // Does nothing while the features are too few for the next chunk, and after the last frame.
    void NnetComputing() override;
    bool IsLastFrame(int32 frame) const override;
    int32 NumFramesReady() const override;
    // Stays 0 in normal mode.
    int32 NumFramesNnetComputed() const override;
    void DeleteLogs(int32 count) override;

    int32 FrameSubsamplingFactor() const { return mInfo.opts.frame_subsampling_factor; }

protected:
    DecodableNnetLoopedOnlineBase(const DecodableNnetSimpleLoopedInfo& info, PriorScaler scaler,
                                  OnlineFeatureInterface* features, const OnlineFeatureInterface* ivectors);

    // Raises a toolkit error for a frame that is gone or cannot be had yet.
    BaseFloat Score(int32 frame, int32 pdf);
    // The same for all pdfs. Null in external mode, where the computing thread may move the rows.
    const BaseFloat* ScoreRow(int32 frame);

private:
    const BaseFloat* RetainedRow(int32 frame) const;
    bool NextChunkIsReady() const;
    void ComputeChunk();
    void AdvanceChunk();

    const DecodableNnetSimpleLoopedInfo& mInfo;
    const PriorScaler mScaler;
    OnlineFeatureInterface& mFeatures;

    // These belong to the computing thread.
    NnetComputer mComputer;
    int32 mChunksComputed = 0;
    Matrix<BaseFloat> mInput;
    Matrix<BaseFloat> mChunk;

    std::atomic<bool> mExternal{false};
    mutable std::mutex mRetainedMutex;  // guards what follows, in external mode
    Matrix<BaseFloat> mRetained;
    int32 mBaseFrame = 0;  // the frame of the first retained row
    int32 mFramesComputed = 0;
};

// Scores transition ids.
class DecodableAmNnetLoopedOnline : public DecodableNnetLoopedOnlineBase {
public:
    // All arguments must outlive it. No model takes i-vectors, so `ivectors` must be null. Raises a toolkit error
    // unless they fit one another.
    DecodableAmNnetLoopedOnline(const TransitionModel& transitions, const DecodableNnetSimpleLoopedInfo& info,
                                OnlineFeatureInterface* features, OnlineFeatureInterface* ivectors);

    BaseFloat LogLikelihood(int32 frame, int32 index) override {
        return Score(frame, mTransitions.TransitionIdToPdf(index));
    }
    FrameScores ScoresOf(int32 frame) override { return {ScoreRow(frame), mTransitions.PdfsOfTransitionIds()}; }
    int32 NumIndices() const override { return mTransitions.NumTransitionIds(); }

private:
    const TransitionModel& mTransitions;
};

}  // namespace kaldi::nnet3
