/*
 * Turns a stream into components and back. ReadNew takes the type name off the stream, asks the
 * makers in turn until one answers to that name, and lets the new object read the rest of its
 * record. Reading and writing go through the same Fields method, so the two share one order of
 * fields.
 */
#include "toolkit/nnet2/component.h"

#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/archive.h"
#include "toolkit/nnet2/elementwise_components.h"
#include "toolkit/nnet2/pooling_components.h"
#include "toolkit/nnet2/splice_components.h"

namespace kaldi::nnet2 {
namespace {

// Null unless T is the type of that name.
template <typename T>
std::unique_ptr<Component> MakeIfNamed(std::string_view type) {
    // A temporary T is built just to ask for its name, so each type in the table needs a default
    // constructor that is cheap.
    return T().Type() == type ? std::make_unique<T>() : nullptr;
}

// A type can be read only if it is listed here. Names must differ, as the first match wins.
constexpr std::unique_ptr<Component> (*kMakers[])(std::string_view) = {
    MakeIfNamed<AdditiveNoiseComponent>,
    MakeIfNamed<AffineComponent>,
    MakeIfNamed<AffineComponentPreconditioned>,
    MakeIfNamed<AffineComponentPreconditionedOnline>,
    MakeIfNamed<BlockAffineComponent>,
    MakeIfNamed<BlockAffineComponentPreconditioned>,
    MakeIfNamed<Convolutional1dComponent>,
    MakeIfNamed<DctComponent>,
    MakeIfNamed<DropoutComponent>,
    MakeIfNamed<FixedAffineComponent>,
    MakeIfNamed<FixedBiasComponent>,
    MakeIfNamed<FixedLinearComponent>,
    MakeIfNamed<FixedScaleComponent>,
    MakeIfNamed<LogSoftmaxComponent>,
    MakeIfNamed<MaxoutComponent>,
    MakeIfNamed<MaxpoolingComponent>,
    MakeIfNamed<NormalizeComponent>,
    MakeIfNamed<PermuteComponent>,
    MakeIfNamed<PnormComponent>,
    MakeIfNamed<PowerComponent>,
    MakeIfNamed<RectifiedLinearComponent>,
    MakeIfNamed<ScaleComponent>,
    MakeIfNamed<SigmoidComponent>,
    MakeIfNamed<SoftHingeComponent>,
    MakeIfNamed<SoftmaxComponent>,
    MakeIfNamed<SpliceComponent>,
    MakeIfNamed<SpliceMaxComponent>,
    MakeIfNamed<SumGroupComponent>,
    MakeIfNamed<TanhComponent>,
};

}  // namespace

std::unique_ptr<Component> Component::ReadNew(std::istream& is, bool binary, bool half) {
    const std::string type = ReadTypeName(is, binary);
    for (const auto make : kMakers) {
        if (std::unique_ptr<Component> component = make(type)) {
            // The type token has left the stream by now, which Read accepts.
            component->Read(is, binary, half);
            return component;
        }
    }
    KALDI_ERROR("Unknown component type ", type);
}

void Component::Read(std::istream& is, bool binary, bool half) {
    Archive archive(is, binary, half, Type());
    Fields(archive);
    archive.Close();
    // Must come before Prepare, which relies on fields that fit one another. If it raises an error
    // inside ReadNew, the half-made component is destroyed.
    Check();
    Prepare();
}

void Component::Write(std::ostream& os, bool binary, bool half) const {
    Archive archive(os, binary, half, Type());
    // A writing archive changes no field.
    const_cast<Component*>(this)->Fields(archive);
    archive.Close();
}

void Component::Check() const {
    if (!IsConsistent() || !IsLayerDim(InputDim()) || !IsLayerDim(OutputDim())) {
        KALDI_ERROR("Invalid parameters in ", Type());
    }
}

}  // namespace kaldi::nnet2
