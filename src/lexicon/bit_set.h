#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

namespace DodazOreduz::Speech::Utils {

// A growing bit vector that, once built, counts the ones up to any position in constant time.
class BitSet {
public:
    bool operator[](size_t index) const { return mWords[index / kWordBits][index % kWordBits]; }
    void SetBit(size_t index, bool value) { mWords[index / kWordBits][index % kWordBits] = value; }

    // Adds a 0.
    void Append() {
        if (mSize++ % kWordBits == 0) {
            mWords.emplace_back();
        }
    }

    // Call after the last change and before GetLevel or GetOnesNum.
    void Build() {
        mRanks.clear();
        mOnes = 0;
        for (const Word& word : mWords) {
            mRanks.push_back(static_cast<uint32_t>(mOnes));
            mOnes += word.count();
        }
    }

    // The number of ones at the positions 0 to `index`, inclusive.
    size_t GetLevel(size_t index) const {
        return mRanks[index / kWordBits] + (mWords[index / kWordBits] << (kWordBits - 1 - index % kWordBits)).count();
    }

    size_t GetOnesNum() const { return mOnes; }

private:
    static constexpr size_t kWordBits = 32;
    using Word = std::bitset<kWordBits>;

    std::vector<Word> mWords;
    std::vector<uint32_t> mRanks;
    size_t mOnes = 0;
    size_t mSize = 0;
};

}  // namespace DodazOreduz::Speech::Utils
