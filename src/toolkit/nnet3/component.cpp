/*
 * Turns the component records of an nnet3 model into Component objects, each with its dimensions
 * and a function that computes output rows from input rows. ReadNew looks up the type name in
 * kTypes and calls its maker, which takes the fields from the record, checks them and moves the
 * parameters into the function, so that the component owns what it computes with. Many types come
 * down to a few shared forms, such as an affine map, a scale with an offset, or a reduction of
 * blocks. The functions do not check the parameters again, so a maker must refuse whatever they
 * could not handle.
 */
#include "toolkit/nnet3/component.h"

#include <cmath>
#include <limits>

#include "toolkit/io/basic_io.h"
#include "toolkit/matrix/fast_exp.h"
#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet3/component_record.h"

namespace kaldi::nnet3 {
namespace {

using Record = ComponentRecord;
using FloatVector = Vector<BaseFloat>;
using FloatMatrix = Matrix<BaseFloat>;
using IntegerList = std::vector<int32>;

// The fallback `absent` has to pass the same check as a stored value, so a fallback of 0 still
// makes a missing field an error.
int32 TakeDim(Record& record, std::string_view token, std::optional<int32> absent = std::nullopt) {
    const auto dim = record.Take<int32>(token, absent);
    record.Require(IsLayerDim(dim));
    return dim;
}

// The input and the output dimension, of which the first is a multiple of the second.
std::pair<int32, int32> TakePoolingDims(Record& record) {
    const std::pair dims{TakeDim(record, "<InputDim>"), TakeDim(record, "<OutputDim>")};
    // The reductions step through whole blocks. With 7 inputs and 3 outputs, the block starting at
    // 6 would reach past the end of the row.
    record.Require(IsMultiple(dims.first, dims.second));
    return dims;
}

// The matrix has a row for each output and a column for each input. An empty bias is accepted, as
// MakeLinear needs; any other must have one value for each output.
Component AffineOf(const Record& record, FloatMatrix linear, FloatVector bias) {
    record.Require(linear.NumRows() > 0 && (bias.Dim() == 0 || bias.Dim() == linear.NumRows()));
    // Braced initialisers are evaluated from left to right, so both dimensions are read before the
    // capture moves the matrix away.
    return {linear.NumCols(), linear.NumRows(),
            [linear = std::move(linear), bias = std::move(bias)](const FloatRows& in, FloatRows* out) {
                Affine(in, linear, bias, out);
            }};
}

// The vectors may be shorter than the row and then apply to each block of it in turn. As the
// period is the longer length, the remainder tests let each vector be either empty or exactly one
// period long: for a row of 6, 3 scales with no offsets pass, but 3 scales with 2 offsets do not.
Component ScaleAndOffsetOf(const Record& record, int32 dim, FloatVector scales, FloatVector offsets) {
    const int32 period = std::max(scales.Dim(), offsets.Dim());
    record.Require(IsMultiple(dim, period) && scales.Dim() % period == 0 && offsets.Dim() % period == 0);
    return {dim, dim, [scales = std::move(scales), offsets = std::move(offsets)](const FloatRows& in, FloatRows* out) {
                ScaleAndOffset(in, scales, offsets, out);
            }};
}

Component ScalingOf(Record& record, BaseFloat scale) {
    const int32 dim = TakeDim(record, "<Dim>");
    return {dim, dim, [scale](const FloatRows& in, FloatRows* out) { Scale(in, scale, out); }};
}

Component ScalesOf(Record& record, std::string_view token) {
    auto scales = record.Take<FloatVector>(token);
    // Read ahead of the call because the order of evaluating arguments is open, and the move could
    // otherwise empty the vector first.
    const int32 dim = scales.Dim();
    return ScaleAndOffsetOf(record, dim, std::move(scales), {});
}

Component OffsetsOf(Record& record, std::string_view token) {
    auto offsets = record.Take<FloatVector>(token);
    // Without a stored dimension, the offsets span the whole row; with one, they may be a block
    // that repeats.
    const int32 dim = TakeDim(record, "<Dim>", offsets.Dim());
    return ScaleAndOffsetOf(record, dim, {}, std::move(offsets));
}

Component MakeAffine(Record& record) {
    // C++ leaves the order of these two Take calls open, so neither may rely on the other having
    // run.
    return AffineOf(record, record.Take<FloatMatrix>("<LinearParams>"), record.Take<FloatVector>("<BiasParams>"));
}

Component MakeLinear(Record& record) {
    return AffineOf(record, record.Take<FloatMatrix>("<Params>"), {});
}

Component MakeTdnn(Record& record) {
    Component component = MakeAffine(record);
    const IntegerList& offsets = component.timeOffsets = record.Take<IntegerList>("<TimeOffsets>");
    record.Require(IsMultiple(component.inputDim, offsets.size()) &&
                   std::all_of(offsets.begin(), offsets.end(), IsOffset));
    // The matrix spans the joined frames, while inputDim must describe a single one: 120 columns
    // with the offsets -1, 0 and 1 mean 40 values a frame.
    component.inputDim /= static_cast<int32>(offsets.size());
    return component;
}

// Taking the function as a template argument makes each instantiation a plain function of the
// record, which kTypes can point to.
template <void (*function)(const FloatRows&, FloatRows*)>
Component MakeNonlinearity(Record& record) {
    const int32 dim = TakeDim(record, "<Dim>");
    return {dim, dim, function};
}

// Gives LogSoftmax the two-argument shape that MakeNonlinearity expects, with the lowest finite
// float as the floor.
void UnflooredLogSoftmax(const FloatRows& in, FloatRows* out) {
    LogSoftmax(in, std::numeric_limits<BaseFloat>::lowest(), out);
}

// Folds (x - mean) * targetRms / sqrt(variance + epsilon) into one scale and one offset per
// column. With mean 2, variance 4, epsilon 0 and target 1, the scale is 0.5 and the offset -1, so
// an input of 4 gives 1.
Component MakeBatchNorm(Record& record) {
    const auto epsilon = record.Take<BaseFloat>("<Epsilon>");
    const auto targetRms = record.Take<BaseFloat>("<TargetRms>");
    const auto means = record.Take<FloatVector>("<StatsMean>");
    const auto variances = record.Take<FloatVector>("<StatsVar>");
    const int32 blockDim = TakeDim(record, "<BlockDim>");
    record.Require(means.Dim() == blockDim && variances.Dim() == blockDim);
    FloatVector scales(blockDim);
    FloatVector offsets(blockDim);
    for (int32 i = 0; i < blockDim; ++i) {
        // A negative variance counts as 0, so that the root is never taken of less than epsilon.
        scales(i) = targetRms / std::sqrt(std::max(variances(i), 0.0f) + epsilon);
        offsets(i) = -means(i) * scales(i);
    }
    return ScaleAndOffsetOf(record, TakeDim(record, "<Dim>"), std::move(scales), std::move(offsets));
}

Component MakeScaleAndOffset(Record& record) {
    constexpr BaseFloat kLeastScale = 1e-4f;
    auto scales = record.Take<FloatVector>("<Scales>");
    for (BaseFloat& scale : scales) {
        // Keeps scales at least 1e-4 away from zero without changing their sign: -0.00002 becomes
        // -0.0001, and 0 becomes 0.0001.
        scale = scale >= 0 ? std::max(scale, kLeastScale) : std::min(scale, -kLeastScale);
    }
    return ScaleAndOffsetOf(record, TakeDim(record, "<Dim>"), std::move(scales), record.Take<FloatVector>("<Offsets>"));
}

Component MakeNormalize(Record& record) {
    // `<Dim>` serves as the fallback for `<InputDim>`. If both are missing, the 0 reaches TakeDim
    // and is refused.
    const int32 dim = TakeDim(record, "<InputDim>", record.Take<int32>("<Dim>", 0));
    const int32 inBlock = TakeDim(record, "<BlockDim>", dim);
    // The log deviation adds a column to every block, not to the row: 6 inputs in blocks of 3 give
    // 2 * 4 = 8 outputs.
    const int32 outBlock = inBlock + (record.Take<bool>("<AddLogStddev>", false) ? 1 : 0);
    const auto targetRms = record.Take<BaseFloat>("<TargetRms>", 1.0f);
    record.Require(IsMultiple(dim, inBlock));
    // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): TakeDim refuses a dimension below 1.
    return {dim, dim / inBlock * outBlock, [=](const FloatRows& in, FloatRows* out) {
                for (int32 block = 0; block < dim / inBlock; ++block) {
                    SubMatrix<BaseFloat> result = out->ColRange(block * outBlock, outBlock);
                    // Normalize is not told about the extra column; it can only learn of it from
                    // the width of `result`.
                    Normalize(in.ColRange(block * inBlock, inBlock), targetRms, &result);
                }
            }};
}

Component MakeDropoutMask(Record& record) {
    const bool continuous = record.Take<bool>("<Continuous>", false);
    // A fixed mask replaces the random one: a proportion of 0.2 gives 0.8 everywhere. The
    // proportion is taken only when the mask is not continuous.
    const BaseFloat value = continuous ? 1 : 1 - record.Take<BaseFloat>("<DropoutProportion>");
    return {0, TakeDim(record, "<OutputDim>"), [value](const FloatRows& in, FloatRows* out) {
                ForEachRow(in, out, [&](const BaseFloat*, BaseFloat* y) { std::fill_n(y, out->NumCols(), value); });
            }};
}

// A row is the blocks i, f, z and o, the last cell state, and with dropout a factor for each of the gates i, f and o.
// The output is the new cell state and the cell's output.
constexpr int32 kLstmBlocks = 5;
constexpr int32 kLstmGates = 3;

// Computes one time step for all cells of a row. The input and output must not overlap, as
// __restrict promises the compiler. With zero inputs and peepholes, no dropout and a last state of
// 2, the gates are about 0.5, the new state about 1 and the output about 0.5 * tanh(1) = 0.38.
void LstmRow(const BaseFloat* __restrict x, const FloatMatrix& peepholes, const BaseFloat* masks,
             BaseFloat* __restrict y) {
    const int32 cells = peepholes.NumCols();
    // The three peephole rows are indexed as one array, `cells` values apart, which presumes no
    // padding between them.
    const BaseFloat* weights = peepholes.Data();
    for (int32 i = 0; i < cells; ++i) {
        const BaseFloat lastState = x[4 * cells + i];
        const BaseFloat inputGate = masks[0] * FastSigmoid(x[i] + weights[i] * lastState);
        const BaseFloat forgetGate = masks[1] * FastSigmoid(x[cells + i] + weights[cells + i] * lastState);
        const BaseFloat state = forgetGate * lastState + inputGate * FastTanh(x[2 * cells + i]);
        // This gate looks at the new state, whereas the other two look at the last one, so it has
        // to come after the state.
        const BaseFloat outputGate = masks[2] * FastSigmoid(x[3 * cells + i] + weights[2 * cells + i] * state);
        y[i] = state;
        y[cells + i] = outputGate * FastTanh(state);
    }
}

Component MakeLstmNonlinearity(Record& record) {
    auto peepholes = record.Take<FloatMatrix>("<Params>");
    const bool dropout = record.Take<bool>("<UseDropout>", false);
    const int32 cells = peepholes.NumCols();
    record.Require(peepholes.NumRows() == kLstmGates && IsLayerDim(cells));
    // With 4 cells a row has 20 inputs, or 23 with dropout, and 8 outputs. The three dropout
    // factors are shared by all cells of the row.
    return {kLstmBlocks * cells + (dropout ? kLstmGates : 0), 2 * cells,
            [peepholes = std::move(peepholes), dropout, cells](const FloatRows& in, FloatRows* out) {
                constexpr BaseFloat kNoMasks[kLstmGates] = {1, 1, 1};
                ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) {
                    LstmRow(x, peepholes, dropout ? x + kLstmBlocks * cells : kNoMasks, y);
                });
            }};
}

// Combines the consecutive blocks of a row element by element, and scales the result.
template <typename Combine>
Component MakeBlockReduction(Record& record) {
    const auto [inputDim, outputDim] = TakePoolingDims(record);
    return {inputDim, outputDim,
            [scale = record.Take<BaseFloat>("<Scale>", 1.0f)](const FloatRows& in, FloatRows* out) {
                const int32 dim = out->NumCols();
                ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) {
                    // The first block seeds the result and the later ones are folded into it. For
                    // 6 inputs and 2 outputs, multiplying 1 to 6 gives 1 * 3 * 5 = 15 and 2 * 4 *
                    // 6 = 48.
                    std::copy_n(x, dim, y);
                    for (int32 first = dim; first < in.NumCols(); first += dim) {
                        std::transform(y, y + dim, x + first, y, Combine());
                    }
                    // The scale is applied once, after the last block; inside the loop a product
                    // would pick it up repeatedly.
                    std::transform(y, y + dim, y, [scale](BaseFloat value) { return value * scale; });
                });
            }};
}

// The norm is fixed at 2 and runs over neighbours, unlike the block reduction: 3, 4, 6, 8 with 2
// outputs give 5 and 10.
Component MakePnorm(Record& record) {
    const auto [inputDim, outputDim] = TakePoolingDims(record);
    return {inputDim, outputDim, [](const FloatRows& in, FloatRows* out) { GroupPnorm(in, 2, out); }};
}

Component MakeSumGroup(Record& record) {
    const auto sizes = record.Take<IntegerList>("<Sizes>");
    // An empty list adds up to 0 and is refused here. Sizes 2 and 3 make 5 inputs and 2 outputs.
    record.Require(TotalSize(sizes) > 0);
    return {TotalSize(sizes), static_cast<int32>(sizes.size()),
            [sizes](const FloatRows& in, FloatRows* out) { SumGroups(in, sizes, out); }};
}

Component MakePermute(Record& record) {
    const auto sources = record.Take<IntegerList>("<ColumnMap>");
    // Keeps every index within the row, since the function below reads x[source] unchecked. The
    // map 2, 0, 1 turns a, b, c into c, a, b.
    record.Require(IsPermutation(sources));
    const auto dim = static_cast<int32>(sources.size());
    return {dim, dim, [sources](const FloatRows& in, FloatRows* out) {
                ForEachRow(in, out, [&](const BaseFloat* x, BaseFloat* y) {
                    std::transform(sources.begin(), sources.end(), y, [x](int32 source) { return x[source]; });
                });
            }};
}

Component MakeIdentity(Record& record) {
    return ScalingOf(record, 1);
}

Component MakeBackpropTruncation(Record& record) {
    return ScalingOf(record, record.Take<BaseFloat>("<Scale>", 1.0f));
}

Component MakeDropout(Record& record) {
    return ScalingOf(record, 1 - record.Take<BaseFloat>("<DropoutProportion>"));
}

// ReadNew searches this for an exact match, so the order of entries does not matter. Types with
// the same forward computation share a maker.
constexpr std::pair<std::string_view, Component (*)(Record&)> kTypes[] = {
    {"AffineComponent", MakeAffine},
    {"BackpropTruncationComponent", MakeBackpropTruncation},
    {"BatchNormComponent", MakeBatchNorm},
    {"ClipGradientComponent", MakeIdentity},
    {"DropoutComponent", MakeDropout},
    {"DropoutMaskComponent", MakeDropoutMask},
    {"ElementwiseProductComponent", MakeBlockReduction<std::multiplies<BaseFloat>>},
    {"FixedAffineComponent", MakeAffine},
    {"FixedBiasComponent", [](Record& record) { return OffsetsOf(record, "<Bias>"); }},
    {"FixedScaleComponent", [](Record& record) { return ScalesOf(record, "<Scales>"); }},
    {"GeneralDropoutComponent", MakeIdentity},
    {"LinearComponent", MakeLinear},
    {"LogSoftmaxComponent", MakeNonlinearity<UnflooredLogSoftmax>},
    {"LstmNonlinearityComponent", MakeLstmNonlinearity},
    {"NaturalGradientAffineComponent", MakeAffine},
    {"NaturalGradientPerElementScaleComponent", [](Record& record) { return ScalesOf(record, "<Params>"); }},
    {"NoOpComponent", MakeIdentity},
    {"NormalizeComponent", MakeNormalize},
    {"PerElementOffsetComponent", [](Record& record) { return OffsetsOf(record, "<Offsets>"); }},
    {"PerElementScaleComponent", [](Record& record) { return ScalesOf(record, "<Params>"); }},
    {"PermuteComponent", MakePermute},
    {"PnormComponent", MakePnorm},
    {"RectifiedLinearComponent", MakeNonlinearity<Rectify>},
    {"ScaleAndOffsetComponent", MakeScaleAndOffset},
    {"SigmoidComponent", MakeNonlinearity<Sigmoid>},
    {"SoftmaxComponent", MakeNonlinearity<Softmax>},
    {"SumBlockComponent", MakeBlockReduction<std::plus<BaseFloat>>},
    {"SumGroupComponent", MakeSumGroup},
    {"TanhComponent", MakeNonlinearity<Tanh>},
    {"TdnnComponent", MakeTdnn},
};

}  // namespace

std::unique_ptr<Component> Component::ReadNew(std::istream& is, bool binary, bool half) {
    const std::string type = ReadTypeName(is, binary);
    for (const auto& [name, make] : kTypes) {
        if (name == type) {
            Record record(is, binary, half, type);
            auto component = std::make_unique<Component>(make(record));
            // The input has only an upper bound, because a dropout mask has an input dimension of
            // 0. For affine components, this is where the dimensions taken from the matrix are
            // limited.
            record.Require(IsLayerDim(component->outputDim) && component->inputDim <= kMaxLayerDim);
            return component;
        }
    }
    KALDI_ERROR("Unknown component type ", type);
}

}  // namespace kaldi::nnet3
