/*
 * Loads, saves and queries a decision tree that maps a window of phones and a pdf class to a pdf.
 * The tree is one flat vector in file order, and questions refer to their children by index.
 * Reading and writing both go depth first with a stack of open questions: a node's head is
 * handled, a question is pushed, and NextChild closes what is complete and counts off the node
 * that follows. Compute starts at element 0 and follows the child indices that ReadNodes filled
 * in.
 */
#include "toolkit/hmm/context_dependency.h"

#include <algorithm>
#include <string>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"

namespace kaldi {
namespace {

constexpr int32 kPdfClassKey = -1;

// A question whose children are being read or written.
struct OpenQuestion {
    // An index and not a pointer, because the node vector reallocates while it is being read.
    size_t node;
    size_t childrenLeft;
    const char* closingToken;
};

// Counts off the node that comes next, after closing the questions that are complete. False at the end of the tree.
template <typename Close>
bool NextChild(std::vector<OpenQuestion>& open, Close close) {
    // For a split with two answers, childrenLeft goes from 2 to 1 before the first answer and to 0
    // before the second. The call after that emits "}", pops the split and finds the stack empty.
    // One call can close several levels, and a table without children is closed at once.
    for (; !open.empty(); open.pop_back()) {
        if (open.back().childrenLeft > 0) {
            --open.back().childrenLeft;
            return true;
        }
        close(open.back().closingToken);
    }
    return false;
}

}  // namespace

void ContextDependency::Read(std::istream& is, bool binary) {
    ExpectToken(is, binary, "ContextDependency");
    const auto width = ReadBasicType<int32>(is, binary);
    const auto center = ReadBasicType<int32>(is, binary);
    // This also rejects a width of zero or less, since no center fits into it.
    if (center < 0 || center >= width) {
        KALDI_ERROR("Invalid context width ", width, " or central position ", center);
    }
    std::string token;
    ReadToken(is, binary, &token);
    if (token == "ToLength") {  // a second tree in old files, of no use to us
        // The nodes are parsed in full though the result is dropped, because that is what brings
        // the stream to the next token.
        ReadNodes(is, binary);
        ReadToken(is, binary, &token);
    }
    if (token != "ToPdf") {
        FailOnToken("ToPdf", token);
    }
    std::vector<Node> nodes = ReadNodes(is, binary);
    ExpectToken(is, binary, "EndContextDependency");

    // The members change only after the closing token has matched, so an error raised above leaves
    // the old tree intact.
    mContextWidth = width;
    mCentralPosition = center;
    mNodes = std::move(nodes);
}

void ContextDependency::Write(std::ostream& os, bool binary) const {
    WriteToken(os, binary, "ContextDependency");
    WriteBasicType(os, binary, mContextWidth);
    WriteBasicType(os, binary, mCentralPosition);
    WriteToken(os, binary, "ToPdf");
    std::vector<OpenQuestion> open;
    for (size_t index = 0; index < mNodes.size(); ++index) {
        const Node& node = mNodes[index];
        WriteNodeHead(os, binary, node);
        if (node.IsQuestion()) {
            open.push_back({index, node.children.size(), node.ClosingToken()});
        }
        // The result is ignored because the loop supplies the nodes. The call must still follow
        // every node, so that the counts stay right and closing tokens land after the last child.
        NextChild(open, [&](const char* token) {
            WriteToken(os, binary, token);
            WriteLineEnd(os, binary);
        });
    }
    WriteToken(os, binary, "EndContextDependency");
}

bool ContextDependency::Compute(const std::vector<int32>& window, int32 pdfClass, int32* pdf) const {
    if (window.size() != static_cast<size_t>(mContextWidth)) {
        return false;
    }
    const Node* node = &mNodes.front();
    while (node->IsQuestion()) {
        // Reading does not check keys, so a bad one shows up here, and just for queries whose path
        // reaches it. The check also keeps the window access below in bounds.
        if (node->key < kPdfClassKey || node->key >= mContextWidth) {
            return false;
        }
        const int32 value = node->key == kPdfClassKey ? pdfClass : window[node->key];
        // For a table the value itself is the child's index. A negative value turns into a huge
        // one, which the size check below rejects.
        auto branch = static_cast<size_t>(value);
        if (node->kind == Node::kSplit) {
            // Child 0 is yes and child 1 is no. With yesValues 3 and 7, the value 7 leads to child
            // 0 and 5 to child 1.
            branch = std::binary_search(node->yesValues.begin(), node->yesValues.end(), value) ? 0 : 1;
        }
        if (branch >= node->children.size()) {
            return false;
        }
        // A child's index is higher than its parent's, so the walk must end.
        node = &mNodes[node->children[branch]];
    }
    if (node->kind == Node::kAnswer) {
        *pdf = node->pdf;
    }
    return node->kind == Node::kAnswer;
}

// Memory is taken only for the nodes that have been read, whatever size a table claims.
std::vector<ContextDependency::Node> ContextDependency::ReadNodes(std::istream& is, bool binary) {
    std::vector<Node> nodes;
    std::vector<OpenQuestion> open;
    // The root is read unconditionally, so the result has at least one node, as Compute needs for
    // its start.
    do {
        const size_t index = nodes.size();
        if (!open.empty()) {
            // The top of the stack is the parent, as NextChild has just counted this node off
            // there. Children are thus linked in file order.
            nodes[open.back().node].children.push_back(index);
        }
        Node& node = nodes.emplace_back();
        const size_t numChildren = ReadNodeHead(is, binary, &node);
        if (node.IsQuestion()) {
            open.push_back({index, numChildren, node.ClosingToken()});
        }
    } while (NextChild(open, [&](const char* token) { ExpectToken(is, binary, token); }));
    return nodes;
}

// Reads up to the node's first child, and returns how many children it has.
size_t ContextDependency::ReadNodeHead(std::istream& is, bool binary, Node* node) {
    std::string token;
    ReadToken(is, binary, &token);
    if (token == "NULL") {
        return 0;
    }
    if (token == "CE") {
        node->kind = Node::kAnswer;
        ReadBasicType(is, binary, &node->pdf);
        return 0;
    }
    if (token == "SE") {
        node->kind = Node::kSplit;
        ReadBasicType(is, binary, &node->key);
        ReadIntegerVector(is, binary, &node->yesValues);
        // Compute searches these values by bisection, which fails on unsorted ones.
        std::sort(node->yesValues.begin(), node->yesValues.end());
        ExpectToken(is, binary, "{");
        return 2;
    }
    if (token == "TE") {
        node->kind = Node::kTable;
        ReadBasicType(is, binary, &node->key);
        const auto size = ReadBasicType<uint32>(is, binary);
        ExpectToken(is, binary, "(");
        return size;
    }
    KALDI_ERROR("Expected a tree node, got instead \"", token, "\".");
}

void ContextDependency::WriteNodeHead(std::ostream& os, bool binary, const Node& node) {
    switch (node.kind) {
        case Node::kNoAnswer:
            WriteToken(os, binary, "NULL");
            break;
        case Node::kAnswer:
            WriteToken(os, binary, "CE");
            WriteBasicType(os, binary, node.pdf);
            break;
        case Node::kSplit:
            WriteToken(os, binary, "SE");
            WriteBasicType(os, binary, node.key);
            WriteIntegerVector(os, binary, node.yesValues);
            WriteToken(os, binary, "{");
            break;
        case Node::kTable:
            WriteToken(os, binary, "TE");
            WriteBasicType(os, binary, node.key);
            WriteBasicType(os, binary, static_cast<uint32>(node.children.size()));
            WriteToken(os, binary, "(");
            break;
    }
}

}  // namespace kaldi
