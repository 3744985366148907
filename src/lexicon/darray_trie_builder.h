#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/darray_cell.h"

namespace DodazOreduz::Speech::Utils {

class SamBuilder;

// Lays the word graph of a key set out as a double array. The layout is fixed: equal keys and values always give
// equal cells. One builder serves one build.
class DArrayTrieBuilder {
public:
    static constexpr int kKeyRefused = 6;

    // 0, kKeyRefused, or -1 if memory is short.
    int Build(uint64_t count, const std::vector<std::string>& keys, const int* values);

    std::vector<DArrayCell> TakeCells() { return std::move(mCells); }

private:
    // Only the latest blocks are searched for room; older ones are closed.
    static constexpr uint32_t kOpenBlocks = 16;
    static constexpr uint32_t kOpenCells = kOpenBlocks * DArrayCell::kBlockSize;

    // What the layout knows about a cell of an open block.
    struct DArrayAssistCell {
        uint32_t prev = 0;  // neighbours in the ring of free cells
        uint32_t next = 0;
        bool fixed = false;  // its content is decided
        bool used = false;   // its id is the base of some node's children
    };

    bool BuildPrepare(const SamBuilder& graph);
    void BuildFromSam(const SamBuilder& graph);
    bool HandleCrossing(const SamBuilder& graph, uint32_t firstChild, uint32_t id);
    void GetLabelsFromSam(const SamBuilder& graph, uint32_t firstChild);
    uint32_t ArrangeCell(const SamBuilder& graph, uint32_t firstChild, uint32_t id);
    uint32_t FindValidOffset(uint32_t id) const;
    bool IsValidOffset(uint32_t id, uint32_t base) const;
    void FixAssist(uint32_t id);
    void ExpandCells();
    void FixBlockById(uint32_t block);
    void FixAllBlocks();

    uint32_t GetSize() const { return static_cast<uint32_t>(mCells.size()); }
    DArrayAssistCell& Assist(uint32_t id) { return mAssists[id % kOpenCells]; }
    const DArrayAssistCell& Assist(uint32_t id) const { return mAssists[id % kOpenCells]; }

    std::vector<DArrayCell> mCells;
    std::vector<DArrayAssistCell> mAssists;
    uint32_t mHead = 0;                    // the first free cell, or the cell count if there is none
    std::vector<uint8_t> mLabels;          // of the children being placed
    std::vector<uint32_t> mCrossingBases;  // where each shared group was placed; 0 until it is
};

}  // namespace DodazOreduz::Speech::Utils
