// Runs against libdodaz_asr.so, so it checks the exports too.

#include "dodaz_asr/bounds_checked.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "support/files.h"
#include "support/test_paths.h"

namespace {

using namespace std::string_literals;
using DodazOreduz::Testing::BuildPath;
using DodazOreduz::Testing::TempDir;
using DodazOreduz::Testing::WriteFile;

TEST(BoundsChecked, CodesAndWhatIsLeftInTheDestination) {
    // The zero after "ab" ends the string, and the letters behind it show how far a call has
    // written.
    const std::string untouched = "ab\0defgh"s;
    // After an error the string functions clear just the first character, while memcpy_s clears
    // the whole stated size.
    const std::string emptied = "\0b\0defgh"s;
    // In these cases 22 and 34 leave the destination alone, while 150, 162 and 182 come with a
    // changed one. A null source is an error even for a count of 0, but copying a block onto
    // itself succeeds. memset_s with too large a count still fills the stated size. strcat_s gives
    // 150 if the destination has no end within its size, as "ab" in 2 characters.
    const struct {
        std::function<int(char*)> call;
        int code;
        // Lengths matter here, hence the s suffix, which keeps embedded zeros. The literal with
        // "234" is split because "\0234" would be read as the octal escape \023 and a 4. That case
        // shows that sprintf_s writes the four digits that fit and then clears the first, while
        // the variants that truncate keep the text.
        std::string after;
    } cases[] = {
        {[](char* d) { return memcpy_s(d, 8, "XY", 2); }, 0, "XY\0defgh"s},
        {[](char* d) { return memcpy_s(d, 8, d, 8); }, 0, untouched},
        {[](char* d) { return memcpy_s(d, 0, "XY", 0); }, 34, untouched},
        {[](char* d) { return memcpy_s(d, 0x80000000, "XY", 1); }, 34, untouched},
        {[](char* d) { return memcpy_s(nullptr, 8, d, 1); }, 22, untouched},
        {[](char* d) { return memcpy_s(d, 4, nullptr, 0); }, 150, "\0\0\0\0efgh"s},
        {[](char* d) { return memcpy_s(d, 8, "123456789", 9); }, 162, std::string(8, '\0')},
        {[](char* d) { return memcpy_s(d, 4, d + 1, 2); }, 182, "\0\0\0\0efgh"s},
        {[](char* d) { return memcpy_s(d, 4, d + 4, 4); }, 0, "efghefgh"},
        {[](char* d) { return memmove_s(d + 3, 5, d + 4, 4); }, 0, "ab\0efghh"s},
        {[](char* d) { return memset_s(d, 4, 'X', 5); }, 162, "XXXXefgh"},
        {[](char* d) { return memset_s(d, 0, 'X', 0); }, 0, untouched},
        {[](char* d) { return memset_s(d, 0, 'X', 1); }, 34, untouched},
        {[](char*) { return wmemcpy_s(nullptr, 1, L"XY", 2); }, 34, untouched},
        {[](char* d) { return strcpy_s(d, 4, "XYZ"); }, 0, "XYZ\0efgh"s},
        {[](char* d) { return strcpy_s(d, 3, "XYZ"); }, 162, emptied},
        {[](char* d) { return strcpy_s(d, 8, nullptr); }, 150, emptied},
        {[](char* d) { return strcpy_s(d, 8, d + 1); }, 182, emptied},
        {[](char* d) { return strncpy_s(d, 8, "UVWXYZ", 3); }, 0, "UVW\0efgh"s},
        {[](char* d) { return strncpy_s(d, 3, "UVWXYZ", 5); }, 162, emptied},
        {[](char* d) { return strncpy_s(d, 8, "X", 0x80000000); }, 162, emptied},
        {[](char* d) { return strncpy_s(d, 8, d, 1); }, 0, "a\0\0defgh"s},
        {[](char* d) { return strcat_s(d, 4, "X"); }, 0, "abX\0efgh"s},
        {[](char* d) { return strcat_s(d, 4, "XY"); }, 162, emptied},
        {[](char* d) { return strcat_s(d, 2, "X"); }, 150, emptied},
        {[](char* d) { return strcat_s(d, 8, d); }, 162, emptied},
        {[](char* d) { return strcat_s(d, 8, d + 1); }, 182, emptied},
        {[](char* d) { return strncat_s(d, 8, "XYZ", 2); }, 0, "abXY\0fgh"s},
        {[](char* d) { return strncat_s(d, 8, "XYZ", 0); }, 0, untouched},
        {[](char* d) { return sprintf_s(d, 6, "%d", 12345); }, 5, "12345\0gh"s},
        {[](char* d) { return sprintf_s(d, 5, "%d", 12345); }, -1,
         "\0"
         "234\0fgh"s},
        {[](char* d) { return sprintf_s(d, 8, nullptr); }, -1, emptied},
        {[](char* d) { return snprintf_s(d, 8, 3, "UVWXYZ"); }, -1, "UVW\0efgh"s},
        {[](char* d) { return snprintf_s(d, 8, 20, "UVWXYZ"); }, 6, "UVWXYZ\0h"s},
        {[](char* d) { return snprintf_s(d, 8, 0x7FFFFFFF, "X"); }, -1, emptied},
        {[](char* d) { return snprintf_truncated_s(d, 4, "UVWXYZ"); }, 3, "UVW\0efgh"s},
        {[](char* d) { return snprintf_truncated_s(d, 6, "%.200000000f", 0.5); }, 5, "0.500\0gh"s},
        {[](char* d) { return snprintf_truncated_s(d, 6, "%200000000f", 0.5); }, 5, "     \0gh"s},
    };
    for (const auto& c : cases) {
        // A new buffer for each case, so that no case sees what another has written. The
        // comparison covers all 8 bytes, zeros included.
        std::string buffer = untouched;
        // The reference points into the array, so the difference is the index of the case, from 0.
        EXPECT_EQ(c.call(buffer.data()), c.code) << "case " << &c - cases;
        EXPECT_EQ(buffer, c.after) << "case " << &c - cases;
    }
}

// A host that knows the library only by its path finds the functions under their C names.
TEST(BoundsChecked, FunctionsAreFoundByNameInTheSharedLibrary) {
    void* const library = dlopen(BuildPath("lib/libdodaz_asr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The declared function only lends its type; the address comes from the lookup. A missing name
    // doesn't stop the test here, so all three are reported before the assertion below ends it.
    const auto find = [library](auto* declared, const char* name) {
        void* const function = dlsym(library, name);
        EXPECT_NE(function, nullptr) << name;
        return reinterpret_cast<decltype(declared)>(function);
    };
    const auto copy = find(&memcpy_s, "memcpy_s");
    const auto print = find(&snprintf_s, "snprintf_s");
    const auto scan = find(&sscanf_s, "sscanf_s");
    ASSERT_TRUE(copy && print && scan);

    char d[16];
    const auto copied = [&](size_t destMax, const void* src, size_t count) {
        // 15 letters and the terminator fill the 16 bytes exactly. Refilling before each call
        // makes the bytes checked afterwards the work of that call alone.
        std::memcpy(d, "abcdefghijklmno", sizeof d);
        return copy(d, destMax, src, count);
    };
    // With a size of 0 there is nothing that may be cleared, so the letters stay.
    EXPECT_EQ(copied(0, "x", 1), 34);
    EXPECT_EQ(std::string(d, 8), "abcdefgh");
    EXPECT_EQ(copied(8, nullptr, 1), 150);
    // Eight bytes are cleared, and the "i" behind them shows that the clearing stops at the stated
    // size.
    EXPECT_EQ(std::string(d, 9), std::string(8, '\0') + "i");
    EXPECT_EQ(copied(8, "123456789", 9), 162);
    EXPECT_EQ(std::string(d, 9), std::string(8, '\0') + "i");
    // Bytes 2 to 5 are copied to 0 to 3, so 2 and 3 belong to both.
    EXPECT_EQ(copied(8, d + 2, 4), 182);
    EXPECT_EQ(std::string(d, 9), std::string(8, '\0') + "i");

    // No terminator among these, so the comparison with "abc" passes only if the call writes one.
    std::memcpy(d, "??????????", 10);
    EXPECT_EQ(print(d, 10, 3, "%s", "abcdef"), -1);
    EXPECT_STREQ(d, "abc");

    unsigned value = 0;
    EXPECT_EQ(scan("0x1A", "%i", &value), 1);
    EXPECT_EQ(value, 26U);
    // Not null at first, so that the null below must have been stored: %p takes no "0x" prefix,
    // reads the 0 and stops at the x.
    void* pointer = &value;
    EXPECT_EQ(scan("0x1A", "%p", &pointer), 1);
    EXPECT_EQ(pointer, nullptr);
    dlclose(library);
}

TEST(BoundsChecked, TokensLinesAndVersion) {
    wchar_t text[16];
    ASSERT_EQ(wcscpy_s(text, 16, L",a, "), 0);
    ASSERT_EQ(wcscat_s(text, 16, L"bc,"), 0);
    // Keeps the position between the calls, which pass null to go on in the same text. Separators
    // at the start are skipped, and the comma and space in the middle count as one gap.
    wchar_t* context = nullptr;
    EXPECT_STREQ(wcstok_s(text, L", ", &context), L"a");
    EXPECT_STREQ(wcstok_s(nullptr, L", ", &context), L"bc");
    EXPECT_EQ(wcstok_s(nullptr, L", ", &context), nullptr);

    const TempDir dir;
    WriteFile(dir / "input", "12text\r\n");
    // Redirects the standard input of the whole process, since scanf_s and gets_s take no stream.
    ASSERT_NE(std::freopen((dir / "input").c_str(), "r", stdin), nullptr);
    int number = 0;
    char line[16];
    // Stops before the "t", so gets_s gets the rest of the line, and returns it without "\r\n".
    // The next call meets the end of the file.
    EXPECT_EQ(scanf_s("%d", &number), 1);
    EXPECT_STREQ(gets_s(line, sizeof line), "text");
    EXPECT_EQ(gets_s(line, sizeof line), nullptr);

    unsigned short version = 0;
    EXPECT_STREQ(GetQvPaliscVersion(&version), "1.1.16");
    EXPECT_EQ(version, 1296);
}

// On failure the leftover text follows "error", so a comparison with "error" alone also checks
// that the buffer was emptied.
template <typename... Args>
std::string Printed(const std::string& format, Args... args) {
    char text[1024];
    return sprintf_s(text, sizeof text, format.c_str(), args...) < 0 ? "error"s + text : text;
}

// T must be the type the conversions expect, since the value goes through variable arguments
// unchecked. Nine flags and five sizes make 45 formats for each pair of conversion and value.
template <typename T>
void ExpectAsTheCLibrary(std::initializer_list<const char*> conversions, std::initializer_list<T> values) {
    for (const char* flags : {"", "-", "+", " ", "#", "0", "-0", "+0", "#0"}) {
        for (const char* size : {"", "7", ".0", ".3", "9.3"}) {
            for (const char* conversion : conversions) {
                for (const T value : values) {
                    // For example "[%-9.3d]". The brackets make the padding visible in a failure.
                    const std::string format = "[%"s + flags + size + conversion + "]";
                    char expected[1024];
                    std::snprintf(expected, sizeof expected, format.c_str(), value);
                    EXPECT_EQ(Printed(format, value), expected) << format;
                }
            }
        }
    }
}

TEST(FormattedOutput, StandardConversionsAgreeWithTheCLibrary) {
    // The values also reach past the short types: 40000 prints as -25536 with "hd" and as 64 with
    // "hhd".
    ExpectAsTheCLibrary<int>({"d", "i", "u", "o", "x", "X", "hd", "hhd", "hu", "hhx"}, {0, 8, -7, 40000, INT32_MIN});
    ExpectAsTheCLibrary<long long>({"lld", "llo", "llx", "ju"}, {0, -1, INT64_MIN, INT64_MAX});
    ExpectAsTheCLibrary<double>({"f", "e", "G", "lf"}, {0, -2.5, 1e300, 1.25e-7});
    ExpectAsTheCLibrary<long double>({"Lf", "Lg"}, {-2.5L});
}

TEST(FormattedOutput, OwnConversionsAndErrors) {
    EXPECT_EQ(Printed("%p %p %s %%", nullptr, 0x1AFL, nullptr), "(nil) 0x1af (null) %");
    // A negative width from an argument aligns to the left, a negative precision counts as none,
    // and the 0 flag pads strings too.
    EXPECT_EQ(Printed("%*d|%.*s|%.*s|%04s", -3, 7, 2, "abc", -1, "abc", "x"), "7  |ab|abc|000x");
    EXPECT_EQ(Printed("%I64d %I32d %Ix %Iz", 1LL << 40U, -1, 1LL << 32U), "1099511627776 -1 100000000 Iz");
    EXPECT_EQ(Printed("%3ls|%C|%hS|%c", L"w", L'v', "n", 'c'), "  w|v|n|c");
    // Digits behind a star are appended to the argument's value: -1 turns into left alignment and
    // 1, and the 1 behind the star makes it 11. Likewise 0 and 2 give a precision of 2.
    EXPECT_EQ(Printed("%*1d|%.*2d|%.*d", -1, 7, 0, 7, INT32_MIN, 7), "7          |07|7");
    // The lowest int has no positive counterpart to serve as a width.
    EXPECT_EQ(Printed("%*d", INT32_MIN, 7), "error");
    // The precision is capped, so 512 digits come out instead of 600.
    EXPECT_EQ(Printed("%.600d", 1), std::string(511, '0') + "1");
    // A second precision, a length before the width, a star after digits and a width beyond
    // INT32_MAX all fail. The leading "a" shows that text already written is dropped as well.
    for (const char* format : {"a%y", "a%n", "%5.5.5d", "a%", "%l5d", "%5*d", "%2147483700d"}) {
        EXPECT_EQ(Printed(format, 1, 1), "error") << format;
    }

    wchar_t wide[16];
    // The result counts wide characters, not bytes. Here %s takes a wide string and %S a narrow
    // one. 0.25 is exact in binary and rounds to the even digit, 0.2.
    EXPECT_EQ(swprintf_s(wide, 16, L"%s %S %03d %.1f", L"好", "n", 7, 0.25), 11);
    EXPECT_STREQ(wide, L"好 n 007 0.2");
    EXPECT_EQ(Printed("a%ls", L"好"), "error");  // The "C" locale has no form for it.
}

TEST(FormattedInput, Integers) {
    // Filled with a pattern so that the comparison shows how many bytes a conversion has stored:
    // "300" as %hhu changes the lowest byte to 0x2C and no other.
    constexpr uint64_t kUntouched = 0x5555555555555555;
    constexpr uint64_t kHigh = 0x5555555500000000;  // What a 32-bit field leaves.
    // Numbers too large for 64 bits are clamped there first, and a 32-bit field then takes the low
    // half: 99999999999999999999 becomes INT64_MAX and is stored by %d as 0xFFFFFFFF. %u differs
    // for -4294967298 and gives all ones, not the low half 0xFFFFFFFE. A width counts the sign, so
    // "-1234" with 3 is -12. Skipped fields and %n don't add to the result, but after a skipped
    // field the end of the input gives 0 instead of -1.
    const struct {
        const char* text;
        const char* format;
        int result;
        uint64_t stored;
    } cases[] = {
        {"0x1A", "%i", 1, kHigh | 26},
        {"0X1a", "%x", 1, kHigh | 26},
        {"0x1A", "%p", 1, 0},
        {" 0178", "%i", 1, kHigh | 15},
        {"-1234", "%3D", 1, kHigh | 0xFFFFFFF4},
        {"300", "%hhu", 1, 0x555555555555552C},
        {"99999999999999999999", "%lld", 1, INT64_MAX},
        {"-99999999999999999999", "%I64d", 1, uint64_t{1} << 63U},
        {"99999999999999999999", "%d", 1, kHigh | 0xFFFFFFFF},
        {"-99999999999999999999", "%d", 1, kHigh},
        {"4294967298", "%d", 1, kHigh | 2},
        {"-4294967298", "%u", 1, kHigh | 0xFFFFFFFF},
        {"1 % 2", "%*d%%%ld", 1, 2},
        {"ab 1", "ab %ln", 0, 3},
        {"x", "%d", 0, kUntouched},
        {"1", "%0d", 0, kUntouched},
        {"1", "%*d%d", 0, kUntouched},
        {"x1", "y%d", 0, kUntouched},
        {"x1", "%y%d", -1, kUntouched},
        {"   ", "%d", -1, kUntouched},
        {"", "%d", -1, kUntouched},
    };
    for (const auto& c : cases) {
        uint64_t value = kUntouched;
        EXPECT_EQ(sscanf_s(c.text, c.format, &value), c.result) << c.text << " " << c.format;
        EXPECT_EQ(value, c.stored) << c.text << " " << c.format;
    }
    // The input matches, but there is nowhere to store it.
    EXPECT_EQ(sscanf_s("1 ", "%d", nullptr), -1);
}

TEST(FormattedInput, TextsStayWithinTheirSize) {
    // The size follows the buffer as an argument and includes the terminator, except for %c, which
    // writes none. Where "hello" meets a size of 5, four letters are written and then the first is
    // cleared, so "ell" remains. A size of 0 leaves the buffer alone. The buffer is emptied even
    // if the input ends before the field is reached, as with "x%s". A "]" right after the bracket
    // is a member, and a reversed range such as z-a stands for its three characters.
    const struct {
        const char* text;
        const char* format;
        unsigned size;
        int result;
        std::string after;
    } cases[] = {
        {" hello x", "%s", 6, 1, "hello\0.."s},   {"hello", "%s", 5, 0, "\0ell...."s},
        {"hello", "%2s", 3, 1, "he\0....."s},     {"hello", "%s", 0, 0, "........"},
        {" bc", "%2c", 2, 1, " b......"},         {"abc", "%3c", 2, 0, "\0b......"s},
        {"b]-d", "%[]a-c-]", 8, 1, "b]-\0...."s}, {"z-am", "%[z-a]", 8, 1, "z-a\0...."s},
        {"a b,c", "%[^,]", 8, 1, "a b\0...."s},   {"abc", "%[abc", 8, 0, "\0......."s},
        {"", "x%s", 8, -1, "\0......."s},
    };
    for (const auto& c : cases) {
        std::string buffer(8, '.');
        EXPECT_EQ(sscanf_s(c.text, c.format, buffer.data(), c.size), c.result) << c.format;
        EXPECT_EQ(buffer, c.after) << c.format;
    }
}

// A hyphen forms a range only between two characters in ascending order, and may itself be either
// end: "!--" runs from '!' to '-' and so includes '#'. At the start, after '^', at the end or
// between descending characters it is a plain member, so "!-" doesn't match '#', and "a--" matches
// just 'a' and '-'.
TEST(FormattedInput, AHyphenInAScanSetIsABoundOrAMember) {
    // '!' < '#' < ',' < '-' < '.' < '/' < '0' < 'a'.
    const struct {
        const char* format;
        const char* text;
        const char* stored;  // Null if nothing matches.
    } cases[] = {
        {"%[!--]", "#-!.", "#-!"}, {"%[+--]", ",+-.", ",+-"}, {"%[!--a]", "a#.", "a#"},  {"%[-!]", "-!#", "-!"},
        {"%[^-!]", "#-", "#"},     {"%[a-]", "a-.", "a-"},    {"%[!-]", "#", nullptr},   {"%[a--]", "a-.", "a-"},
        {"%[a--]", ".", nullptr},  {"%[.-!]", "!-.#", "!-."}, {"%[--/]", "-./0", "-./"}, {"%[^--/]", "a.", "a"},
    };
    for (const auto& c : cases) {
        char buffer[8] = "";
        EXPECT_EQ(sscanf_s(c.text, c.format, buffer, 8), c.stored ? 1 : 0) << c.format << " " << c.text;
        EXPECT_STREQ(buffer, c.stored ? c.stored : "") << c.format << " " << c.text;
    }
    wchar_t wide[8] = L"";
    // The size counts wide characters here, not bytes.
    EXPECT_EQ(swscanf_s(L"#-!.", L"%l[!--]", wide, 8), 1);
    EXPECT_STREQ(wide, L"#-!");
}

TEST(FormattedInput, FloatsAndWideCharacters) {
    float single = 0;
    double precise = 0;
    // The width of 4 takes "12.7" and leaves the 5 for the literal "5x". The last field finds a
    // lone point, which is no number, so the count stays at 2 and the first value is kept.
    EXPECT_EQ(sscanf_s("-.5e+1 12.75x .", "%f%4lg5x%f", &single, &precise, &single), 2);
    EXPECT_EQ(single, -5);
    EXPECT_EQ(precise, 12.7);

    // The conversion between bytes and wide characters follows the locale of the process. It is
    // set back at the end because other tests rely on "C", in which printing such a character
    // fails.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    wchar_t wide[4];
    char narrow[4];
    // The byte 0xFF can't occur in UTF-8 and is read as a question mark.
    EXPECT_EQ(sscanf_s("好\xFF", "%ls", wide, 4), 1);
    EXPECT_STREQ(wide, L"好?");
    // In wide input %s stores narrow text and %S wide text, the reverse of what swprintf_s takes.
    // The first character needs three bytes and a terminator, which just fills the 4; two such
    // characters no longer fit below.
    EXPECT_EQ(swscanf_s(L"好 你好", L"%s %S", narrow, 4, wide, 4), 2);
    EXPECT_STREQ(narrow, "好");
    EXPECT_STREQ(wide, L"你好");
    EXPECT_EQ(swscanf_s(L"你好", L"%s", narrow, 4), 0);
    EXPECT_STREQ(narrow, "");
    std::setlocale(LC_CTYPE, "C");
}

TEST(FormattedInput, FileIsReadPastItsMarkAndLeftBehindTheField) {
    const TempDir dir;
    // Each call overwrites the same file. The returned pointer closes it, in the loop at the end
    // of each round and so before the next write.
    const auto open = [&](const std::string& bytes) {
        WriteFile(dir / "file", bytes);
        return std::unique_ptr<FILE, int (*)(FILE*)>(std::fopen((dir / "file").c_str(), "r"), std::fclose);
    };
    int number = 0;
    for (const std::string& mark : {""s, "\xEF\xBB\xBF"s}) {
        const auto file = open(mark + "42;");
        EXPECT_EQ(fscanf_s(file.get(), "%d", &number), 1);
        EXPECT_EQ(number, 42);
        // The character that ended the number must still be there for the next reader.
        EXPECT_EQ(std::fgetc(file.get()), ';');
    }
    // A two-byte mark, then four bytes for each character, lowest first. The literal is split
    // because a hexadecimal escape would take the 7 as a further digit.
    const auto file = open(
        "\xFF\xFE"
        "7\0\0\0;\0\0\0"s);
    EXPECT_EQ(fwscanf_s(file.get(), L"%d", &number), 1);
    EXPECT_EQ(number, 7);
    // Two bytes of mark and four of the digit: the semicolon has not been consumed.
    EXPECT_EQ(std::ftell(file.get()), 6);
}

}  // namespace
