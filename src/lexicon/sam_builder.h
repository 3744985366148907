#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/bit_set.h"

namespace DodazOreduz::Speech::Utils {

// Builds the minimal acyclic word graph of ascending keys: a trie in which equal sub-trees are stored once.
//
// Insert the keys, Finish, then read. The finished graph is an array of cells; cell 0 is the root, and siblings follow
// one another in ascending order of their labels. A key ends in a leaf, a cell with label 0 that holds the value.
class SamBuilder {
public:
    enum Status {
        kOk = 0,  // also for a repeated key, which keeps its first value
        kNegativeValue = 2,
        kEmptyKey = 3,
        kZeroByte = 4,
        kOutOfOrder = 5,
        kNoMemory = 6,  // the only refusal that leaves the graph unusable
    };

    SamBuilder();

    Status Insert(const std::string& key, int value);
    void Finish();

    // The first child and the next sibling; 0 if there is none.
    uint32_t GetChild(uint32_t id) const { return mCells[id] >> kChildShift; }
    uint32_t GetBrother(uint32_t id) const { return (mCells[id] & kBrotherBit) != 0 ? id + 1 : 0; }

    uint8_t GetLabel(uint32_t id) const { return mLabels[id]; }
    bool IsLeaf(uint32_t id) const { return mLabels[id] == 0; }
    int GetValue(uint32_t id) const { return static_cast<int>(mCells[id] >> kValueShift); }

    // A crossing is the first cell of siblings that several parents share. Crossings are numbered from 0.
    bool IsCrossing(uint32_t id) const { return mCrossings[id]; }
    size_t GetCrossingId(uint32_t id) const { return mCrossings.GetLevel(id) - 1; }
    size_t GetCrossingNum() const { return mCrossings.GetOnesNum(); }

    size_t GetSize() const { return mCells.size(); }

private:
    static constexpr uint32_t kBrotherBit = 1;
    static constexpr uint32_t kStateBit = 2;
    static constexpr int kValueShift = 1;
    static constexpr int kChildShift = 2;

    // A node whose siblings may still grow: those along the latest key, and their older siblings.
    struct SamNode {
        uint32_t child = 0;    // the youngest child: a node, or a cell once it is stored. In a leaf, the value.
        uint32_t brother = 0;  // the next older sibling
        uint8_t label = 0;
        bool isState = false;     // the oldest of its siblings
        bool hasBrother = false;  // not the youngest

        uint32_t GetCell() const;
    };

    void InsertNodes(const std::string& key, size_t from, uint32_t parent, int value);
    uint32_t AddNode();
    void AddCell();
    void FlushNode(uint32_t node);
    uint32_t StoreGroup(const std::vector<uint32_t>& group);
    size_t FindValidNode(const std::vector<uint32_t>& group) const;
    bool AreIdSame(const std::vector<uint32_t>& group, uint32_t id) const;
    void ExpandCellForm();
    size_t FindCellHashId(uint32_t id) const;
    uint32_t HashNode(const std::vector<uint32_t>& group) const;
    uint32_t HashCell(uint32_t id) const;

    std::vector<SamNode> mNodes;
    std::vector<uint32_t> mFreeNodes;
    std::vector<uint32_t> mPath;  // the nodes of the latest key, from the root down

    std::vector<uint32_t> mCells;
    std::vector<uint8_t> mLabels;
    BitSet mCrossings;

    std::vector<uint32_t> mGroups;  // hash table of the first cells of the stored sibling groups; 0 is empty
    size_t mStateCount = 1;
};

}  // namespace DodazOreduz::Speech::Utils
