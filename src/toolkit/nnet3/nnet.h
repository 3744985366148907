#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/nnet3/component.h"
#include "toolkit/nnet3/descriptor.h"

namespace kaldi::nnet3 {

// A row of values for each time.
struct Node {
    std::string name;
    int32 dim = 0;
    bool isInput = false;   // its values come from outside
    bool isOutput = false;  // no node reads it
    Descriptor input;
    const Component* component = nullptr;  // applied to the input; without one the input is the value

    // The times of its input that the value at time 0 is made of.
    const std::vector<int32>& TimeOffsets() const;
    int32 JoinedInputDim() const { return input.dim * static_cast<int32>(TimeOffsets().size()); }
};

// A graph of nodes that apply components to one another's values. Once read it may be shared by threads.
class Nnet {
public:
    // `half` must tell the truth about the file: a half-precision network opens with the token "<Half>". Given a whole
    // model file, keeps its network. Raises a toolkit error on a malformed record, and then holds no node.
    void Read(std::istream& is, bool binary, bool half);

    const std::vector<Node>& Nodes() const { return mNodes; }

    // Raises a toolkit error if there is no node of that name.
    int32 NodeIndex(std::string_view name) const;

private:
    std::vector<std::unique_ptr<Component>> mComponents;
    std::vector<Node> mNodes;
};

}  // namespace kaldi::nnet3
