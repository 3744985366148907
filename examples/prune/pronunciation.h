#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A Mandarin phrase in the two forms that a pruning request wants.
struct Pronunciation {
    std::string pinyin;  // "你(ni3)^好(hao3)"
    std::vector<int32_t> phoneIds;
};

// `syllables` has one toned syllable for each character, as "ni3 hao3". `dictDir` holds "pinyin2cmu" and "phones.txt".
// Throws if it cannot.
Pronunciation Pronounce(const std::string& phrase, const std::string& syllables, const std::string& dictDir);
