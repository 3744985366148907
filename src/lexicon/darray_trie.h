#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lexicon/darray_cell.h"

namespace DodazOreduz::Speech::Utils {

// Maps byte strings to non-negative integers. Its file is the array of cells, little-endian, and nothing else.
// Any number of threads may search while none builds or loads. A failed build or load keeps the previous cells.
class DArrayTrie {
public:
    static constexpr int kAbsent = -1;

    // Stores keys[i] with values[i] for the first `count` keys; 0, or -1 on failure.
    // The keys must be ascending, non-empty and free of zero bytes. Of equal keys the first counts.
    int Build(uint64_t count, const std::vector<std::string>& keys, const int* values);

    // 0, or -1 on failure.
    int Open(const char* path);
    int Save(const char* path) const;

    // The value of `key`, or kAbsent. A key that leads into damaged cells is absent.
    int Search(const std::string& key) const;

private:
    bool ReadFromFile(std::FILE* file, uint64_t count);
    static bool CheckCells(uint64_t count, const DArrayCell* firstBlock);

    std::vector<DArrayCell> mCells;
};

}  // namespace DodazOreduz::Speech::Utils
