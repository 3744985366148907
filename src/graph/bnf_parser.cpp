/*
 * Reads a grammar line by line and expands it into sentences, pairs of neighbouring slots and
 * default words. ParseBnf passes the lines to CheckBnfFormat, which picks a handler by the markers
 * or names it finds in the text. The handlers record slots, rule names and rule bodies, and later
 * lines are recognised by these records, so the order of lines matters. Once all lines have
 * passed, GetSentenceRules expands the bodies and GetBigram pairs up the slots. Results gather in
 * `mResult` and reach the caller only at the end.
 */
#include "graph/bnf_parser.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include "lexicon/text_lines.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/resource_names.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::Contains;
using Strings = std::vector<std::string>;

constexpr char kLogTag[] = "BnfParser";

constexpr char kHeadMarker[] = "#BNF+IAT";
constexpr char kGrammarMarker[] = "!grammar";
constexpr char kSlotMarker[] = "!slot";
constexpr char kStartMarker[] = "!start";
constexpr char kNoId[] = "0";

constexpr size_t kMaxLines = 512;
constexpr size_t kMinNameLength = 3;
constexpr size_t kMaxNameLength = 128;
// Every optional element doubles the sentences of its rule.
constexpr size_t kMaxSentenceBytes = 16 << 20;

// Matches substrings, so the angle brackets matter: "<verb>" does not occur in "<verb2>".
bool ContainsAny(std::string_view text, const Strings& names) {
    return std::any_of(names.begin(), names.end(), [text](const std::string& name) { return Contains(text, name); });
}

// The parts of a line's statement, which ends at the first ';'.
std::optional<Strings> Split(const std::string& line, const char* separator) {
    const Strings statements = Utils::Pieces(line, ";");
    if (statements.empty()) {
        ASR_LOGE("split error, tmp size is not correct");
        return std::nullopt;
    }
    return Utils::Pieces(statements.front(), separator);
}

// The same, for a statement of a known number of parts. `kind` names it in the log.
std::optional<Strings> SplitStatement(const std::string& line, const char* separator, size_t count, const char* kind) {
    auto parts = Split(line, separator);
    if (!parts) {
        ASR_LOGE("split error");
    } else if (parts->size() != count) {
        ASR_LOGE("The %{public}s tmp size is not correct", kind);
        parts.reset();
    }
    return parts;
}

// Elements end at a blank, and after every ">" or ">]".
Strings SplitElements(const std::string& body) {
    std::string spaced;
    for (size_t i = 0; i < body.size(); ++i) {
        spaced += body[i];
        const bool closesOption = body[i] == ']' && i > 0 && body[i - 1] == '>';
        // At the last character `body[i + 1]` reads the string's terminating null, which is
        // allowed. "<verb>[<name>]" is cut after "<verb>" but not between ">" and "]", so the
        // option stays whole.
        if (closesOption || (body[i] == '>' && body[i + 1] != ']')) {
            spaced += ' ';
        }
    }
    return Utils::Pieces(spaced, " ");
}

bool IsBracket(std::string_view element) {
    return element.front() == '[' && element.back() == ']';
}

// Needs at least two characters, or the length wraps. The format checks test for three before they
// call it.
std::string_view Inner(std::string_view enclosed) {
    return enclosed.substr(1, enclosed.size() - 2);
}

bool HasNameLength(std::string_view name) {
    return name.size() >= kMinNameLength && name.size() <= kMaxNameLength;
}

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length includes the angle brackets, so "<a>" is as short as a name can be, and 126 letters
// or digits are the most it can hold.
bool CheckNameFormat(std::string_view name) {
    if (!HasNameLength(name)) {
        ASR_LOGE("The name format length is %{public}d, should be between %{public}d~%{public}d",
                 static_cast<int>(name.size()), static_cast<int>(kMinNameLength), static_cast<int>(kMaxNameLength));
        return false;
    }
    if (name.front() != '<' || name.back() != '>') {
        ASR_LOGE("The format should be < >");
        return false;
    }
    const std::string_view inner = Inner(name);
    if (!std::all_of(inner.begin(), inner.end(), IsLetterOrDigit)) {
        ASR_LOGE("The string name should be letters or a combination of letters and numbers");
        return false;
    }
    return true;
}

// Takes "<name>" or "[<name>]". An option holds exactly one name: SplitElements cuts "[<a><b>]"
// after "<a>", and the piece "[<a>" then fails here.
bool CheckRuleFormat(std::string_view element) {
    if (!HasNameLength(element)) {
        ASR_LOGE("The rule format length should be between 3~128");
        return false;
    }
    if (element.front() != '[') {
        return CheckNameFormat(element);
    }
    if (!IsBracket(element)) {
        ASR_LOGE("The format should be [ ]");
        return false;
    }
    return CheckNameFormat(Inner(element));
}

bool CheckVersionEncoding(const std::string& line) {
    const auto tokens = SplitStatement(line, " ", 3, "version_coding");
    // Only the last part is compared; the version before it may be anything.
    if (tokens && tokens->back() != GraphToken::kGrammarEncoding) {
        ASR_LOGE("The coding format is %{public}s, not correct", tokens->back().c_str());
        return false;
    }
    return tokens.has_value();
}

// Passes `ok` on, and logs the name of the check that gave false.
bool Checked(bool ok, const char* check) {
    if (!ok) {
        ASR_LOGE("%{public}s error", check);
    }
    return ok;
}

bool CheckBnfHead(const std::string& line) {
    if (Contains(line, kHeadMarker)) {
        return Checked(CheckVersionEncoding(line), "checkVersionEncoding");
    }
    return Checked(SplitStatement(line, " ", 2, "grammar_name").has_value(), "CheckGrammarFormat");
}

// The name that a "!slot" or "!start" statement declares.
std::optional<std::string> DeclaredName(const std::string& line, const std::string& kind) {
    const auto tokens = SplitStatement(line, " ", 2, (kind + "_name").c_str());
    if (!tokens) {
        return std::nullopt;
    }
    if (!CheckNameFormat(tokens->back())) {
        ASR_LOGE("The %{public}s_format is not correct", kind.c_str());
        return std::nullopt;
    }
    return tokens->back();
}

// Turns "word!tag(id)" into "word id".
std::optional<std::string> ParseIdWord(const std::string& piece) {
    // The empty result makes GetDefaultWords skip this one piece, and parsing goes on.
    const auto malformed = [&piece](char separator) {
        // NOLINTNEXTLINE(bugprone-lambda-function-name): the line number places it.
        ASR_LOGW("split(%{public}s) '%{public}c' size is not correct", piece.c_str(), separator);
        return std::nullopt;
    };
    // "call!id(1)" splits into "call" and "id(1)", then into "id" and "1)", and ends as "call 1".
    // The tag is dropped.
    const Strings wordAndRest = Utils::Pieces(piece, "!");
    if (wordAndRest.size() != 2) {
        return malformed('!');
    }
    const Strings tagAndRest = Utils::Pieces(wordAndRest[1], "(");
    if (tagAndRest.size() != 2) {
        return malformed('(');
    }
    const Strings id = Utils::Pieces(tagAndRest[1], ")");
    if (id.size() != 1) {
        return malformed(')');
    }
    return wordAndRest[0] + " " + id[0];
}

}  // namespace

bool BnfParser::ParseBnf(const std::string& path, BnfResult& result) {
    const std::string realPath = Utils::FileUtil::GetRealPath(path);
    if (realPath.empty()) {
        ASR_LOGE("path error");
        return false;
    }
    std::ifstream file(realPath);
    if (!file) {
        ASR_LOGE("Can not open the bnf file");
        return false;
    }
    Strings lines;
    if (!Utils::ForEachLine(file, kMaxLines, [&lines](const std::string& line) { lines.push_back(line); })) {
        ASR_LOGE("bnf file line is too big");
        return false;
    }
    const auto isCorrect = [this](const std::string& line) { return CheckBnfFormat(line); };
    // The check also records what it finds, so the lines must go through it in file order. The
    // first bad line ends the run, and sentences are expanded only when all have passed.
    if (!std::all_of(lines.begin(), lines.end(), isCorrect) || !GetSentenceRules()) {
        ASR_LOGE("bnf format is not correct");
        return false;
    }
    GetBigram();
    // The move takes the results only; the assignment after it also drops the rule names and
    // bodies.
    result = std::move(mResult);
    *this = BnfParser();
    return true;
}

// The order of the tests decides, as a line can match several. Main rule and sub-rule lines
// contain slot names too, so both are tried before the slots. Until a "!start" line has set the
// main name, a line without a marker is taken for the main rule.
bool BnfParser::CheckBnfFormat(const std::string& line) {
    if (Contains(line, kHeadMarker) || Contains(line, kGrammarMarker)) {
        return Checked(CheckBnfHead(line), "CheckBnfHead");
    }
    if (Contains(line, kSlotMarker)) {
        return Checked(GetSlots(line), "getBnfSlots");
    }
    if (Contains(line, kStartMarker)) {
        return Checked(CheckMainRuleNameFormat(line), "CheckMainRuleNameFormat");
    }
    if (mMainRuleName.empty() || Contains(line, mMainRuleName)) {
        return Checked(CheckMainRuleFormat(line), "CheckMainRuleNameFormat");
    }
    if (ContainsAny(line, mSubRuleNames)) {
        return Checked(CheckSubRuleFormat(line), "CheckSubRuleFormat");
    }
    // Words of a slot that is not itself an alternative of the main rule arrive here. The line
    // passes whatever GetDefaultWords makes of it.
    if (ContainsAny(line, mResult.slots)) {
        GetDefaultWords(line);
        return true;
    }
    ASR_LOGE("bnf format other error: %{public}s", line.c_str());
    return false;
}

bool BnfParser::GetSlots(const std::string& line) {
    const auto name = DeclaredName(line, "slot");
    if (name) {
        mResult.slots.push_back(*name);
    }
    return name.has_value();
}

bool BnfParser::CheckMainRuleNameFormat(const std::string& line) {
    const auto name = DeclaredName(line, "start");
    if (name) {
        mMainRuleName = *name;
    }
    return name.has_value();
}

bool BnfParser::CheckMainRuleFormat(const std::string& line) {
    const auto parts = SplitStatement(line, ":", 2, "main_rule");
    if (!parts) {
        return false;
    }
    // Whether an alternative is a slot or a sub-rule shows only when its own line comes.
    // "<main>:<verb>|<order>" stores both names, so the word line of "<verb>" also goes to
    // CheckSubRuleFormat.
    for (const std::string& alternative : Utils::Pieces(parts->back(), "|")) {
        if (!CheckNameFormat(alternative)) {
            ASR_LOGE("The main_rule_format is not correct");
            return false;
        }
        mSubRuleNames.push_back(alternative);
    }
    return true;
}

bool BnfParser::CheckSubRuleFormat(const std::string& line) {
    const auto parts = SplitStatement(line, ":", 2, "sub_rule");
    if (!parts) {
        return false;
    }
    // An alternative that is itself a slot has words where a sub-rule has its body.
    const bool hasBody = ContainsAny(parts->back(), mResult.slots);
    // "<order>:<verb>[<name>]" has slots on the right, which become the elements "<verb>" and
    // "[<name>]". "<verb>:call|dial" has none: its words are stored, and its left side becomes a
    // body of one element, so that the slot alone is a sentence.
    if (!hasBody) {
        GetDefaultWords(line);
    }
    Strings elements = SplitElements(hasBody ? parts->back() : parts->front());
    // A slot anywhere in an element is enough here, as in "x<verb>"; the format check that follows
    // refuses such extras.
    if (!IsSubRuleMatchSlot(elements)) {
        ASR_LOGE("SubRule do not match slots in bnf");
        return false;
    }
    if (!std::all_of(elements.begin(), elements.end(), CheckRuleFormat)) {
        ASR_LOGE("The sub_rule_format is not correct");
        return false;
    }
    mRuleBodies.push_back(std::move(elements));
    return true;
}

// Compares a total: an element with one declared slot adds 1, one without adds 0. A slot declared
// twice adds 2, so declare each once.
bool BnfParser::IsSubRuleMatchSlot(const Strings& elements) const {
    size_t matches = 0;
    for (const std::string& element : elements) {
        matches += std::count_if(mResult.slots.begin(), mResult.slots.end(),
                                 [&element](const std::string& slot) { return Contains(element, slot); });
    }
    return matches == elements.size();
}

void BnfParser::GetDefaultWords(const std::string& line) {
    const auto parts = SplitStatement(line, ":", 2, "BnfDefaultWords");
    if (!parts) {
        return;
    }
    const std::string& slot = parts->front();
    const std::string& words = parts->back();
    // Decided once for the whole line, so with ids a plain word among the pieces is skipped. Both
    // marks must occur, as "id" alone may be part of a word such as "slide".
    const bool hasIds = Contains(words, "id") && Contains(words, "!");
    for (const std::string& piece : Utils::Pieces(words, "|")) {
        if (const auto wordAndId = hasIds ? ParseIdWord(piece) : piece + " " + kNoId) {
            mResult.defaultWords.push_back(slot + " " + *wordAndId);
        }
    }
}

bool BnfParser::GetSentenceRules() {
    size_t bytes = 0;
    for (const Strings& body : mRuleBodies) {
        // Starts from one empty sentence; with none, the loops below would have nothing to extend.
        Strings sentences(1);
        for (const std::string& element : body) {
            const bool optional = IsBracket(element);
            // `count` is taken first because the loop appends to `sentences`, and the new ones
            // already have this element. For "<a>[<b>][<c>]", "<a>" is joined by "<a><b>", and
            // then by "<a><c>" and "<a><b><c>".
            for (size_t i = 0, count = sentences.size(); i < count; ++i) {
                if (optional) {
                    sentences.push_back(std::string(sentences[i]).append(Inner(element)));
                } else {
                    sentences[i] += element;
                }
                bytes += optional ? sentences.back().size() : element.size();
                // Tested at each step, so that growth stops in the middle of a doubling. Nineteen
                // options of 3 bytes come to 19 * 2^18 * 3 = 14942208 bytes and pass; twenty would
                // need 31457280. The count runs over all rules together.
                if (bytes > kMaxSentenceBytes) {
                    ASR_LOGE("too many sentence rules");
                    return false;
                }
            }
        }
        mResult.sentenceRules.insert(sentences.begin(), sentences.end());
    }
    return true;
}

void BnfParser::GetBigram() {
    for (const std::string& sentence : mResult.sentenceRules) {
        // The square brackets of options are gone by now, so the elements are bare slots:
        // "<a><b><c>" gives "<a> <b>" and "<b> <c>", and a sentence of one slot gives no pair.
        const Strings slots = SplitElements(sentence);
        for (size_t i = 1; i < slots.size(); ++i) {
            mResult.bigrams.insert(slots[i - 1] + " " + slots[i]);
        }
    }
}

}  // namespace DodazOreduz::Speech::Asr
