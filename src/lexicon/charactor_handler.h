#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace DodazOreduz::Speech::Utils {

enum class CharClass : uint8_t { kOther = 0, kPunctuation = 1, kPlaceSuffix = 2 };

// The process-wide character table, built on first use. Any thread may get or release it.
class CharactorHandler {
public:
    // Full-width forms lie this far above their ASCII characters.
    static constexpr char16_t kFullWidthOffset = 0xFEE0;

    // Null if memory is short. The table stays valid for as long as the caller holds it.
    static std::shared_ptr<const CharactorHandler> GetInstance();

    // Frees the table once its last user lets go; the next GetInstance builds a new one.
    static void ReleaseInstance();

    // The other form of a printable ASCII character, the underscore excepted; 0 if there is none.
    char16_t FullWidth(char16_t unit) const { return mFullWidth[unit]; }
    char16_t HalfWidth(char16_t unit) const { return mHalfWidth[unit]; }

    CharClass ClassOf(char16_t unit) const { return mClasses[unit]; }

    // The ASCII character of a full-width form; any other unit as it is.
    static char16_t FoldWidth(char16_t unit);

    // In either width.
    static bool IsDigit(char16_t unit);
    static bool IsLetter(char16_t unit);

    // The ideographs that a user's word may hold, and the fewer that dictionaries are made of.
    static bool IsChinese(char16_t unit);
    static bool IsCommonChinese(char16_t unit);

private:
    static constexpr size_t kCodeUnits = 0x10000;

    void InitCharMap();

    std::array<char16_t, kCodeUnits> mFullWidth{};
    std::array<char16_t, kCodeUnits> mHalfWidth{};
    std::array<CharClass, kCodeUnits> mClasses{};
};

}  // namespace DodazOreduz::Speech::Utils
