#pragma once

#include <memory>
#include <vector>

#include "toolkit/nnet2/chunk_info.h"
#include "toolkit/nnet2/nnet.h"

namespace kaldi::nnet2 {

// Runs a network over the batches of one stream. For one thread; the network must outlive it.
//
// Consecutive batches overlap by the network's context, and the features in the overlap may have been revised. The
// computer therefore keeps the rows that entered each splice in the last batch, and computes a row again only if a
// feature frame below it has changed. The results are those of computing every batch afresh.
class NnetComputer {
public:
    // Raises a toolkit error if the network is empty or fails its Check.
    explicit NnetComputer(const Nnet& nnet);

    bool SupportsHalfRate() const { return mSupportsHalfRate; }

    // Sets `out` to ln max(output, 1e-20), with the rows that ComputeChunkInfo promises. Row 0 of `features` is frame
    // `firstFrame` of the stream. `halfRate` needs SupportsHalfRate().
    void ComputeLogOutput(const MatrixBase<BaseFloat>& features, int32 firstFrame, bool halfRate,
                          Matrix<BaseFloat>* out);

private:
    // Rows of the current batch.
    struct Level {
        Matrix<BaseFloat> rows;
        std::vector<int32> frames;  // ascending, in the stream's numbering
        std::vector<int32> oldRow;  // where the last batch held the very same row, or kChanged

        int32 Find(int32 frame) const;
    };

    // A splice and the components up to the next one. Only the first stage can lack the splice.
    struct Stage {
        int32 firstComponent = 0;
        int32 endComponent = 0;
        const SplicingComponent* splice = nullptr;
        std::vector<const RowComponent*> steps;
        bool reusable = true;
        Level current;
        Level previous;
    };

    void AddStep(const RowComponent* step);
    void TakeFeatures(const MatrixBase<BaseFloat>& features, int32 firstFrame);
    void ChooseRows(const Level& input, int32 firstFrame, Stage* stage);
    void ComputeChosenRows(const Level& input, const Stage& stage);
    void AssembleRows(Stage* stage);

    const Nnet& mNnet;
    const bool mSupportsHalfRate;
    std::vector<Stage> mStages;
    std::vector<std::unique_ptr<RowComponent>> mSubstitutes;  // cheaper equivalents of the network's components
    bool mEndsInLog = false;

    // The shape of the last batch.
    std::vector<ChunkInfo> mChunkInfo;
    int32 mInputRows = 0;
    bool mHalfRate = false;

    Level mFeatures;
    Level mPreviousFeatures;
    std::vector<int32> mChosenRows;  // those that the running stage has to compute
    Matrix<BaseFloat> mComputed;     // their values
    Matrix<BaseFloat> mScratch;
};

}  // namespace kaldi::nnet2
