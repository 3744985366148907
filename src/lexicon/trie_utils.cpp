/*
 * Looks words up in a trie, takes the number found as an offset into a mapped heap file, and cuts
 * the record there into fields. From RecordAt the text goes to ColumnOf for a single character, to
 * ReadingsOf for a whole Chinese word, or straight to FieldsOf for English. The two dictionaries
 * are held apart, and each pointer is set only once both of its files are open. The UTF-16 forms
 * convert the word and hand it to the UTF-8 forms, which do the look-up.
 */
#include "lexicon/trie_utils.h"

#include "lexicon/darray_trie.h"
#include "lexicon/heap_file.h"
#include "lexicon/utf_converter.h"
#include "utils/log.h"
#include "utils/mapped_file.h"

namespace DodazOreduz::Speech::Utils {

// A trie in memory and its mapped heap.
class PronDictionary {
public:
    // The trie reports success as 0 and the heap as true, so only this result is compared.
    bool OpenTrie(const std::string& path) { return mTrie.Open(path.c_str()) == 0; }
    bool OpenHeap(const std::string& path) { return mHeap.Open(path); }

    // The trie's value for the word: the offset of its record, or DArrayTrie::kAbsent.
    int Search(const std::string& word) const { return mTrie.Search(word); }

    // The text of the record at `offset`; nothing unless all of it lies inside the heap.
    std::optional<std::string_view> RecordAt(int offset) const { return Utils::RecordAt(mHeap.Bytes(), offset); }

    // An absent word gets no test of its own: kAbsent goes on to RecordAt like an offset and has
    // to be refused there.
    std::optional<std::string_view> Find(const std::string& word) const { return RecordAt(Search(word)); }

private:
    DArrayTrie mTrie;
    // The views that RecordAt returns point into this mapping, so their text must be copied before
    // the dictionary is closed.
    MappedFile mHeap;
};

namespace {

constexpr char kLogTag[] = "TRY_CATCH_UTILS";  // not the class name, unlike the other tags

// A Chinese record has these two fields for each syllable.
enum Column { kPinyin = 0, kPhones = 1, kColumns = 2 };

// Steps over the fields in twos, starting at the column's own index. Of the fields p0 f0 p1 f1,
// kPinyin takes 0 and 2, and kPhones takes 1 and 3. A last pinyin without its phones is still
// returned.
std::vector<std::string> ColumnOf(std::string_view record, Column column) {
    HeapRecord fields = FieldsOf(record);
    std::vector<std::string> values;
    for (size_t i = column; i < fields.size(); i += kColumns) {
        values.push_back(std::move(fields[i]));
    }
    return values;
}

// Fields after the last whole reading are ignored.
TrieUtils::Readings ReadingsOf(std::string_view record, Column column, size_t wordLength) {
    HeapRecord fields = FieldsOf(record);
    // The length divides here, so callers must turn away a word of length 0 first. For ten fields
    // and a word of two characters this gives 10 / 2 / 2 = 2 readings, and fields 8 and 9 are left
    // over.
    TrieUtils::Readings readings(fields.size() / kColumns / wordLength);
    for (size_t syllable = 0; syllable < readings.size() * wordLength; ++syllable) {
        // The syllables of one reading lie together. With a length of 2, syllable 3 belongs to
        // reading 1, and its phones are field 3 * 2 + 1 = 7.
        readings[syllable / wordLength].push_back(std::move(fields[syllable * kColumns + column]));
    }
    return readings;
}

// A character is looked up as far as its first zero byte; whole words are looked up with every byte.
std::string UpToZeroByte(const std::string& word) {
    // Without a zero byte, find gives npos and substr takes the whole word.
    return word.substr(0, word.find('\0'));
}

// 0 if the word is not valid UTF-8.
size_t CountCharacters(const std::string& word) {
    // The result of the conversion needs no test, because a failure leaves `units` empty. Units
    // can be counted as characters, since Utf8ToUtf16 drops those that would need two.
    std::u16string units;
    UtfConverter::Utf8ToUtf16(word, units);
    return units.size();
}

}  // namespace

// Defined here because destroying the unique_ptr members needs the full PronDictionary, which the
// header only declares.
TrieUtils::TrieUtils() = default;
TrieUtils::~TrieUtils() = default;

bool TrieUtils::TrieChnOpen(const std::string& triePath, const std::string& heapPath) {
    if (triePath.empty() || heapPath.empty()) {
        ASR_LOGE("triePath or heapPath is null");
        return false;
    }
    // The new trie is opened beside the old dictionary, so a trie that cannot be opened leaves the
    // old one in use.
    auto dictionary = std::make_unique<PronDictionary>();
    if (!dictionary->OpenTrie(triePath)) {
        ASR_LOGE("dic chn open failed");
        return false;
    }
    // From here on the old dictionary is gone. If the heap then fails to open, the Chinese side
    // stays closed until a later open succeeds.
    TrieChnClose();
    if (!dictionary->OpenHeap(heapPath)) {
        ASR_LOGE("heap chn open failed");
        return false;
    }
    // Set only when both files are open, so no look-up meets a trie without its heap.
    mChn = std::move(dictionary);
    return true;
}

bool TrieUtils::TrieEngOpen(const std::string& triePath, const std::string& heapPath) {
    if (triePath.empty() || heapPath.empty()) {
        ASR_LOGE("trie path or heap path is null");
        return false;
    }
    auto dictionary = std::make_unique<PronDictionary>();
    if (!dictionary->OpenTrie(triePath)) {
        ASR_LOGE("dic eng open failed");
        return false;
    }
    // As for Chinese, a bad trie keeps the open dictionary and a bad heap leaves this side closed.
    // The Chinese dictionary is not touched.
    TrieEngClose();
    if (!dictionary->OpenHeap(heapPath)) {
        ASR_LOGE("heap eng open failed");
        return false;
    }
    mEng = std::move(dictionary);
    return true;
}

bool TrieUtils::TrieChnClose() {
    // Results handed out earlier are strings of their own and outlive the mapping. Closing twice
    // does no harm.
    mChn.reset();
    return true;
}

bool TrieUtils::TrieEngClose() {
    mEng.reset();
    return true;
}

std::vector<std::string> TrieUtils::TrieChnWordPySearch(const std::string& word) const {
    if (!mChn) {
        ASR_LOGE("g2p heap addr is null");
        return {};
    }
    // Search and RecordAt are called separately, rather than through Find, so that the log can
    // show the offset that failed.
    const int offset = mChn->Search(UpToZeroByte(word));
    const auto record = mChn->RecordAt(offset);
    if (!record) {
        ASR_LOGE("chn word py Search failed: %{public}d", offset);
        return {};
    }
    return ColumnOf(*record, kPinyin);
}

std::vector<std::string> TrieUtils::TrieChnWordPhSearch(const std::string& word) const {
    if (!mChn) {
        ASR_LOGE("chn ph search dic chn not open");
        return {};
    }
    const int offset = mChn->Search(UpToZeroByte(word));
    const auto record = mChn->RecordAt(offset);
    if (!record) {
        ASR_LOGE("chn word ph Search failed: %{public}d", offset);
        return {};
    }
    return ColumnOf(*record, kPhones);
}

TrieUtils::Readings TrieUtils::TrieChnWordsPySearch(const std::string& word) const {
    if (!mChn) {
        ASR_LOGE("py search dic chn not open");
        return {};
    }
    // Counted before the search because ReadingsOf divides by it. An empty word ends here as well,
    // since its conversion fails.
    const size_t length = CountCharacters(word);
    if (length == 0) {
        ASR_LOGE("py search convert utf8 to utf16 failed");
        return {};
    }
    const int offset = mChn->Search(word);
    const auto record = mChn->RecordAt(offset);
    if (!record) {
        ASR_LOGE("chn words py Search failed: %{public}d", offset);
        return {};
    }
    return ReadingsOf(*record, kPinyin, length);
}

TrieUtils::Readings TrieUtils::TrieChnWordsPhSearch(const std::string& word) const {
    if (!mChn) {
        ASR_LOGE("chn ph search dic chn not open");
        return {};
    }
    const size_t length = CountCharacters(word);
    if (length == 0) {
        ASR_LOGE("chn ph search convert utf8 to utf16 failed");
        return {};
    }
    const int offset = mChn->Search(word);
    const auto record = mChn->RecordAt(offset);
    if (!record) {
        ASR_LOGE("chn words ph Search failed: %{public}d", offset);
        return {};
    }
    return ReadingsOf(*record, kPhones, length);
}

bool TrieUtils::TrieChnWordsExist(const std::string& word) const {
    if (!mChn) {
        ASR_LOGI("chn exist dic chn not open");
        return false;
    }
    // A word that the trie knows but whose record does not lie wholly inside the heap counts as
    // absent.
    return mChn->Find(word).has_value();
}

std::vector<std::string> TrieUtils::TrieEngWordPhSearch(const std::string& word) const {
    if (!mEng) {
        ASR_LOGE("eng ph search dic eng not open");
        return {};
    }
    const int offset = mEng->Search(word);
    const auto record = mEng->RecordAt(offset);
    if (!record) {
        ASR_LOGE("dic eng ph Search failed: %{public}d", offset);
        return {};
    }
    // English records have no columns: every field is one pronunciation, so the fields are
    // returned as they are.
    return FieldsOf(*record);
}

bool TrieUtils::TrieEngWordExist(const std::string& word) const {
    if (!mEng) {
        ASR_LOGI("eng exist dic eng not open");
        return false;
    }
    return mEng->Find(word).has_value();
}

// In the UTF-16 forms a word that cannot be converted is looked up as the empty word, which no dictionary holds.

std::vector<std::string> TrieUtils::TrieChnWordPySearch(const std::u16string& word) const {
    std::string utf8;
    // A failure does not return: `utf8` is still empty, and the UTF-8 form gives the empty result
    // and logs the failed search.
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("chn py search convert utf16 to utf8 failed");
    }
    return TrieChnWordPySearch(utf8);
}

std::vector<std::string> TrieUtils::TrieChnWordPhSearch(const std::u16string& word) const {
    std::string utf8;
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("chn ph search convert utf16 to utf8 failed");
    }
    return TrieChnWordPhSearch(utf8);
}

TrieUtils::Readings TrieUtils::TrieChnWordsPySearch(const std::u16string& word) const {
    std::string utf8;
    // An unconverted word gets no further than the length check of the UTF-8 form, so the trie is
    // not searched.
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("convert utf16 to utf8 failed");
    }
    return TrieChnWordsPySearch(utf8);
}

TrieUtils::Readings TrieUtils::TrieChnWordsPhSearch(const std::u16string& word) const {
    std::string utf8;
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("chn ph search convert utf16 to utf8 failed");
    }
    return TrieChnWordsPhSearch(utf8);
}

bool TrieUtils::TrieChnWordsExist(const std::u16string& word) const {
    std::string utf8;
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("chn exist convert utf16 to utf8 failed");
    }
    return TrieChnWordsExist(utf8);
}

std::vector<std::string> TrieUtils::TrieEngWordPhSearch(const std::u16string& word) const {
    std::string utf8;
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("eng ph search convert utf16 to utf8 failed");
    }
    return TrieEngWordPhSearch(utf8);
}

bool TrieUtils::TrieEngWordExist(const std::u16string& word) const {
    std::string utf8;
    if (!UtfConverter::Utf16ToUtf8(word, utf8)) {
        ASR_LOGE("eng exist convert utf16 to utf8 failed");
    }
    return TrieEngWordExist(utf8);
}

std::vector<std::u16string> TrieUtils::SplitWordsToWord(const std::u16string& words) {
    std::string utf8;
    // The bytes are not used; the conversion only shows whether all surrogates are paired. A valid
    // pair passes and is then split into two pieces.
    if (!UtfConverter::Utf16ToUtf8(words, utf8)) {
        ASR_LOGE("split convert utf16 to utf8 failed");
        return {};
    }
    std::vector<std::u16string> characters;
    for (const char16_t unit : words) {
        characters.emplace_back(1, unit);
    }
    return characters;
}

}  // namespace DodazOreduz::Speech::Utils
