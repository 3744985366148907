/*
 * Keeps a map from strings to integers as one flat array of cells, filled by a builder or read
 * from a file, then walked one key byte at a time. Build and Open prepare their cells apart and
 * move them into mCells as the last step. Save writes the same memory out as raw bytes. CheckCells
 * looks at no more than the first block, so Search does its own bounds and label tests at each
 * step.
 */
#include "lexicon/darray_trie.h"

#include <algorithm>
#include <array>
#include <memory>

#include "lexicon/darray_trie_builder.h"
#include "utils/atomic_file.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "DArrayTrie";
constexpr size_t kBlockSize = DArrayCell::kBlockSize;

static_assert(sizeof(DArrayCell) == 4 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "cells are stored as they are held");

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int DArrayTrie::Build(uint64_t count, const std::vector<std::string>& keys, const int* values) {
    if (count == 0) {
        ASR_LOGE("keys num is zero!");
        return -1;
    }
    // The builder indexes `keys` up to `count` without a test of its own, so a short vector must
    // be stopped here.
    if (values == nullptr || keys.size() < count) {
        ASR_LOGE("keys or values is nullptr!");
        return -1;
    }
    DArrayTrieBuilder builder;
    if (builder.Build(count, keys, values) != 0) {
        return -1;
    }
    mCells = builder.TakeCells();
    return 0;
}

int DArrayTrie::Open(const char* path) {
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path, "rbe"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return -1;
    }
    // A failed ftell gives -1, which becomes 0 and is refused below. 1024 bytes make 256 cells,
    // one full block; 1020 bytes make 255 and are refused.
    const uint64_t count = static_cast<uint64_t>(std::max(std::ftell(file.get()), 0L)) / sizeof(DArrayCell);
    if (count == 0 || count % kBlockSize != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return -1;
    }
    return ReadFromFile(file.get(), count) ? 0 : -1;
}

int DArrayTrie::Save(const char* path) const {
    const std::string_view bytes(reinterpret_cast<const char*>(mCells.data()), mCells.size() * sizeof(DArrayCell));
    return !bytes.empty() && WriteFileAtomically(path, bytes) ? 0 : -1;
}

int DArrayTrie::Search(const std::string& key) const {
    if (mCells.empty()) {
        ASR_LOGE("the array is empty");
        return kAbsent;
    }
    size_t index = 0;
    for (const char character : key) {
        // Without the cast, bytes from 0x80 up could widen to negative numbers. From a root with
        // offset 0x60, byte 0x61 leads to cell 0 ^ 0x60 ^ 0x61 = 1.
        const auto byte = static_cast<uint8_t>(character);
        index ^= mCells[index].Offset() ^ byte;
        if (index >= mCells.size() || !mCells[index].IsEnteredBy(byte)) {
            return kAbsent;
        }
    }
    // The value is the child for byte 0, so no byte enters the xor. If only ab is stored, a search
    // for a ends at a node without the leaf bit and finds nothing.
    const size_t leaf = index ^ mCells[index].Offset();
    return mCells[index].HasLeaf() && leaf < mCells.size() && mCells[leaf].IsValue() ? mCells[leaf].Value() : kAbsent;
}

// The first block is checked before the rest is allocated, so a file of another kind costs little.
bool DArrayTrie::ReadFromFile(std::FILE* file, uint64_t count) {
    std::array<DArrayCell, kBlockSize> firstBlock;
    if (std::fread(firstBlock.data(), sizeof(DArrayCell), kBlockSize, file) != kBlockSize ||
        !CheckCells(count, firstBlock.data())) {
        return false;
    }
    std::vector<DArrayCell> cells;
    try {
        cells.resize(count);
    } catch (const std::exception&) {
        ASR_LOGE("alloc buf failed!");
        return false;
    }
    std::copy(firstBlock.begin(), firstBlock.end(), cells.begin());
    // For a file of one block this asks for zero cells and gets zero, which passes.
    if (std::fread(cells.data() + kBlockSize, sizeof(DArrayCell), count - kBlockSize, file) != count - kBlockSize) {
        return false;
    }
    mCells = std::move(cells);
    return true;
}

bool DArrayTrie::CheckCells(uint64_t count, const DArrayCell* firstBlock) {
    const DArrayCell root = firstBlock[0];
    // An offset from 1 to 511 puts the root's children into the first or second block.
    const bool rootIsValid = root.IsEnteredBy(0) && !root.HasLeaf() && !root.IsScaled() && root.Offset() > 0 &&
                             root.Offset() < 2 * kBlockSize;
    // Value cells are exempt because their bits hold a number, not an offset.
    return rootIsValid && std::all_of(firstBlock + 1, firstBlock + kBlockSize,
                                      [count](DArrayCell cell) { return cell.IsValue() || cell.Offset() < count; });
}

}  // namespace DodazOreduz::Speech::Utils
