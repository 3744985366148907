#pragma once

#include <functional>
#include <optional>

#include "toolkit/feat/online_feature_interface.h"
#include "toolkit/hmm/decodable_interface.h"
#include "toolkit/hmm/prior_scaler.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/nnet2/am_nnet.h"
#include "toolkit/nnet2/nnet_computer.h"

namespace kaldi::nnet2 {

struct DecodableNnet2OnlineOptions {
    BaseFloat acoustic_scale = 0.1f;
    // Repeats the first and the last feature frame, so that every frame gets a score.
    bool pad_input = true;
    // The most output frames of one run of the network.
    int32 max_nnet_batch_size = 256;

    // Runs ext_compute_func, unless it is empty, in place of the model.
    bool use_ext_compute = false;
    // Gets a batch's features with their context, and fills the empty `posteriors` with `rows` rows of one probability
    // for each pdf. If it returns false, no rows or another width, the whole batch gets the lowest score.
    std::function<bool(Matrix<BaseFloat>& features, Matrix<BaseFloat>& posteriors, int rows)> ext_compute_func;
};

// Scores a feature stream with an nnet2 model, a batch at a time as frames are asked for. For one thread.
class DecodableNnet2Online : public DecodableInterface {
public:
    // The models and the features must outlive it. Raises a toolkit error unless they fit one another.
    DecodableNnet2Online(const AmNnet& model, const TransitionModel& transitions,
                         const DecodableNnet2OnlineOptions& options, OnlineFeatureInterface* features);

    BaseFloat LogLikelihood(int32 frame, int32 index) override;
    FrameScores ScoresOf(int32 frame) override;
    bool IsLastFrame(int32 frame) const override;
    int32 NumFramesReady() const override;
    int32 NumIndices() const override { return mTransitions.NumTransitionIds(); }

    // Until it is called again with 0, no batch has more than `frames` output frames, nor more than
    // max_nnet_batch_size.
    void LimitBatches(int32 frames) { mBatchLimit = frames; }

private:
    void ComputeForFrame(int32 firstFrame);
    void ComputeExternally(int32 rows);

    const TransitionModel& mTransitions;
    const DecodableNnet2OnlineOptions mOptions;
    OnlineFeatureInterface& mFeatures;
    const int32 mLeftContext;
    const int32 mRightContext;
    const PriorScaler mScaler;
    std::optional<NnetComputer> mComputer;  // absent if the computation is external

    // The batch that was computed last. Each row of scores serves 1 << mRateShift frames.
    Matrix<BaseFloat> mInput;
    Matrix<BaseFloat> mExternalPosteriors;
    Matrix<BaseFloat> mScores;
    int32 mFirstFrame = -1;
    int32 mEndFrame = -1;
    int mRateShift = 0;
    int32 mBatchLimit = 0;
};

}  // namespace kaldi::nnet2
