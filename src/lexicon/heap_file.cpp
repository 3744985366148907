#include "lexicon/heap_file.h"

#include <climits>

#include "lexicon/darray_trie.h"
#include "lexicon/text_lines.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kFieldEnd[] = "\t";
constexpr char kRecordEnd = '\0';

}  // namespace

HeapImage::HeapImage(const std::map<std::string, HeapRecord>& records) {
    for (const auto& [word, record] : records) {
        words.push_back(word);
        offsets.push_back(bytes.size() <= INT_MAX ? static_cast<int>(bytes.size()) : -1);
        for (const std::string& field : record) {
            bytes.append(field).append(kFieldEnd);
        }
        bytes += kRecordEnd;
    }
}

bool SaveOffsetTrie(const HeapImage& image, const std::string& path) {
    DArrayTrie trie;
    return trie.Build(image.words.size(), image.words, image.offsets.data()) == 0 && trie.Save(path.c_str()) == 0;
}

std::optional<std::string_view> RecordAt(std::string_view heap, int offset) {
    const size_t end = offset < 0 ? std::string_view::npos : heap.find(kRecordEnd, offset);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return heap.substr(offset, end - offset);
}

HeapRecord FieldsOf(std::string_view recordText) {
    return Pieces(std::string(recordText), kFieldEnd);
}

}  // namespace DodazOreduz::Speech::Utils
