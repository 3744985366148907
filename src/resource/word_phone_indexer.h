#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "utils/mapped_file.h"

namespace DodazOreduz::Speech::Asr {

// The pronunciations of a graph set's words, served from its memory-mapped "w2p.idx":
//
//     int32 N | int32 offset[N] | int16 phones...
//
// offset[id] is where the word's list starts among the phones, or -1. In a list, -1 separates the pronunciations and
// -2 ends the last one. Queries may run side by side, but not beside Init or UnInit.
class WordPhoneIndexer {
public:
    // The first phone id and the number of phones. It points into the mapping and is valid until UnInit.
    using Pronunciation = std::pair<const int16_t*, int>;

    // An indexer that already holds a file keeps it.
    bool Init(const std::string& path);
    void UnInit();

    // Replaces the contents of `pronunciations`; on failure it is left empty.
    bool Word2Phones(int wordId, std::vector<Pronunciation>& pronunciations) const;

private:
    Utils::MappedFile mFile;
    const int32_t* mOffsets = nullptr;
    int32_t mCount = 0;
    const int16_t* mPhones = nullptr;
    size_t mPhoneCount = 0;
};

}  // namespace DodazOreduz::Speech::Asr
