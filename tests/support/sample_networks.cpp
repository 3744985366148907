/*
 * Turns the sample nnet2 model into two other forms of the same network: the layers of an
 * NpuModel, and the bytes of an nnet3 model file. Both start from a freshly read SampleModel and
 * walk its layers in order, carrying along what the next layer takes as input: a value number in
 * one case, an nnet3 descriptor in the other. Fixed scales never reach them, as they are
 * multiplied into the affine weights beforehand.
 */
#include "support/sample_networks.h"

#include <sstream>
#include <stdexcept>

#include "support/test_paths.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/basic_io.h"
#include "toolkit/io/file_io.h"
#include "toolkit/nnet2/affine_components.h"
#include "toolkit/nnet2/am_nnet.h"
#include "toolkit/nnet2/elementwise_components.h"
#include "utils/version_control.h"

namespace DodazOreduz::Testing {
namespace {

using namespace kaldi::nnet2;

struct SampleModel {
    SampleModel() {
        bool binary = false;
        kaldi::Input input(path, &binary);
        // The transition model comes before the network in the file, and both are read from one
        // stream, so the order matters.
        transitions.Read(input.Stream(), binary);
        model.Read(input.Stream(), binary, /*half=*/false);
    }

    // The components, with a fixed scale folded into the affine one before it.
    std::vector<const Component*> Layers() {
        // The scales are applied to the loaded model itself, so a second call on the same object
        // would apply them twice.
        std::vector<const Component*> layers;
        Nnet& nnet = model.GetNnet();
        for (int i = 0; i < nnet.NumComponents(); ++i) {
            const auto* scale = dynamic_cast<const FixedScaleComponent*>(&nnet.GetComponent(i));
            if (scale == nullptr) {
                layers.push_back(&nnet.GetComponent(i));
                continue;
            }
            // The scale must come right after an affine component; for another type this cast
            // throws std::bad_cast.
            auto& affine = dynamic_cast<AffineTransform&>(nnet.GetComponent(i - 1));
            for (int row = 0; row < affine.OutputDim(); ++row) {
                // Scaling the output of Wx + b is the same as scaling each row of W and its bias:
                // with a scale of 2, a weight of 3 and a bias of 1 become 6 and 2.
                affine.BiasParams()(row) *= scale->Scales()(row);
                for (int column = 0; column < affine.InputDim(); ++column) {
                    affine.LinearParams()(row, column) *= scale->Scales()(row);
                }
            }
        }
        return layers;
    }

    const std::string path = DataPath("model/final.mdl");
    kaldi::TransitionModel transitions;
    AmNnet model;
};

template <typename Value>
void WriteField(std::ostream& os, const std::string& token, Value value) {
    // The type of the value picks its width in the file, so the count 0.0 below goes out as a
    // double.
    kaldi::WriteToken(os, true, token);
    kaldi::WriteBasicType(os, true, value);
}

void WriteNnet3Component(std::ostream& os, const Component& layer) {
    const auto* affine = dynamic_cast<const AffineTransform*>(&layer);
    // The softmax becomes a log-softmax because nnet3 decoding takes the network's output as
    // log-probabilities. Affine layers are told by the cast and not by name, so derived classes
    // are covered too.
    const std::string type(affine != nullptr                    ? "FixedAffineComponent"
                           : layer.Type() == "SoftmaxComponent" ? "LogSoftmaxComponent"
                                                                : layer.Type());
    kaldi::WriteToken(os, true, "<" + type + ">");
    if (affine != nullptr) {
        kaldi::WriteToken(os, true, "<LinearParams>");
        affine->LinearParams().Write(os, true);
        kaldi::WriteToken(os, true, "<BiasParams>");
        affine->BiasParams().Write(os, true);
    } else if (type == "NormalizeComponent") {
        WriteField(os, "<InputDim>", layer.InputDim());
    } else {
        WriteField(os, "<Dim>", layer.InputDim());
        for (const char* statistics : {"<ValueAvg>", "<DerivAvg>"}) {
            kaldi::WriteToken(os, true, statistics);
            // Empty vectors and a count of zero stand for no statistics.
            kaldi::Vector<float>().Write(os, true);
        }
        WriteField(os, "<Count>", 0.0);
    }
    kaldi::WriteToken(os, true, "</" + type + ">");
}

}  // namespace

NpuModel SampleNpuModel(int framesPerChunk) {
    SampleModel sample;
    const Nnet& nnet = sample.model.GetNnet();
    NpuModel npu;
    // The window arrives with a row for each feature and is turned to a row for each frame, the
    // form that the layers below work on. With contexts of 4 on both sides and a chunk of 8, it is
    // 16 frames wide.
    NpuModel::Value value =
        npu.Transpose(npu.Input(nnet.InputDim(), nnet.LeftContext() + framesPerChunk + nnet.RightContext()));
    for (const Component* layer : sample.Layers()) {
        if (const auto* splice = dynamic_cast<const SplicingComponent*>(layer)) {
            value = npu.Splice(value, splice->Context());
        } else if (const auto* affine = dynamic_cast<const AffineTransform*>(layer)) {
            const float* weights = affine->LinearParams().Data();
            value = npu.Affine(value, {weights, weights + affine->OutputDim() * affine->InputDim()},
                               {affine->BiasParams().begin(), affine->BiasParams().end()});
        } else if (layer->Type() == "RectifiedLinearComponent") {
            value = npu.Relu(value);
        } else if (layer->Type() == "NormalizeComponent") {
            value = npu.Normalize(value);
        } else if (layer->Type() == "SoftmaxComponent") {
            value = npu.Softmax(value);
        } else {
            // A layer that was left out would give a model that runs but computes something else,
            // so an unknown type ends the conversion.
            throw std::runtime_error("no NPU operation for " + std::string(layer->Type()));
        }
    }
    npu.Output(value);
    return npu;
}

std::string SampleNnet3Model() {
    SampleModel sample;
    const Nnet& nnet = sample.model.GetNnet();
    // The nodes must all stand before the components in the file, so one pass over the layers
    // fills two streams.
    std::ostringstream nodes;
    std::ostringstream components;
    int count = 0;
    std::string input = "input";
    nodes << "input-node name=input dim=" << nnet.InputDim() << "\n";
    for (const Component* layer : sample.Layers()) {
        if (const auto* splice = dynamic_cast<const SplicingComponent*>(layer)) {
            std::string offsets;
            for (const int offset : splice->Context()) {
                // Offsets -1 and 1 on layer2 give "Append(Offset(layer2, -1), Offset(layer2, 1))".
                offsets += (offsets.empty() ? "Offset(" : ", Offset(") + input + ", " + std::to_string(offset) + ")";
            }
            input = "Append(" + offsets + ")";
            // A splice lives only in the input of the next node. It gets no component, so the
            // count, which is also written as the number of components, stays as it is.
            continue;
        }
        const std::string name = "layer" + std::to_string(++count);
        nodes << "component-node name=" << name << " component=" << name << " input=" << input << "\n";
        components << "<ComponentName> " << name << " ";
        WriteNnet3Component(components, *layer);
        input = name;
    }
    nodes << "output-node name=output input=" << input << " objective=linear\n";

    std::ostringstream file;
    kaldi::InitKaldiOutputStream(file, true);
    sample.transitions.Write(file, true);
    // Each node line ends in a line break, so the one added here makes an empty line, at which the
    // nnet3 reader stops taking configuration lines.
    file << "<Nnet3> \n" << nodes.str() << "\n";
    WriteField(file, "<NumComponents>", count);
    file << components.str() << "</Nnet3> ";
    WriteField(file, "<LeftContext>", nnet.LeftContext());
    WriteField(file, "<RightContext>", nnet.RightContext());
    kaldi::WriteToken(file, true, "<Priors>");
    sample.model.Priors().Write(file, true);

    std::string version;
    Speech::Utils::VersionControl().GetModelVersion(sample.path, version);
    return file.str() + "\n" + version;
}

}  // namespace DodazOreduz::Testing
