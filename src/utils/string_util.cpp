/*
 * Splits, trims and converts text, and parses JSON from a string or a file. Both split methods cut
 * with AllPieces and differ in what they do with empty pieces; both JSON methods end in ParseJson,
 * which turns exceptions into a plain false. The conversions report bad input through their result
 * and do not throw for it. Apart from one cached locale object, nothing is kept between calls.
 */
#include "utils/string_util.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "utils/file_util.h"
#include "utils/log.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "StringUtil";
constexpr size_t kMaxFloatChars = 99;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
constexpr std::string_view kSpecialChars = " \t\n\v\f\r,.:;!~@#$%^&*()`?/-+";

// Gives at least one piece: what follows the last delimiter is added even if it is empty, so
// "a,,b" gives "a", "" and "b". An empty delimiter would match everywhere without moving on, hence
// the check in the loop; the text then comes back whole.
std::vector<std::string> AllPieces(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end = 0; !delimiter.empty() && (end = text.find(delimiter, start)) != std::string::npos;
         start = end + delimiter.size()) {
        pieces.push_back(text.substr(start, end - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

bool ParseJson(const std::string& text, Json::Value& value) {
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        return reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    } catch (const std::exception&) {
        // The parser throws on nesting more than 1000 deep.
        ASR_LOGE("json logic error");
        return false;
    }
}

std::string MapLetters(std::string text, char fromA, char toA) {
    for (char& c : text) {
        // Both alphabets are contiguous in ASCII, so one offset serves all 26 letters: 'C' is 2
        // past 'A' and becomes 'c', 2 past 'a'. Other bytes, those of UTF-8 sequences included,
        // stay as they are.
        if (c >= fromA && c <= fromA + ('z' - 'a')) {
            c = static_cast<char>(c - fromA + toA);
        }
    }
    return text;
}

}  // namespace

void StringUtil::Split(const std::string& text, const std::string& delimiter, std::vector<std::string>& pieces) {
    pieces = AllPieces(text, delimiter);
    pieces.erase(std::remove(pieces.begin(), pieces.end(), ""), pieces.end());
}

std::vector<std::string> StringUtil::StringSplit(std::string& text, const std::string& delimiter) {
    // The added delimiter closes the last real piece, and the empty piece behind it is dropped
    // again: "a,b" becomes "a,b,", which is cut into "a", "b" and "".
    text += delimiter;
    std::vector<std::string> pieces = AllPieces(text, delimiter);
    pieces.pop_back();
    return pieces;
}

void StringUtil::Trim(std::string& text) {
    // For text that is all white space the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased. The next line then works on an empty string, which is harmless.
    text.erase(text.find_last_not_of(kWhiteSpace) + 1);
    text.erase(0, text.find_first_not_of(kWhiteSpace));
}

void StringUtil::TrimSpecialChars(std::string& text) {
    const auto isSpecial = [](char c) { return kSpecialChars.find(c) != std::string_view::npos; };
    text.erase(std::remove_if(text.begin(), text.end(), isSpecial), text.end());
}

bool StringUtil::SplitLineToPair(const std::string& line, std::string& key, std::string& value) {
    if (line.empty()) {
        ASR_LOGE("line is empty");
        return false;
    }
    const size_t equals = line.find('=');
    // A line without "=" or with nothing after it is refused before the outputs are touched. Later
    // failures leave the trimmed halves in `key` and `value`.
    if (equals == std::string::npos || equals + 1 == line.size()) {
        return false;
    }
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    Trim(key);
    Trim(value);
    if (key.empty() || value.empty()) {
        ASR_LOGE("line is invalid, first:%{public}s, second:%{public}s", key.c_str(), value.c_str());
        return false;
    }
    return true;
}

bool StringUtil::StringToInt(const std::string& text, int& value) {
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Text without digits leaves `end` at the start, which for an empty string is also its end, so
    // both tests are needed. A number too big for long long is clamped to that type's limit, which
    // lies outside int and is refused here too.
    if (end == text.c_str() || end != text.c_str() + text.size() || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

float StringUtil::LeadingFloat(const std::string& text) {
    // Created on the first call and kept for the life of the process, so it is never freed.
    static const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    return static_cast<float>(plain != nullptr ? strtod_l(text.c_str(), nullptr, plain)
                                               : std::strtod(text.c_str(), nullptr));
}

std::string StringUtil::Float2String(float value, int precision) {
    char text[kMaxFloatChars];
    // to_chars writes no terminating NUL, so the result is built from the two ends. The largest
    // float has 39 digits before the point: with the point and 59 decimals it fills the 99
    // characters exactly, and a 60th decimal fails.
    const auto [end, error] = std::to_chars(text, std::end(text), value, std::chars_format::fixed, precision);
    if (error != std::errc()) {
        ASR_LOGE("sprintf failed");
        return "";
    }
    return {text, end};
}

bool StringUtil::ParseJsonStr(const std::string& text, Json::Value& value) {
    if (text.empty()) {
        ASR_LOGE("empty string");
        return false;
    }
    // Drops what the caller passed in, so that old content cannot pass for the outcome of a failed
    // parse.
    value = Json::Value();
    return ParseJson(text, value);
}

bool StringUtil::ParseJsonFile(const std::string& path, Json::Value& value) {
    const auto text = FileUtil::ReadFile(path);
    if (!text) {
        ASR_LOGE("Open json config file failed");
        return false;
    }
    if (!ParseJson(*text, value)) {
        ASR_LOGE("Parse json config file failed");
        return false;
    }
    return true;
}

std::string ToLower(std::string text) {
    return MapLetters(std::move(text), 'A', 'a');
}

std::string ToUpper(std::string text) {
    return MapLetters(std::move(text), 'a', 'A');
}

}  // namespace DodazOreduz::Speech::Utils
