/*
 * Runs a network on overlapping batches and computes only the rows that the batch before did not
 * already give. The constructor cuts the chain into stages, each opened by a splice or by
 * component 0 and followed by its row steps. For each batch TakeFeatures marks the feature rows
 * that are unchanged; then, stage by stage, ChooseRows picks the rows to compute,
 * ComputeChosenRows computes them and AssembleRows merges them with the kept ones. Rows are
 * matched by absolute frame number. The buffers carry over between calls, so one object cannot
 * serve two threads at once.
 */
#include "toolkit/nnet2/nnet_computer.h"

#include <algorithm>
#include <numeric>

#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/elementwise_components.h"

namespace kaldi::nnet2 {
namespace {

// Stands in oldRow for a row that has no equal in the batch before; real row numbers start at 0.
constexpr int32 kChanged = -1;

// One transform in place of a fixed one and its successor; null if they are not such a pair or would not gain by it.
std::unique_ptr<RowComponent> Fold(const RowComponent* first, const RowComponent* second) {
    const auto* fixed = dynamic_cast<const FixedAffineComponent*>(first);
    const auto* next = dynamic_cast<const AffineTransform*>(second);
    if (fixed == nullptr || next == nullptr) {
        return nullptr;
    }
    const int64 inputs = fixed->InputDim();
    const int64 outputs = next->OutputDim();
    // Compares multiplications for each row: 440 to 440 to 1024 costs 644160 in two steps and
    // 450560 in one, so it is folded, while 1000 to 100 to 1000 would rise from 200000 to 1000000.
    // The 64-bit products cannot overflow here.
    if (inputs * outputs >= (inputs + outputs) * fixed->OutputDim()) {
        return nullptr;
    }
    auto folded = std::make_unique<FixedAffineComponent>();
    folded->SetToComposition(*fixed, *next);
    return folded;
}

}  // namespace

NnetComputer::NnetComputer(const Nnet& nnet) : mNnet(nnet), mSupportsHalfRate(nnet2::SupportsHalfRate(nnet)) {
    if (nnet.NumComponents() == 0) {
        KALDI_ERROR("The network has no components");
    }
    nnet.Check();
    for (int32 index = 0; index < nnet.NumComponents(); ++index) {
        const SplicingComponent* splice = nnet.AsSplicing(index);
        // Component 0 opens a stage even if it does not splice, so mStages.back() exists for every
        // later step.
        if (splice != nullptr || index == 0) {
            Stage& stage = mStages.emplace_back();
            stage.firstComponent = index;
            stage.splice = splice;
            // A splice that looks at more than its sources could give another result for the same
            // rows, so its stage is never reused.
            stage.reusable = splice == nullptr || splice->ReadsOnlySources();
        }
        if (splice == nullptr) {
            AddStep(&dynamic_cast<const RowComponent&>(nnet.GetComponent(index)));
        }
        // Moves on with each component, so in the end it is one past the stage's last.
        mStages.back().endComponent = index + 1;
    }

    // The logarithm of a softmax needs neither the exponentials written out nor a logarithm of each.
    std::vector<const RowComponent*>& lastSteps = mStages.back().steps;
    mEndsInLog = !lastSteps.empty() && dynamic_cast<const SoftmaxComponent*>(lastSteps.back()) != nullptr;
    if (mEndsInLog) {
        // mSubstitutes owns the new step. The step lives on the heap, so the pointer stays valid
        // when more are added.
        lastSteps.back() = mSubstitutes.emplace_back(std::make_unique<LogSoftmaxComponent>(nnet.OutputDim())).get();
    }
}

void NnetComputer::AddStep(const RowComponent* step) {
    Stage& stage = mStages.back();
    // One random step is enough to make the whole stage's rows unfit for reuse.
    stage.reusable = stage.reusable && step->IsDeterministic();
    // The result is a fixed transform again, so it can be folded once more with the step that
    // follows.
    if (auto folded = stage.steps.empty() ? nullptr : Fold(stage.steps.back(), step)) {
        stage.steps.back() = mSubstitutes.emplace_back(std::move(folded)).get();
    } else {
        stage.steps.push_back(step);
    }
}

void NnetComputer::ComputeLogOutput(const FloatRows& features, int32 firstFrame, bool halfRate,
                                    Matrix<BaseFloat>* out) {
    if (features.NumCols() != mNnet.InputDim() || (halfRate && !mSupportsHalfRate)) {
        KALDI_ERROR("The network cannot take features of dimension ", features.NumCols(),
                    halfRate ? " at half rate" : "");
    }
    // The plan depends on the row count and the rate alone, so batches of equal shape share it.
    if (features.NumRows() != mInputRows || halfRate != mHalfRate) {
        mNnet.ComputeChunkInfo(features.NumRows(), halfRate, &mChunkInfo);
        if (halfRate != mHalfRate) {
            // With no frames to find, all features count as changed, and that spreads through
            // every later stage.
            mFeatures.frames.clear();  // the two rates splice differently, so no row carries over
        }
        mInputRows = features.NumRows();
        mHalfRate = halfRate;
    }
    TakeFeatures(features, firstFrame);

    const Level* input = &mFeatures;
    for (Stage& stage : mStages) {
        const bool last = &stage == &mStages.back();
        // The output is handed over, not kept, so none of it can be found again.
        if (!last) {
            // The rows of the batch before move to previous, and the older buffers are overwritten
            // next.
            std::swap(stage.current, stage.previous);
        }
        ChooseRows(*input, firstFrame, &stage);
        ComputeChosenRows(*input, stage);
        if (!last) {
            AssembleRows(&stage);
        }
        input = &stage.current;
    }
    if (mEndsInLog) {
        // The caller's old storage becomes the work buffer of the next run.
        out->Swap(&mComputed);
    } else {
        out->Resize(mComputed.NumRows(), mComputed.NumCols(), kUndefined);
        FlooredLog(mComputed, out);
    }
}

// Binary search, which needs the frames in ascending order.
int32 NnetComputer::Level::Find(int32 frame) const {
    const auto found = std::lower_bound(frames.begin(), frames.end(), frame);
    return found != frames.end() && *found == frame ? static_cast<int32>(found - frames.begin()) : kChanged;
}

void NnetComputer::TakeFeatures(const FloatRows& features, int32 firstFrame) {
    std::swap(mFeatures, mPreviousFeatures);
    mFeatures.rows.Resize(features.NumRows(), features.NumCols(), kUndefined);
    mFeatures.rows.CopyFromMat(features);
    mFeatures.frames.resize(features.NumRows());
    std::iota(mFeatures.frames.begin(), mFeatures.frames.end(), firstFrame);
    mFeatures.oldRow.clear();
    for (int32 row = 0; row < features.NumRows(); ++row) {
        const BaseFloat* values = features.RowData(row);
        const int32 old = mPreviousFeatures.Find(firstFrame + row);
        // The frame number alone is not enough, since a feature may have been revised between
        // batches; the values must match too.
        const bool same =
            old != kChanged && std::equal(values, values + features.NumCols(), mPreviousFeatures.rows.RowData(old));
        mFeatures.oldRow.push_back(same ? old : kChanged);
    }
}

void NnetComputer::ChooseRows(const Level& input, int32 firstFrame, Stage* stage) {
    // The rows that leave the stage are those that enter the component after it, or the network's
    // output.
    const std::vector<int32>& offsets = mChunkInfo[stage->endComponent].offsets;
    const std::vector<int32>& sources = mChunkInfo[stage->firstComponent].sources;
    // The context size, or 0 for a stage without a splice, whose sources are empty. There is at
    // least one output row, so the divisor is not 0.
    const size_t entries = sources.size() / offsets.size();
    const auto unchanged = [&input](int32 source) { return input.oldRow[source] != kChanged; };

    Level& level = stage->current;
    level.frames.clear();
    level.oldRow.clear();
    mChosenRows.clear();
    for (int32 row = 0; row < static_cast<int32>(offsets.size()); ++row) {
        // In a half-rate batch from frame 100, offset 7 is frame 114. The next batch finds it
        // again only if it starts an even number of frames away.
        const int32 frame = firstFrame + offsets[row] * (mHalfRate ? 2 : 1);
        const auto first = sources.begin() + row * entries;
        // Without a splice, output row and input row have the same number, so just that one is
        // tested.
        const bool same = stage->reusable &&
                          (stage->splice != nullptr ? std::all_of(first, first + entries, unchanged) : unchanged(row));
        level.frames.push_back(frame);
        // Unchanged sources are not enough: the batch before must also have held this frame.
        level.oldRow.push_back(same ? stage->previous.Find(frame) : kChanged);
        if (level.oldRow.back() == kChanged) {
            mChosenRows.push_back(row);
        }
    }
}

void NnetComputer::ComputeChosenRows(const Level& input, const Stage& stage) {
    const auto count = static_cast<int32>(mChosenRows.size());
    const int32* sources = mChunkInfo[stage.firstComponent].sources.data();
    mComputed.Resize(count, stage.splice != nullptr ? stage.splice->OutputDim() : input.rows.NumCols(), kUndefined);
    for (int32 i = 0; i < count; ++i) {
        // Row i of mComputed belongs to this row of the batch, which also locates its entries in
        // sources.
        const int32 row = mChosenRows[i];
        if (stage.splice != nullptr) {
            stage.splice->Propagate(input.rows, sources + row * stage.splice->Context().size(), row,
                                    mComputed.RowData(i));
        } else {
            std::copy_n(input.rows.RowData(row), input.rows.NumCols(), mComputed.RowData(i));
        }
    }
    // Each step reads one buffer and writes the other, as Propagate does not allow overlap, and
    // the swap makes its output the next input.
    for (const RowComponent* step : stage.steps) {
        mScratch.Resize(count, step->OutputDim(), kUndefined);
        step->Propagate(mComputed, &mScratch);
        mComputed.Swap(&mScratch);
    }
}

void NnetComputer::AssembleRows(Stage* stage) {
    Level& level = stage->current;
    level.rows.Resize(static_cast<int32>(level.frames.size()), mComputed.NumCols(), kUndefined);
    int32 nextComputed = 0;
    for (int32 row = 0; row < level.rows.NumRows(); ++row) {
        const int32 old = level.oldRow[row];
        // The computed rows come in the ascending order in which ChooseRows listed them, so a
        // counter is enough: an oldRow of {3, 4, -1, -1} takes old rows 3 and 4, then computed
        // rows 0 and 1.
        const BaseFloat* values =
            old == kChanged ? mComputed.RowData(nextComputed++) : stage->previous.rows.RowData(old);
        std::copy_n(values, level.rows.NumCols(), level.rows.RowData(row));
    }
}

}  // namespace kaldi::nnet2
