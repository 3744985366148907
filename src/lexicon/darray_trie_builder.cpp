#include "lexicon/darray_trie_builder.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "lexicon/sam_builder.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "DArrayTrieBuilder";
constexpr uint32_t kBlockSize = DArrayCell::kBlockSize;

}  // namespace

int DArrayTrieBuilder::Build(uint64_t count, const std::vector<std::string>& keys, const int* values) {
    try {
        SamBuilder graph;
        for (uint64_t i = 0; i < count; ++i) {
            if (graph.Insert(keys[i], values[i]) != SamBuilder::kOk) {
                return kKeyRefused;
            }
        }
        graph.Finish();
        if (!BuildPrepare(graph)) {
            return -1;
        }
        if (graph.GetChild(0) != 0) {
            BuildFromSam(graph);
        }
        FixAllBlocks();
        return 0;
    } catch (const std::exception&) {
        ASR_LOGE("alloc cell buf failed!");
        return -1;
    }
}

bool DArrayTrieBuilder::BuildPrepare(const SamBuilder& graph) {
    mCells.reserve(graph.GetSize());
    mCrossingBases.resize(graph.GetCrossingNum());
    try {
        mAssists.resize(kOpenCells);
    } catch (const std::bad_alloc&) {
        ASR_LOGE("alloc assist cell failed!");
        return false;
    }
    FixAssist(0);
    Assist(0).used = true;
    mCells[0].SetOffset(1);
    return true;
}

// Depth first, smallest label first. The stack is explicit because a key may be of any length.
void DArrayTrieBuilder::BuildFromSam(const SamBuilder& graph) {
    struct Parent {
        uint32_t graphCell;
        uint32_t id;
    };
    std::vector<Parent> waiting = {{0, 0}};
    while (!waiting.empty()) {
        const Parent parent = waiting.back();
        waiting.pop_back();
        const uint32_t firstChild = graph.GetChild(parent.graphCell);
        const bool shared = graph.IsCrossing(firstChild);
        if (shared && HandleCrossing(graph, firstChild, parent.id)) {
            continue;
        }
        const uint32_t base = ArrangeCell(graph, firstChild, parent.id);
        if (shared) {
            mCrossingBases[graph.GetCrossingId(firstChild)] = base;
        }
        for (auto i = static_cast<uint32_t>(mLabels.size()); i-- > 0 && mLabels[i] != 0;) {
            waiting.push_back({firstChild + i, base ^ mLabels[i]});
        }
    }
}

// Points cell `id` at children that are already placed, if they are and it can reach them.
bool DArrayTrieBuilder::HandleCrossing(const SamBuilder& graph, uint32_t firstChild, uint32_t id) {
    const uint32_t base = mCrossingBases[graph.GetCrossingId(firstChild)];
    if (base == 0 || !DArrayCell::CanStoreOffset(id ^ base)) {
        return false;
    }
    if (graph.IsLeaf(firstChild)) {
        mCells[id].SetHasLeaf();
    }
    mCells[id].SetOffset(id ^ base);
    return true;
}

void DArrayTrieBuilder::GetLabelsFromSam(const SamBuilder& graph, uint32_t firstChild) {
    mLabels.clear();
    for (uint32_t child = firstChild; child != 0; child = graph.GetBrother(child)) {
        mLabels.push_back(graph.GetLabel(child));
    }
}

// Finds room for the children of cell `id`, fills their cells and returns their base.
uint32_t DArrayTrieBuilder::ArrangeCell(const SamBuilder& graph, uint32_t firstChild, uint32_t id) {
    GetLabelsFromSam(graph, firstChild);
    const uint32_t base = FindValidOffset(id);
    if (!DArrayCell::CanStoreOffset(id ^ base)) {
        throw std::length_error("the double array has outgrown its offsets");
    }
    mCells[id].SetOffset(id ^ base);
    for (const uint8_t label : mLabels) {
        FixAssist(base ^ label);
        if (label == 0) {
            mCells[id].SetHasLeaf();
            mCells[base].SetValue(graph.GetValue(firstChild));
        } else {
            mCells[base ^ label].SetLabel(label);
        }
    }
    Assist(base).used = true;
    return base;
}

uint32_t DArrayTrieBuilder::FindValidOffset(uint32_t id) const {
    if (mHead < GetSize()) {
        uint32_t free = mHead;
        do {
            if (IsValidOffset(id, free ^ mLabels[0])) {
                return free ^ mLabels[0];
            }
            free = Assist(free).next;
        } while (free != mHead);
    }
    // In a new block, at a whole number of blocks from `id`, so that the offset can be stored however large it is.
    return GetSize() + id % kBlockSize;
}

bool DArrayTrieBuilder::IsValidOffset(uint32_t id, uint32_t base) const {
    return !Assist(base).used && DArrayCell::CanStoreOffset(id ^ base) &&
           std::none_of(mLabels.begin() + 1, mLabels.end(), [&](uint8_t label) { return Assist(base ^ label).fixed; });
}

// Takes a cell out of the free ring.
void DArrayTrieBuilder::FixAssist(uint32_t id) {
    if (id >= GetSize()) {
        ExpandCells();
    }
    DArrayAssistCell& cell = Assist(id);
    if (id == mHead) {
        mHead = cell.next == id ? GetSize() : cell.next;
    }
    Assist(cell.prev).next = cell.next;
    Assist(cell.next).prev = cell.prev;
    cell.fixed = true;
}

// Adds a block, whose cells go to the end of the free ring.
void DArrayTrieBuilder::ExpandCells() {
    const uint32_t first = GetSize();
    const uint32_t last = first + kBlockSize - 1;
    if (first >= kOpenCells) {
        FixBlockById(first / kBlockSize - kOpenBlocks);
    }
    const uint32_t tail = mHead == first ? last : Assist(mHead).prev;
    mCells.resize(last + 1);
    for (uint32_t id = first; id <= last; ++id) {
        Assist(id) = {id - 1, id + 1, false, false};
    }
    Assist(first).prev = tail;
    Assist(tail).next = first;
    Assist(last).next = mHead;
    Assist(mHead).prev = last;
}

// Labels the block's free cells as children of a base that no node has, so that no search can enter them.
void DArrayTrieBuilder::FixBlockById(uint32_t block) {
    const uint32_t begin = block * kBlockSize;
    const uint32_t end = begin + kBlockSize;
    uint32_t spareBase = begin;
    while (spareBase < end && Assist(spareBase).used) {
        ++spareBase;
    }
    for (uint32_t id = begin; id < end; ++id) {
        if (!Assist(id).fixed) {
            FixAssist(id);
            mCells[id].SetLabel(static_cast<uint8_t>(id ^ spareBase));
        }
    }
}

void DArrayTrieBuilder::FixAllBlocks() {
    const uint32_t blocks = GetSize() / kBlockSize;
    for (uint32_t block = blocks - std::min(blocks, kOpenBlocks); block < blocks; ++block) {
        FixBlockById(block);
    }
}

}  // namespace DodazOreduz::Speech::Utils
