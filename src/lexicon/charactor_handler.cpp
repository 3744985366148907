/*
 * Classifies and converts single UTF-16 units, partly by fixed ranges and partly by a table with
 * an entry for each possible unit. The static tests need no instance; the width and class lookups
 * need the shared table, which GetInstance builds under a mutex. The table is filled before it is
 * published and is const from then on, so reading it takes no lock.
 */
#include "lexicon/charactor_handler.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string_view>

namespace DodazOreduz::Speech::Utils {
namespace {

// Both ends belong to the range.
struct Range {
    char16_t first;
    char16_t last;

    constexpr bool Holds(char16_t unit) const { return unit >= first && unit <= last; }
};

constexpr Range kFullWidthForms = {0xFF01, 0xFF5E};
constexpr Range kDigits = {u'0', u'9'};
constexpr Range kUpperCase = {u'A', u'Z'};
constexpr Range kLowerCase = {u'a', u'z'};
constexpr Range kCommonIdeographs = {0x4E00, 0x9FA5};
constexpr Range kUnifiedIdeographs = {0x4E00, 0x9FCC};
constexpr Range kExtensionA = {0x3400, 0x4BD5};  // short of the block's end, U+4DBF
constexpr Range kCompatibilityIdeographs = {0xF900, 0xFAD9};

// A range must end below 0xFFFF, because InitCharMap takes the address of the element after its
// last one.
constexpr Range kPunctuation[] = {
    {0x001E, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007F}, {0x00A1, 0x00BF}, {0x00D7, 0x00D7},
    {0x00E7, 0x00E7}, {0x00F7, 0x00F7}, {0x02C0, 0x02CB}, {0x2010, 0x2033}, {0x2103, 0x2109}, {0x2200, 0x22FF},
    {0x2312, 0x2312}, {0x2500, 0x257F}, {0x25CB, 0x25CB}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x3000, 0x301F},
    {0xFE30, 0xFE6F}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xFFE0, 0xFFEF},
};

// Each must be a single UTF-16 unit, as InitCharMap marks them unit by unit.
constexpr std::u16string_view kPlaceSuffixes = u"省市县乡镇村区街道路巷邨";

std::mutex gMutex;
std::shared_ptr<const CharactorHandler> gInstance;

}  // namespace

std::shared_ptr<const CharactorHandler> CharactorHandler::GetInstance() {
    const std::lock_guard lock(gMutex);
    if (!gInstance) {
        try {
            auto table = std::make_shared<CharactorHandler>();
            table->InitCharMap();
            // Set only once the table is complete. If the allocation throws, the pointer stays
            // empty and the next call tries again.
            gInstance = std::move(table);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return gInstance;
}

void CharactorHandler::ReleaseInstance() {
    const std::lock_guard lock(gMutex);
    // Gives up only the reference held here, so callers can go on using theirs.
    gInstance.reset();
}

char16_t CharactorHandler::FoldWidth(char16_t unit) {
    // U+FF21 less 0xFEE0 is 0x41, 'A'. The full-width underscore is folded here too, although the
    // tables leave it out.
    return kFullWidthForms.Holds(unit) ? static_cast<char16_t>(unit - kFullWidthOffset) : unit;
}

bool CharactorHandler::IsDigit(char16_t unit) {
    return kDigits.Holds(FoldWidth(unit));
}

bool CharactorHandler::IsLetter(char16_t unit) {
    return kUpperCase.Holds(FoldWidth(unit)) || kLowerCase.Holds(FoldWidth(unit));
}

// Looks at one unit, so ideographs beyond U+FFFF, which take two surrogates, are not recognised.
bool CharactorHandler::IsChinese(char16_t unit) {
    return kUnifiedIdeographs.Holds(unit) || kExtensionA.Holds(unit) || kCompatibilityIdeographs.Holds(unit);
}

bool CharactorHandler::IsCommonChinese(char16_t unit) {
    return kCommonIdeographs.Holds(unit);
}

void CharactorHandler::InitCharMap() {
    for (char16_t ascii = u'!'; ascii <= u'~'; ++ascii) {
        // The skipped entries stay 0, which FullWidth and HalfWidth return for "no other form".
        if (ascii != u'_') {
            const char16_t wide = ascii + kFullWidthOffset;
            mFullWidth[ascii] = wide;
            mHalfWidth[wide] = ascii;
        }
    }
    for (const Range& range : kPunctuation) {
        // std::fill stops before its end pointer, hence the 1 added to include the last unit.
        std::fill(&mClasses[range.first], &mClasses[range.last + 1], CharClass::kPunctuation);
    }
    for (const char16_t suffix : kPlaceSuffixes) {
        mClasses[suffix] = CharClass::kPlaceSuffix;
    }
}

}  // namespace DodazOreduz::Speech::Utils
