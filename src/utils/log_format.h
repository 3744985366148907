#pragma once

// Compile-time check of a log format against its arguments. The compiler's own check cannot read "%{public}d".

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace DodazOreduz::Speech::Utils::LogFormat {

enum class Kind { kInt, kLong, kDouble, kText, kPointer, kInvalid };

template <typename T>
constexpr Kind KindOf() {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return sizeof(T) <= sizeof(int) ? Kind::kInt : Kind::kLong;
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        return Kind::kDouble;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return Kind::kText;
    } else {
        return std::is_pointer_v<T> ? Kind::kPointer : Kind::kInvalid;
    }
}

// Removes the next conversion, and the text before it, from `format` and returns what it takes; kInvalid at the end.
constexpr Kind TakeConversion(std::string_view& format) {
    constexpr std::string_view kOpening = "%{public}";
    const size_t start = format.find(kOpening);
    if (start == std::string_view::npos) {
        return Kind::kInvalid;
    }
    format.remove_prefix(start + kOpening.size());
    const size_t end = format.find_first_of("cdiuxXfgesp");
    const std::string_view modifiers = format.substr(0, end);
    const char letter = format[end];
    format.remove_prefix(end + 1);

    if (letter == 's' || letter == 'p') {
        return letter == 's' ? Kind::kText : Kind::kPointer;
    }
    if (letter == 'f' || letter == 'g' || letter == 'e') {
        return Kind::kDouble;
    }
    if (modifiers.find("ll") != std::string_view::npos) {
        return KindOf<long long>();
    }
    return modifiers.find_first_of("lz") != std::string_view::npos ? KindOf<long>() : Kind::kInt;
}

template <typename... Args>
struct Arguments {
    static constexpr bool Fit(std::string_view format) {
        return ((KindOf<Args>() != Kind::kInvalid && TakeConversion(format) == KindOf<Args>()) && ...) &&
               TakeConversion(format) == Kind::kInvalid;
    }
};

// Only named in decltype.
template <typename... Args>
Arguments<Args...> ArgumentsOf(Args...);

}  // namespace DodazOreduz::Speech::Utils::LogFormat
