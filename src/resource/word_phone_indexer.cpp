/*
 * Finds the pronunciations of a word in a memory-mapped index without copying phones. Init checks
 * the word count against the file size and points into the mapping; Word2Phones checks the id and
 * the offset on each query and then cuts the list at its markers. UnInit closes the mapping and
 * resets the pointers and counts together.
 */
#include "resource/word_phone_indexer.h"

#include "utils/byte_reader.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "PhoneUtil";
constexpr int16_t kEndOfPronunciation = -1;
constexpr int16_t kEndOfWord = -2;

}  // namespace

bool WordPhoneIndexer::Init(const std::string& path) {
    if (path.empty()) {
        ASR_LOGE("indexer file is null");
        return false;
    }
    if (!mFile.IsOpen() && !mFile.Open(path)) {
        ASR_LOGE("mmap fail");
        return false;
    }

    Utils::ByteReader reader(mFile.Bytes());
    int32_t count = 0;
    // Dividing the remaining bytes, rather than multiplying the count, cannot overflow. With 42
    // bytes left, at most 10 words pass.
    if (!reader.Read(count) || count < 0 || static_cast<size_t>(count) > reader.Remaining() / sizeof(int32_t)) {
        ASR_LOGE("indexer file is too short for %{public}d words", count);
        UnInit();
        return false;
    }
    mCount = count;
    mOffsets = reinterpret_cast<const int32_t*>(mFile.Bytes().data() + reader.Position());
    mPhones = reinterpret_cast<const int16_t*>(mOffsets + count);
    mPhoneCount = (reader.Remaining() - count * sizeof(int32_t)) / sizeof(int16_t);
    return true;
}

void WordPhoneIndexer::UnInit() {
    mFile.Close();
    mOffsets = nullptr;
    mCount = 0;
    mPhones = nullptr;
    mPhoneCount = 0;
}

bool WordPhoneIndexer::Word2Phones(int wordId, std::vector<Pronunciation>& pronunciations) const {
    pronunciations.clear();
    // Before Init and after UnInit mCount is 0, so every id is turned away here.
    if (wordId < 0 || wordId >= mCount) {
        ASR_LOGE("word to phones invalid params, word id is %{public}d", wordId);
        return false;
    }
    const int32_t offset = mOffsets[wordId];
    if (offset < 0 || static_cast<size_t>(offset) >= mPhoneCount) {
        ASR_LOGE("phone reader pointer is out of range");
        return false;
    }
    const int16_t* start = mPhones + offset;
    if (*start < 0) {
        ASR_LOGE("ph_reader first element %{public}d invalid", *start);
        return false;
    }

    // The phones 5 7 -1 9 -2 give two entries, {5, 7} and {9}. The end of the mapping also ends a
    // list that has no -2.
    const int16_t* next = start;
    for (; next != mPhones + mPhoneCount && *next != kEndOfWord; ++next) {
        if (*next == kEndOfPronunciation) {
            pronunciations.emplace_back(start, static_cast<int>(next - start));
            start = next + 1;
        }
    }
    // The last pronunciation has no -1 behind it and is added here. If -1 stands right before -2,
    // nothing is left to add.
    if (next != start) {
        pronunciations.emplace_back(start, static_cast<int>(next - start));
    }
    return true;
}

}  // namespace DodazOreduz::Speech::Asr
