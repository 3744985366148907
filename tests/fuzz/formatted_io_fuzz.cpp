// The bounds-checked formatted input and output functions. Input is read with fixed formats into destinations of
// fuzzed sizes, and with a fuzzed format whose every conversion is suppressed, so that it takes no argument. Output
// prints fuzzed values with fixed formats, fuzzed widths and precisions into destinations of fuzzed sizes.

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "dodaz_asr/bounds_checked.h"
#include "fuzz_input.h"

namespace {

using DodazOreduz::Fuzz::Parts;

// A format for a fuzzed scan: every conversion starts with "%*", so that none takes an argument. A conversion that
// ends in '%', such as "%5%", has no defined meaning and becomes "%5c"; '$' is left out, as it would select an
// argument. What counts as a width or size here must be all that the scanner takes as one, the prefixes it ignores
// too: if the scanner went on where this stopped, a "%%" kept after it would leave its second '%' to start a
// conversion that assigns.
template <typename Char>
std::basic_string<Char> Suppressed(const std::basic_string<Char>& format) {
    const auto isSpecChar = [](Char c) {
        return (c >= '0' && c <= '9') || c == 'h' || c == 'l' || c == 'w' || c == 'j' || c == 'z' || c == 't' ||
               c == 'L' || c == 'q' || c == 'I' || c == 'F' || c == 'N' || c == '*';
    };
    std::basic_string<Char> out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '$') {
            continue;
        }
        out += format[i];
        if (format[i] != '%') {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += format[++i];
            continue;
        }
        out += '*';
        while (i + 1 < format.size() && isSpecChar(format[i + 1])) {
            if (format[++i] != '*') {
                out += format[i];
            }
        }
        if (i + 1 < format.size() && (format[i + 1] == '%' || format[i + 1] == '$')) {
            out += 'c';
            ++i;
        }
    }
    return out;
}

std::wstring Widen(std::string_view bytes) {
    std::wstring wide;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        wide +=
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return wide;
}

void Scan(const std::string& text, unsigned sizes) {
    const unsigned first = 1 + (sizes & 15);
    const unsigned second = 1 + (sizes >> 4 & 15);
    char a[16];
    char b[16];
    int i = 0;
    unsigned u = 0;
    long long ll = 0;
    double d = 0;
    float f = 0;
    sscanf_s(text.c_str(), "%d %s %c", &i, a, first, b, second);
    sscanf_s(text.c_str(), "%15[^\t]\t%u %lld", a, first, &u, &ll);
    sscanf_s(text.c_str(), "%x:%f:%lf%[a-z0-9]", &u, &f, &d, b, second);
    sscanf_s(text.c_str(), "%3c%*d%i%hhd", a, first, &i, b);
    sscanf_s(text.c_str(), "%1$d %2$s", &i, a, first);
}

void ScanWide(const std::wstring& text, unsigned sizes) {
    const unsigned first = 1 + (sizes & 15);
    char a[16];
    wchar_t w[16];
    int i = 0;
    double d = 0;
    swscanf_s(text.c_str(), L"%d %s %lf", &i, a, first, &d);
    swscanf_s(text.c_str(), L"%ls %[^,]", w, first, a, first);
    swscanf_s(text.c_str(), L"%lc%lc", w, first, w + 1, first);
}

void Print(const std::string& text, unsigned sizes, long long number) {
    const size_t destMax = sizes & 63;
    const int width = static_cast<int>(static_cast<signed char>(sizes >> 8));
    const int precision = static_cast<int>(static_cast<signed char>(sizes >> 16));
    double real = 0;
    std::memcpy(&real, &number, sizeof real);
    std::vector<char> dest(64);
    sprintf_s(dest.data(), destMax, "%s", text.c_str());
    sprintf_s(dest.data(), destMax, "%*.*s|%-*d", width, precision, text.c_str(), width, static_cast<int>(number));
    sprintf_s(dest.data(), destMax, "%+0*.*f %e %g %*.*G", width, precision, real, real, real, width, precision, real);
    sprintf_s(dest.data(), destMax, "%#llx %llo %lld %hhu %zu %c", number, number, number, static_cast<int>(number),
              static_cast<size_t>(number), static_cast<int>(number));
    snprintf_s(dest.data(), destMax, sizes >> 24 & 63, "%s=%.*f", text.c_str(), precision, real);
    snprintf_truncated_s(dest.data(), destMax, "%-*s%p", width, text.c_str(), static_cast<void*>(dest.data()));
    std::vector<wchar_t> wide(64);
    const std::wstring wideText = Widen(text);
    sprintf_s(dest.data(), destMax, "%S|%.*ls|%lc", wideText.c_str(), precision, wideText.c_str(),
              static_cast<wint_t>(wideText.empty() ? L'x' : wideText[0]));
    // In a wide format %s is a wide string, as %S is in a narrow one; %hs is narrow in both.
    swprintf_s(wide.data(), destMax, L"%ls %s %hs %d %lc", wideText.c_str(), wideText.c_str(), text.c_str(),
               static_cast<int>(number), static_cast<wint_t>(wideText.empty() ? L'x' : wideText[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) {
        return 0;
    }
    unsigned sizes = 0;
    long long number = 0;
    std::memcpy(&sizes, data, sizeof sizes);
    std::memcpy(&number, data + 4, sizeof number);
    const auto parts = Parts(DodazOreduz::Fuzz::Text(data + 12, size - 12), 2);
    const std::string text(parts[0]);
    const std::string format(parts[1]);

    Scan(text, sizes);
    sscanf_s(text.c_str(), Suppressed(format).c_str());
    ScanWide(Widen(parts[0]), sizes);
    swscanf_s(Widen(parts[0]).c_str(), Suppressed(Widen(parts[1])).c_str());
    Print(text, sizes, number);
    return 0;
}
