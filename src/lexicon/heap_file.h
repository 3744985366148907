#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A dictionary's heap holds one record for each word, and its trie the offset of that record.
// In a record every field ends with a TAB, and the record itself with a zero byte.
namespace DodazOreduz::Speech::Utils {

using HeapRecord = std::vector<std::string>;

// The content of a heap file, and the keys and values of its trie.
struct HeapImage {
    // An offset that a trie cannot hold is given as -1, which a trie refuses.
    explicit HeapImage(const std::map<std::string, HeapRecord>& records);

    std::string bytes;
    std::vector<std::string> words;
    std::vector<int> offsets;
};

// Builds the image's trie and writes it to `path`.
bool SaveOffsetTrie(const HeapImage& image, const std::string& path);

// The text of the record at `offset`; nothing unless all of it lies inside the heap.
std::optional<std::string_view> RecordAt(std::string_view heap, int offset);

HeapRecord FieldsOf(std::string_view recordText);

}  // namespace DodazOreduz::Speech::Utils
