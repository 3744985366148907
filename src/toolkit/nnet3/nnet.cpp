/*
 * Builds a network in memory from its serialized form. Reading takes a block of text lines that
 * declare nodes, ended by an empty line, and then a list of named components. Only after both are
 * in hand are the nodes made, because a node line can name a component that comes later in the
 * stream. Nodes refer to each other by their index in line order, and to components by pointers
 * that the network owns. Everything is gathered in locals first, so an error on the way leaves the
 * network empty.
 */
#include "toolkit/nnet3/nnet.h"

#include <algorithm>
#include <map>

#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"
#include "toolkit/matrix/row_ops.h"
#include "toolkit/nnet3/am_nnet_simple.h"

namespace kaldi::nnet3 {
namespace {

// Walks over the graph recurse.
constexpr size_t kMaxNodes = 2000;

using ComponentsByName = std::map<std::string, const Component*, std::less<>>;

// "kind key=value key=value", where a value may hold spaces.
class ConfigLine {
public:
    // Words before the first "key=" make up the kind, and a word without "=" continues the latest
    // value after one space. So "input=Append(a, b) dim=3" gives "Append(a, b)" and "3". A
    // repeated key extends its first value: "dim=1 dim=2" gives "1 2", which is not one number.
    explicit ConfigLine(const std::string& text) : mText(text) {
        std::string* value = &mKind;
        std::istringstream words(text.substr(0, text.find('#')));
        for (std::string word; words >> word;) {
            if (const size_t equals = word.find('='); equals != std::string::npos) {
                // Later insertions into a std::map do not move its elements, so the pointer stays
                // good while more keys are added.
                value = &mValues[word.substr(0, equals)];
                word.erase(0, equals + 1);
            }
            *value += value->empty() ? word : " " + word;
        }
    }

    const std::string& Kind() const { return mKind; }

    const std::string& Text(const std::string& key) const {
        Require(mValues.count(key) != 0, "no ", key);
        return mValues.at(key);
    }

    int32 Integer(const std::string& key, int32 least) const {
        const std::optional<int32> value = ParseNumber<int32>(Text(key));
        Require(value && *value >= least && *value <= kMaxLayerDim, "invalid ", key);
        return *value;
    }

    template <typename... Parts>
    void Require(bool valid, const Parts&... problem) const {
        if (!valid) {
            KALDI_ERROR("Bad config line (", problem..., "): ", mText);
        }
    }

private:
    std::string mText;
    std::string mKind;
    std::map<std::string, std::string> mValues;
};

// False at an empty line and at the end of the stream.
bool ReadLine(std::istream& is, std::string* line) {
    // A lone "\r" is what an empty line looks like when lines end in CRLF.
    return std::getline(is, *line) && !line->empty() && *line != "\r";
}

// Starts on the rest of the line that holds the preceding token, which must be empty, and takes
// the closing empty line too, so the stream is left at the components.
std::vector<ConfigLine> ReadConfigLines(std::istream& is) {
    std::string text;
    if (ReadLine(is, &text)) {
        KALDI_ERROR("Expected newline in config file, got ", text);
    }
    std::vector<ConfigLine> lines;
    while (ReadLine(is, &text)) {
        // A line of spaces or with just a remark has no kind. It is skipped and does not end the
        // block as an empty line would.
        if (ConfigLine line(text); !line.Kind().empty()) {
            line.Require(lines.size() < kMaxNodes, "more than ", kMaxNodes, " nodes");
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// All of a node but its input, which may name later nodes. An output node gets its dimension with it.
Node DeclareNode(const ConfigLine& line, const ComponentsByName& components) {
    Node node;
    node.name = line.Text("name");
    node.isInput = line.Kind() == "input-node";
    node.isOutput = line.Kind() == "output-node";
    if (line.Kind() == "component-node") {
        const auto found = components.find(line.Text("component"));
        line.Require(found != components.end(), "no such component");
        node.component = found->second;
        node.dim = node.component->outputDim;
    } else if (node.isInput || line.Kind() == "dim-range-node") {
        node.dim = line.Integer("dim", 1);
    } else {
        line.Require(node.isOutput, "unknown kind");
    }
    return node;
}

// An input node, or a component that takes no inputs, keeps the default descriptor: a constant of
// dimension 0, which reads no other node.
Descriptor ParseInput(const ConfigLine& line, const Node& node, const NodeLookup& lookup) {
    if (node.isInput || (node.component != nullptr && node.component->inputDim == 0)) {
        return {};
    }
    if (line.Kind() == "dim-range-node") {
        Descriptor range = lookup(line.Text("input-node"));
        range.number = line.Integer("dim-offset", 0);
        // Offset 10 and dim 20 on a node of 40 columns select columns 10 to 29; an offset of 20 is
        // the last that fits.
        line.Require(range.number + node.dim <= range.dim, "range beyond the node");
        range.dim = node.dim;
        return range;
    }
    Descriptor input = ParseDescriptor(line.Text("input"), lookup);
    line.Require(node.component == nullptr || input.dim == node.component->inputDim, "the component does not take ",
                 input.dim, " inputs");
    return input;
}

// Takes two passes, so that a recurrence can name nodes declared after it. The first gives each
// line an index and a name, the second resolves inputs against the full table. Line and node share
// the same index.
std::vector<Node> MakeNodes(const std::vector<ConfigLine>& lines, const ComponentsByName& components) {
    std::vector<Node> nodes;
    std::map<std::string, Descriptor, std::less<>> wholeNodes;
    for (const ConfigLine& line : lines) {
        const Node& node = nodes.emplace_back(DeclareNode(line, components));
        const Descriptor whole{Descriptor::Kind::kNode, node.dim, static_cast<int32>(nodes.size()) - 1, 0, 0, {}};
        line.Require(wholeNodes.emplace(node.name, whole).second, "the name is taken");
    }
    for (size_t index = 0; index < nodes.size(); ++index) {
        Node& node = nodes[index];
        node.input = ParseInput(lines[index], node, [&](std::string_view name) {
            const auto found = wholeNodes.find(name);
            lines[index].Require(found != wholeNodes.end() && !nodes[found->second.node].isOutput, "no node ", name,
                                 " to read");
            return found->second;
        });
        // An output node sits in the table with dimension 0. That is never used, since the lookup
        // refuses output nodes, so the real dimension can wait until its input is parsed.
        node.dim = node.isOutput ? node.input.dim : node.dim;
    }
    return nodes;
}

}  // namespace

const std::vector<int32>& Node::TimeOffsets() const {
    static const std::vector<int32> kSameTime = {0};
    return component != nullptr ? component->timeOffsets : kSameTime;
}

void Nnet::Read(std::istream& is, bool binary, bool half) {
    *this = Nnet();
    if (PeekToken(is, binary) == 'T') {
        // Has to be parsed to get past it, but its content is dropped.
        TransitionModel().Read(is, binary);
        // A second transition model would make this recurse for as long as the file goes on.
        if (PeekToken(is, binary) != 'T') {
            AmNnetSimple model;
            model.Read(is, binary, half);
            *this = std::move(model).ReleaseNnet();
            return;
        }
    }
    if (half) {
        ExpectToken(is, binary, "<Half>");
    }
    ExpectToken(is, binary, "<Nnet3>");
    const std::vector<ConfigLine> lines = ReadConfigLines(is);

    std::vector<std::unique_ptr<Component>> components;
    ComponentsByName byName;
    ExpectToken(is, binary, "<NumComponents>");
    for (int32 left = ReadCount(is, binary); left > 0; --left) {
        std::string name;
        ExpectToken(is, binary, "<ComponentName>");
        ReadToken(is, binary, &name);
        if (!byName.emplace(name, components.emplace_back(Component::ReadNew(is, binary, half)).get()).second) {
            KALDI_ERROR("Two components are named ", name);
        }
    }
    // Checked before any member is set, so a truncated record does not leave nodes behind.
    ExpectToken(is, binary, "</Nnet3>");
    mNodes = MakeNodes(lines, byName);
    // Moving the vector moves the owning pointers, not the components, so the pointers held by the
    // nodes stay valid.
    mComponents = std::move(components);
}

// Searches linearly and gives the same index that descriptors hold in their node field.
int32 Nnet::NodeIndex(std::string_view name) const {
    const auto found =
        std::find_if(mNodes.begin(), mNodes.end(), [name](const Node& node) { return node.name == name; });
    if (found == mNodes.end()) {
        KALDI_ERROR("The network has no node named ", name);
    }
    return static_cast<int32>(found - mNodes.begin());
}

}  // namespace kaldi::nnet3
