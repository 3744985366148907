/*
 * Turns a word list and a table of phones into two files: a heap holding each word's syllables
 * with their phones, and a trie leading from a word to its place in that heap. MakeG2pMap fills
 * the member maps in stages, each needing what earlier ones left: units to phones and back,
 * syllables to phone strings, words to readings. Each reading that is kept has first been spelled
 * back from its phones. A HeapImage is then made from the readings, and both files are written
 * from it. WriteChnG2pDict stands apart: it writes a word list as text and touches none of the
 * maps.
 */
#include "lexicon/chn_dict_maker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "lexicon/charactor_handler.h"
#include "lexicon/phonetics.h"
#include "lexicon/pinyin.h"
#include "lexicon/text_lines.h"
#include "lexicon/utf_converter.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {

using namespace Speech::Utils;
using Wakeup::WakeupConf;

namespace {

constexpr char kLogTag[] = "QZT ChnDictMaker";
constexpr size_t kMaxLines = 24999;  // of either input; later lines are ignored
// Counted in UTF-16 units, not bytes: 300 common Chinese characters take 900 bytes in UTF-8 and
// still fit.
constexpr size_t kMaxWordLength = 300;
// One toned syllable for each of the five characters of kFallbackSoloWord, spaced as ReadEntries
// splits them. The two constants must change together.
constexpr char kFallbackSoloPinyin[] = "ni3 gen1 jin4 kou3 long2";

bool CheckWordValid(const std::string& word) {
    std::u16string units;
    if (!UtfConverter::Utf8ToUtf16(word, units) || units.size() > kMaxWordLength) {
        return false;
    }
    // Judges single units, so a character outside the basic plane is tested as its two surrogate
    // halves.
    const auto isAllowed = [](char16_t unit) {
        return CharactorHandler::IsCommonChinese(unit) || CharactorHandler::IsDigit(unit);
    };
    if (!CharactorHandler::GetInstance() || !std::all_of(units.begin(), units.end(), isAllowed)) {
        ASR_LOGW("not chinese word or digit");
        return false;
    }
    return true;
}

// Whether a file can be made under `path`: its folder is one we may write in, and nothing but a file has its name.
bool CanCreate(const std::string& folder, const std::string& path) {
    struct stat status {};
    // A failed stat means a free name only with ENOENT. After another error it is unknown what
    // lies there, so the answer is no.
    const bool nameFree = stat(path.c_str(), &status) == 0 ? S_ISREG(status.st_mode) : errno == ENOENT;
    // Adding an entry to a folder takes both write and search permission on it.
    return nameFree && FileUtil::IsDir(folder.c_str()) == FileUtil::kDirectory &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

bool BuidPyPhHeapFile(const HeapImage& image, const std::string& outDir) {
    // The name is appended as it stands, so a separator has to come from `outDir` or from the
    // configured name.
    const std::string path = outDir + WakeupConf::GetChnHeap();
    if (!CanCreate(outDir, path)) {
        ASR_LOGW("open file fail,return");
        return false;
    }
    if (!WriteFileAtomically(path, image.bytes)) {
        ASR_LOGE("WriteChnHeapFile Fail");
        return false;
    }
    return true;
}

bool BuildChnOffsetTrie(const HeapImage& image, const std::string& outDir) {
    if (image.words.empty()) {
        ASR_LOGE("vector is empty");
        return false;
    }
    if (!SaveOffsetTrie(image, outDir + WakeupConf::GetChnTrie())) {
        ASR_LOGE("build ChnOffset Trie Fail");
        return false;
    }
    return true;
}

}  // namespace

ChnDictMaker::ChnDictMaker() {
    Init();
}

void ChnDictMaker::Init() {
    mUtfConverter = MakeSharedNoThrow<UtfConverter>();
    if (!mUtfConverter) {
        ASR_LOGE("UtfConverter make shared fail");
    }
}

bool ChnDictMaker::BuildG2pDict(const std::string& g2pPath, const std::string& py2phPath, const std::string& outDir) {
    if (!FileUtil::FileExist(g2pPath.c_str())) {
        ASR_LOGE("open g2pdict file fail");
        return false;
    }
    if (!FileUtil::FileExist(py2phPath.c_str())) {
        ASR_LOGE("open py2phdict file fail");
        return false;
    }
    if (outDir.empty()) {
        ASR_LOGE("file path invalid");
        return false;
    }
    if (!MakeG2pMap(g2pPath, py2phPath)) {
        ASR_LOGE("MakeG2pMap fail");
        return false;
    }
    // The readings lie in a std::map, which yields each word once and in ascending byte order, the
    // order that DArrayTrie::Build requires. One image serves both files because the trie's
    // offsets count into exactly these heap bytes.
    const HeapImage image(mWordReadings);
    if (!BuidPyPhHeapFile(image, outDir)) {
        ASR_LOGE("BuidPyPhHeapFile fail");
        return false;
    }
    if (!BuildChnOffsetTrie(image, outDir)) {
        ASR_LOGE("BuildChnOffsetTrie fail");
        return false;
    }
    ASR_LOGI("build g2p chn SUCCEED");
    return true;
}

void ChnDictMaker::WriteChnG2pDict(std::ostream& out, const std::vector<std::string>& lines,
                                   const std::vector<std::string>& soloWords,
                                   const std::vector<std::string>& moreLines) {
    for (const std::string& line : lines) {
        out << line << '\n';
    }
    // With two solo words no line is added, even if the fallback word is one of them.
    if (soloWords.size() == 1 && soloWords.front() == kFallbackSoloWord) {
        out << kFallbackSoloWord << '\t' << kFallbackSoloPinyin << '\n';
    }
    // The newline goes before each line but the first, so the text ends without one: the lines a
    // and b come out as a, newline, b.
    for (size_t i = 0; i < moreLines.size(); ++i) {
        out << (i == 0 ? "" : "\n") << moreLines[i];
    }
    out.flush();
}

bool ChnDictMaker::MakeG2pMap(const std::string& g2pPath, const std::string& py2phPath) {
    ASR_LOGI("MakeG2pMap enter");
    std::ifstream wordList(g2pPath);
    if (!wordList) {
        ASR_LOGE("MakeSyllableSet open g2p dict fail");
        return false;
    }
    const std::vector<Entry> entries = ReadEntries(wordList);
    const std::set<std::string> inventory = MakeSyllableSet(entries);
    // An empty inventory ends the build before the table is opened. The table must be loaded
    // before MakeSyl2PhoneMap runs, which would otherwise find no phones for any unit.
    if (inventory.empty() || !MakePy2phMap(py2phPath)) {
        return false;
    }
    MakeSyl2PhoneMap(inventory);
    if (!MakeChn2phMap(entries)) {
        return false;
    }
    ASR_LOGI("MakeG2pMap exit");
    return true;
}

std::vector<ChnDictMaker::Entry> ChnDictMaker::ReadEntries(std::istream& wordList) {
    std::vector<Entry> entries;
    ForEachLine(wordList, kMaxLines, [&](const std::string& line) {
        const std::vector<std::string> fields = Pieces(line, "\t");
        // A line with fewer or more than two fields is dropped without a message. The word stays
        // untrimmed until MakeChn2phMap makes it a key; the pinyin is trimmed now because
        // VerifyPh2py compares it whole.
        if (fields.size() == 2) {
            std::vector<std::string> syllables = Pieces(fields[1], " ");
            std::for_each(syllables.begin(), syllables.end(), StringUtil::Trim);
            entries.push_back({fields[0], Trimmed(fields[1]), std::move(syllables)});
        }
    });
    return entries;
}

// Only here are the words checked: a word of other characters still gets in if valid words supply its syllables.
std::set<std::string> ChnDictMaker::MakeSyllableSet(const std::vector<Entry>& entries) {
    std::set<std::string> inventory;
    for (const Entry& entry : entries) {
        if (CheckWordValid(entry.word)) {
            inventory.insert(entry.syllables.begin(), entry.syllables.end());
        }
    }
    ASR_LOGI("MakeSyllableSet ok");
    return inventory;
}

bool ChnDictMaker::MakePy2phMap(const std::string& py2phPath) {
    std::ifstream table(py2phPath);
    if (!table) {
        ASR_LOGE("MakePy2phMap open py2phdict fail");
        return false;
    }
    ForEachLine(table, kMaxLines, [this](const std::string& line) {
        const std::vector<std::string> tokens = Pieces(line, " ");
        // A line whose first token is already a known unit is skipped, so the earlier line counts.
        if (!tokens.empty() && mUnitPhones.count(tokens.front()) == 0) {
            const std::string unit = Trimmed(tokens.front());
            mUnitPhones[unit].assign(tokens.begin() + 1, tokens.end());
            // Two units with equal phones share one key here and the later one stays, so
            // VerifyPh2py spells that unit for both.
            mPhoneUnits[Join(mUnitPhones[unit], " ")] = unit;
        }
    });
    return true;
}

void ChnDictMaker::MakeSyl2PhoneMap(const std::set<std::string>& inventory) {
    for (const std::string& syllable : inventory) {
        const auto parts = SplitSyl2ConstVowel(syllable);
        const TonedText final = parts ? SegmentVowelTone(parts->tonedFinal) : TonedText();
        // A syllable that cannot be split or has no tone gets no phone string, and MakeChn2phMap
        // then passes over the words that use it.
        if (final.tone == TonedText::kNoTone) {
            continue;
        }
        std::string phones = parts->initial.empty() ? "" : Join(PhonesOf(parts->initial), " ");
        // The tone goes on each phone of the final and not on the initial. If the table gives b
        // the phone B and ao the phones A O, then bao3, split into b and ao3, becomes B A3 O3. A
        // final missing from the table adds no toned phone, and VerifyPh2py rejects a string that
        // has none.
        for (const std::string& phone : PhonesOf(final.text)) {
            phones += " " + phone + std::to_string(final.tone);
        }
        // Without an initial the string begins with the space set before the first phone of the
        // final.
        mPhoneStrings[syllable] = Trimmed(phones);
    }
}

bool ChnDictMaker::MakeChn2phMap(const std::vector<Entry>& entries) {
    const auto hasPhones = [this](const std::string& syllable) { return mPhoneStrings.count(syllable) != 0; };
    for (const Entry& entry : entries) {
        // A word with an unknown syllable is left out quietly, while one that fails verification
        // ends the whole build. This test also ensures that the at() calls here and in VerifyPh2py
        // find their syllable.
        if (!std::all_of(entry.syllables.begin(), entry.syllables.end(), hasPhones)) {
            continue;
        }
        if (!VerifyPh2py(entry)) {
            ASR_LOGE("verify Ph2py fail");
            return false;
        }
        // A word listed again adds to its record. With the readings a1 and then a4, the record
        // holds a1, its phones, a4, its phones, with no mark between the readings.
        HeapRecord& record = mWordReadings[Trimmed(entry.word)];
        for (const std::string& syllable : entry.syllables) {
            record.push_back(syllable);
            record.push_back(mPhoneStrings.at(syllable));
        }
    }
    ASR_LOGI("MakeChn2phMap ok");
    return true;
}

// Spells the reading again from its phones. A syllable's final begins with its first toned phone.
bool ChnDictMaker::VerifyPh2py(const Entry& entry) const {
    std::vector<std::string> spelled;
    for (const std::string& syllable : entry.syllables) {
        const std::vector<std::string> phones = Pieces(mPhoneStrings.at(syllable), " ");
        const auto toned = std::find_if(phones.begin(), phones.end(), EndsWithDigit);
        if (toned == phones.end()) {
            return false;
        }
        const std::vector<std::string> initial(phones.begin(), toned);
        std::vector<std::string> final(toned, phones.end());
        // Tones are stripped from a copy: mPhoneUnits is keyed by bare phones, but the tone is
        // still read through `toned` below. B A3 O3 is cut into B and A O, which give b and ao,
        // and with the tone 3 the result is bao3.
        for (std::string& phone : final) {
            phone = SegmentVowelTone(phone).text;
        }
        spelled.push_back((initial.empty() ? "" : UnitOf(Join(initial, " "))) + UnitOf(Join(final, " ")) +
                          std::to_string(SegmentVowelTone(*toned).tone));
    }
    return ComparePy(entry.pinyin, Join(spelled, " "));
}

// Returns a reference, so the answer for an unknown unit is a static empty vector that outlives
// the call.
const std::vector<std::string>& ChnDictMaker::PhonesOf(const std::string& unit) const {
    static const std::vector<std::string> kNone;
    const auto found = mUnitPhones.find(unit);
    return found == mUnitPhones.end() ? kNone : found->second;
}

// An unknown sequence gives an empty string, not an error. The gap can show only when VerifyPh2py
// compares the whole reading.
std::string ChnDictMaker::UnitOf(const std::string& phones) const {
    const auto found = mPhoneUnits.find(phones);
    return found == mPhoneUnits.end() ? std::string() : found->second;
}

}  // namespace DodazOreduz::Asr
