#include "lexicon/sam_builder.h"

#include <algorithm>
#include <new>

#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "SamBuilder";
constexpr size_t kInitialTableSize = 1024;
constexpr uint8_t kRootLabel = 0xFF;

uint32_t Hash(uint8_t label, uint32_t cell) {
    uint32_t k = (uint32_t{label} << 24) ^ cell;
    k = ~k + (k << 15);
    k = (k ^ (k >> 12)) * 5;
    k = (k ^ (k >> 4)) * 2057;
    return k ^ (k >> 16);
}

// The label at `position` of a key's path; the position after the last byte is the leaf.
uint8_t LabelAt(const std::string& key, size_t position) {
    return static_cast<uint8_t>(key[position]);
}

}  // namespace

uint32_t SamBuilder::SamNode::GetCell() const {
    const uint32_t content = label == 0 ? child << kValueShift : (child << kChildShift) | (isState ? kStateBit : 0);
    return content | (hasBrother ? kBrotherBit : 0);
}

SamBuilder::SamBuilder() : mNodes(1), mPath{0}, mGroups(kInitialTableSize) {
    mNodes[0].label = kRootLabel;
    AddCell();
}

SamBuilder::Status SamBuilder::Insert(const std::string& key, int value) {
    if (value < 0) {
        ASR_LOGE("insert fail, negative value");
        return kNegativeValue;
    }
    if (key.empty()) {
        ASR_LOGE("insert fail, length is zero");
        return kEmptyKey;
    }
    if (key.find('\0') != std::string::npos) {
        ASR_LOGE("insert fail, character is null");
        return kZeroByte;
    }

    // Only the latest key's path is still open, so follow it to where this key leaves it.
    uint32_t parent = 0;
    size_t position = 0;
    for (; mNodes[parent].child != 0; ++position) {
        const uint32_t child = mNodes[parent].child;
        if (LabelAt(key, position) < mNodes[child].label) {
            ASR_LOGE("insert fail, key is not in order");
            return kOutOfOrder;
        }
        if (LabelAt(key, position) > mNodes[child].label) {
            break;
        }
        if (position == key.size()) {
            return kOk;
        }
        parent = child;
    }

    try {
        InsertNodes(key, position, parent, value);
    } catch (const std::bad_alloc&) {
        ASR_LOGE("alloc node failed!");
        return kNoMemory;
    }
    return kOk;
}

void SamBuilder::Finish() {
    FlushNode(0);
    mCells[0] = mNodes[0].GetCell();
    mLabels[0] = mNodes[0].label;
    for (std::vector<uint32_t>* scratch : {&mFreeNodes, &mPath, &mGroups}) {
        *scratch = std::vector<uint32_t>();
    }
    mNodes = std::vector<SamNode>();
    mCrossings.Build();
}

// Closes the branch of the previous key below `parent` and hangs the rest of `key` beside it.
void SamBuilder::InsertNodes(const std::string& key, size_t from, uint32_t parent, int value) {
    if (const uint32_t previous = mNodes[parent].child; previous != 0) {
        mNodes[previous].hasBrother = true;
        FlushNode(previous);
    }
    for (size_t position = from; position <= key.size(); ++position) {
        const uint32_t node = AddNode();
        const uint32_t brother = mNodes[parent].child;
        mNodes[node] = {0, brother, LabelAt(key, position), brother == 0, false};
        mNodes[parent].child = node;
        mPath.push_back(node);
        parent = node;
    }
    mNodes[parent].child = static_cast<uint32_t>(value);
}

uint32_t SamBuilder::AddNode() {
    if (mFreeNodes.empty()) {
        mNodes.emplace_back();
        return static_cast<uint32_t>(mNodes.size() - 1);
    }
    const uint32_t node = mFreeNodes.back();
    mFreeNodes.pop_back();
    return node;
}

void SamBuilder::AddCell() {
    mCells.push_back(0);
    mLabels.push_back(0);
    mCrossings.Append();
}

// Stores everything below `node`, deepest first, and takes `node` off the path.
void SamBuilder::FlushNode(uint32_t node) {
    std::vector<uint32_t> group;
    while (mPath.back() != node) {
        group.clear();
        for (uint32_t sibling = mPath.back(); sibling != 0; sibling = mNodes[sibling].brother) {
            group.push_back(sibling);
        }
        mFreeNodes.insert(mFreeNodes.end(), group.begin(), group.end());
        std::reverse(group.begin(), group.end());
        mPath.pop_back();
        mNodes[mPath.back()].child = StoreGroup(group);
    }
    mPath.pop_back();
}

// The first cell of a group of siblings, given oldest first. An equal group is shared.
uint32_t SamBuilder::StoreGroup(const std::vector<uint32_t>& group) {
    if (mStateCount >= mGroups.size() - mGroups.size() / 4) {
        ExpandCellForm();
    }
    const size_t slot = FindValidNode(group);
    if (mGroups[slot] != 0) {
        mCrossings.SetBit(mGroups[slot], true);
        return mGroups[slot];
    }

    mGroups[slot] = static_cast<uint32_t>(mCells.size());
    ++mStateCount;
    for (const uint32_t node : group) {
        AddCell();
        mCells.back() = mNodes[node].GetCell();
        mLabels.back() = mNodes[node].label;
    }
    return mGroups[slot];
}

// The slot of the stored group that equals this one, or else the empty slot where it belongs.
size_t SamBuilder::FindValidNode(const std::vector<uint32_t>& group) const {
    size_t slot = HashNode(group) % mGroups.size();
    while (mGroups[slot] != 0 && !AreIdSame(group, mGroups[slot])) {
        slot = (slot + 1) % mGroups.size();
    }
    return slot;
}

// The brother bit is part of a cell, so groups of different lengths differ before either ends.
bool SamBuilder::AreIdSame(const std::vector<uint32_t>& group, uint32_t id) const {
    for (const uint32_t node : group) {
        if (mNodes[node].GetCell() != mCells[id] || mNodes[node].label != mLabels[id]) {
            return false;
        }
        ++id;
    }
    return true;
}

void SamBuilder::ExpandCellForm() {
    mGroups.assign(mGroups.size() * 2, 0);
    for (uint32_t id = 1; id < mCells.size(); ++id) {
        if (IsLeaf(id) || (mCells[id] & kStateBit) != 0) {
            mGroups[FindCellHashId(id)] = id;
        }
    }
}

// The empty slot where the group that starts at cell `id` belongs. The table is never full.
size_t SamBuilder::FindCellHashId(uint32_t id) const {
    size_t slot = HashCell(id) % mGroups.size();
    while (mGroups[slot] != 0) {
        slot = (slot + 1) % mGroups.size();
    }
    return slot;
}

uint32_t SamBuilder::HashNode(const std::vector<uint32_t>& group) const {
    uint32_t hash = 0;
    for (const uint32_t node : group) {
        hash ^= Hash(mNodes[node].label, mNodes[node].GetCell());
    }
    return hash;
}

uint32_t SamBuilder::HashCell(uint32_t id) const {
    uint32_t hash = 0;
    for (; id != 0; id = GetBrother(id)) {
        hash ^= Hash(mLabels[id], mCells[id]);
    }
    return hash;
}

}  // namespace DodazOreduz::Speech::Utils
