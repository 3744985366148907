#pragma once

#include <iosfwd>
#include <vector>

#include "toolkit/io/types.h"

namespace kaldi {

// The phonetic decision tree: which pdf a phone uses in a given context.
class ContextDependency {
public:
    // Raises a toolkit error on a malformed tree, and then leaves this one as it was. Only moves forward and stops
    // after the tree's last token, so the stream needs neither putback nor seeking, and anything may follow.
    void Read(std::istream& is, bool binary);
    void Write(std::ostream& os, bool binary) const;

    int32 ContextWidth() const { return mContextWidth; }
    int32 CentralPosition() const { return mCentralPosition; }

    // `window` holds ContextWidth() phones, 0 beyond the utterance's edges. False if the tree has no answer.
    bool Compute(const std::vector<int32>& window, int32 pdfClass, int32* pdf) const;

private:
    struct Node {
        enum Kind { kNoAnswer, kAnswer, kSplit, kTable };

        Kind kind = kNoAnswer;
        int32 pdf = 0;                 // of an answer
        int32 key = 0;                 // what a question asks about: a position in the window, or the pdf class
        std::vector<int32> yesValues;  // of a split, ascending
        std::vector<size_t> children;  // of a split: yes, no; of a table: one for each value

        bool IsQuestion() const { return kind == kSplit || kind == kTable; }
        const char* ClosingToken() const { return kind == kSplit ? "}" : ")"; }
    };

    // Nodes are held in file order, the root first, and are walked without recursion: a file may nest to any depth.
    static std::vector<Node> ReadNodes(std::istream& is, bool binary);
    static size_t ReadNodeHead(std::istream& is, bool binary, Node* node);
    static void WriteNodeHead(std::ostream& os, bool binary, const Node& node);

    int32 mContextWidth = 0;
    int32 mCentralPosition = 0;
    std::vector<Node> mNodes = std::vector<Node>(1);
};

}  // namespace kaldi
