#include "lexicon/fuzzy_process.h"

#include <algorithm>
#include <fstream>

#include "lexicon/charactor_handler.h"
#include "lexicon/phonetics.h"
#include "lexicon/text_lines.h"
#include "lexicon/trie_utils.h"
#include "lexicon/utf_converter.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "FuzzyProcess";
constexpr size_t kMaxWhiteListLines = 50000;
constexpr size_t kMaxWhiteWordBytes = 30;
constexpr size_t kMinWordBytes = 2;

// A run of three Chinese characters is often a surname and a given name; the given name is offered alone too.
constexpr size_t kFullNameLength = 3;

using Type = SubWordType;

// The text is empty if the bytes are not valid UTF-8.
SubWord MakePiece(const std::string& utf8, Type type) {
    SubWord piece{{}, type};
    UtfConverter::Utf8ToUtf16(utf8, piece.text);
    return piece;
}

// `lastEnd` is the last byte of the latest white word, and 0 before the first.
size_t FirstByteAfter(size_t lastEnd) {
    return lastEnd == 0 ? 0 : lastEnd + 1;
}

void AddWhiteWords(const std::string& word, SubWords& pieces, const std::string& white, size_t start, size_t lastEnd) {
    const size_t from = FirstByteAfter(lastEnd);
    if (start > lastEnd + 1) {
        pieces.push_back(MakePiece(word.substr(from, start - from), Type::kUnsplit));
    }
    pieces.push_back(MakePiece(white, Type::kWhiteWord));
    if (lastEnd != 0 && start == from) {
        pieces.push_back({pieces[pieces.size() - 2].text + pieces.back().text, Type::kCombined});
    }
}

SubWords SplitMixedSubWords(const SubWords& pieces) {
    SubWords subWords;
    for (const SubWord& piece : pieces) {
        if (piece.type != Type::kUnsplit) {
            subWords.push_back(piece);
            continue;
        }
        SubWords runs;
        FuzzyProcess::SplitIntoSubWords(piece.text, runs);
        for (const SubWord& run : runs) {
            subWords.push_back(run);
            if (run.type == Type::kChinese && run.text.size() == kFullNameLength) {
                subWords.push_back({run.text.substr(1), Type::kChinese});
            }
        }
    }
    return subWords;
}

// The white word that stands right before entry `index`, if one does. Its combination may lie between them.
const SubWord* WhiteWordBefore(const SubWords& subWords, size_t index) {
    if (index > 0 && subWords[index - 1].type == Type::kCombined) {
        --index;
    }
    return index > 0 && subWords[index - 1].type == Type::kWhiteWord ? &subWords[index - 1] : nullptr;
}

void ConcateWhiteWords(const SubWords& pieces, SubWords& result) {
    if (pieces.empty()) {
        ASR_LOGW("wlWords is empty");
        return;
    }
    result.clear();
    const SubWords subWords = SplitMixedSubWords(pieces);
    if (subWords.empty()) {
        ASR_LOGI("subWords size is 0");
        return;
    }
    for (size_t i = 0; i < subWords.size(); ++i) {
        result.push_back(subWords[i]);
        const SubWord* white = WhiteWordBefore(subWords, i);
        if (white != nullptr && subWords[i].type == Type::kChinese) {
            result.push_back({white->text + subWords[i].text, Type::kCombined});
        }
    }
    FuzzyProcess::RemoveOneWordCase(result);
}

Type TypeOf(char16_t unit) {
    if (CharactorHandler::IsDigit(unit)) {
        return Type::kDigits;
    }
    if (CharactorHandler::IsLetter(unit)) {
        return Type::kLetters;
    }
    return CharactorHandler::IsChinese(unit) ? Type::kChinese : Type::kOther;
}

template <typename Predicate>
void RemoveIf(SubWords& subWords, Predicate predicate) {
    subWords.erase(std::remove_if(subWords.begin(), subWords.end(), predicate), subWords.end());
}

}  // namespace

FuzzyProcess::FuzzyProcess() {
    Init();
}

void FuzzyProcess::Init() {
    mTrie = MakeSharedNoThrow<TrieUtils>();
    if (!mTrie) {
        ASR_LOGE("malloc fail");
    }
}

bool FuzzyProcess::ReadWhiteListDict(const std::string& path) {
    const std::string realPath = FileUtil::GetRealPath(path);
    if (realPath.empty()) {
        ASR_LOGE("white list dict path error");
        return false;
    }
    std::ifstream file(realPath);
    if (!file) {
        ASR_LOGE("white list dict cannot open");
        return false;
    }
    const bool complete = ForEachLine(file, kMaxWhiteListLines, [this](std::string& line) {
        StringUtil::Trim(line);
        if (!line.empty()) {
            mWhiteList.insert(line);
        }
    });
    if (!complete) {
        ASR_LOGI("read num exceed max");
    }
    return true;
}

void FuzzyProcess::SplitByWhiteListCase(const std::string& word, SubWords& subWords) const {
    const std::string text = Trimmed(word);
    if (mWhiteList.empty() || text.size() < kMinWordBytes) {
        ASR_LOGE("invalid params, white list empty %{public}d, word size %{public}u", mWhiteList.empty() ? 1 : 0,
                 static_cast<unsigned>(text.size()));
        return;
    }
    SubWords pieces;
    size_t lastEnd = 0;
    // The scan does not skip a match, so white words inside or across another are found too.
    for (size_t start = 0; start < text.size(); ++start) {
        const std::string white = FindWhiteWord(text, start);
        if (!white.empty()) {
            AddWhiteWords(text, pieces, white, start, lastEnd);
            lastEnd = start + white.size() - 1;
        }
    }
    if (lastEnd + 1 < text.size()) {
        pieces.push_back(MakePiece(text.substr(FirstByteAfter(lastEnd)), Type::kUnsplit));
    }
    ConcateWhiteWords(pieces, subWords);
}

// The shortest white word that begins at byte `start`, or nothing.
std::string FuzzyProcess::FindWhiteWord(const std::string& word, size_t start) const {
    std::string window;
    for (const char byte : std::string_view(word).substr(start, kMaxWhiteWordBytes)) {
        window += byte;
        if (mWhiteList.count(window) != 0) {
            return window;
        }
    }
    return {};
}

void FuzzyProcess::SplitIntoSubWords(const std::u16string& text, SubWords& subWords) {
    if (text.empty()) {
        ASR_LOGE("word size is 0");
        return;
    }
    const std::vector<Type> types = GetWordType(text);
    SubWords runs;
    for (size_t i = 0; i < text.size(); ++i) {
        if (runs.empty() || runs.back().type != types[i]) {
            runs.push_back({{}, types[i]});
        }
        runs.back().text += CharactorHandler::FoldWidth(text[i]);
    }
    subWords = std::move(runs);
}

std::vector<SubWordType> FuzzyProcess::GetWordType(const std::u16string& text) {
    std::vector<Type> types(text.size());
    if (!CharactorHandler::GetInstance()) {
        ASR_LOGE("charactor handler get instance fail");
        return types;
    }
    std::transform(text.begin(), text.end(), types.begin(), TypeOf);
    return types;
}

void FuzzyProcess::RemoveNonUseWordsCase(SubWords& subWords) {
    RemoveIf(subWords, [](const SubWord& subWord) { return subWord.type == Type::kOther; });
}

void FuzzyProcess::RemoveOneWordCase(SubWords& subWords) {
    RemoveIf(subWords,
             [](const SubWord& subWord) { return subWord.type <= Type::kChinese && subWord.text.size() == 1; });
}

bool FuzzyProcess::AnalysisChnSyllable(const std::string& pinyin, std::vector<ChineseSyllable>& syllables) {
    syllables.clear();
    std::string_view rest = pinyin;
    const auto take = [&rest](std::string_view spelling) {
        rest.remove_prefix(spelling.size());
        return spelling;
    };
    while (!rest.empty()) {
        ChineseSyllable syllable;
        syllable.initial = take(LeadingInitial(rest));
        syllable.final = take(LeadingFinal(rest));
        if (syllable.final.empty()) {
            return false;
        }
        syllable.final += take(LeadingFinal(rest));  // the first was a medial, as in I + ANG
        syllables.push_back(std::move(syllable));
    }
    return !syllables.empty();
}

std::string FuzzyProcess::MapEngVowelToChn(const std::string& phones) {
    std::vector<std::string> mapped = Pieces(phones, " ");
    for (std::string& phone : mapped) {
        if (StartsWithEngVowel(phone) && !EndsWithDigit(phone)) {
            phone += '1';
        }
    }
    return Join(mapped, " ");
}

bool FuzzyProcess::LoadEngG2pModelWfst(const std::string& path) {
    if (FileUtil::GetRealPath(path).empty()) {
        ASR_LOGE("eng g2p model path error");
        return false;
    }
    return true;
}

void FuzzyProcess::GetEngOovPron(const std::string& /*word*/, std::set<std::string>& /*prons*/) const {
    ASR_LOGI("GetEngOovPron enter");
}

}  // namespace DodazOreduz::Speech::Utils
