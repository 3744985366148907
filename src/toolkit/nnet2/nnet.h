#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "toolkit/nnet2/component.h"

namespace kaldi::nnet2 {

struct ChunkInfo;

// A chain of components. Once read it may be shared by threads.
class Nnet {
public:
    // `half` must tell the truth about the file: a half-precision network opens with the token "<Half>".
    // Raises a toolkit error on a malformed record or a network that fails Check, and then holds no component.
    void Read(std::istream& is, bool binary, bool half);
    void Write(std::ostream& os, bool binary, bool half) const;

    // Raises a toolkit error unless each component is consistent and fits the next, and the context is within reason.
    void Check() const;

    int32 NumComponents() const { return static_cast<int32>(mComponents.size()); }
    const Component& GetComponent(int32 index) const { return *mComponents.at(index); }
    // For tools that edit parameters; see affine_components.h and its siblings.
    Component& GetComponent(int32 index) { return *mComponents.at(index); }

    // Null if the component is not one that splices.
    const SplicingComponent* AsSplicing(int32 index) const {
        return dynamic_cast<const SplicingComponent*>(&GetComponent(index));
    }

    // 0 for a network without components.
    int32 InputDim() const;
    int32 OutputDim() const;

    // The input frames that one output frame needs before and after its own.
    int32 LeftContext() const;
    int32 RightContext() const;

    // Works out which rows every component needs so that `inputRows` frames give all the output that they can: one row
    // for each frame beyond the context, or at half rate for every second one, but at least one row. Element c of
    // `infos` becomes the input of component c and the last element the output. See chunk_info.h.
    void ComputeChunkInfo(int32 inputRows, bool halfRate, std::vector<ChunkInfo>* infos) const;

private:
    std::vector<std::unique_ptr<Component>> mComponents;
};

}  // namespace kaldi::nnet2
