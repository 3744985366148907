/*
 * Copies and fills memory within a destination whose size is checked first. An invalid size or a
 * null destination gives an error with nothing written. In the copies, a null source, a count
 * beyond the destination or, in memcpy_s, an overlap zeroes the whole destination, so no stale
 * data passes for a result. The wide versions check in characters, then hand byte counts to the
 * byte versions.
 */
#include <algorithm>
#include <cstring>

#include "dodaz_asr/bounds_checked.h"
#include "utils/bounds_checked/bounds.h"

namespace {

using namespace DodazOreduz::Speech::Utils;

int Clear(void* dest, size_t destMax, int code) {
    std::memset(dest, 0, destMax);
    return code;
}

int CheckCopy(void* dest, size_t destMax, const void* src, size_t count) {
    if (!IsValidSize<char>(destMax)) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    if (src == nullptr) {
        return Clear(dest, destMax, EINVAL_CLEARED);
    }
    return count > destMax ? Clear(dest, destMax, ERANGE_CLEARED) : 0;
}

int CopyWide(decltype(memcpy_s)* copyBytes, wchar_t* dest, size_t destMax, const wchar_t* src, size_t count) {
    if (!IsValidSize<wchar_t>(destMax)) {
        return ERANGE;
    }
    // Compared in characters, because count * sizeof(wchar_t) could wrap to a small byte count
    // that the byte version would accept.
    if (count > destMax) {
        return dest == nullptr ? ERANGE : Clear(dest, destMax * sizeof(wchar_t), ERANGE_CLEARED);
    }
    return copyBytes(dest, destMax * sizeof(wchar_t), src, count * sizeof(wchar_t));
}

}  // namespace

int memcpy_s(void* dest, size_t destMax, const void* src, size_t count) {
    const int error = CheckCopy(dest, destMax, src, count);
    // Copying a block onto itself changes nothing, so it succeeds before the overlap test, which
    // would refuse it.
    if (error != 0 || dest == src) {
        return error;
    }
    if (Overlap(static_cast<const char*>(dest), count, static_cast<const char*>(src), count)) {
        return Clear(dest, destMax, EOVERLAP_CLEARED);
    }
    std::memcpy(dest, src, count);
    return 0;
}

int memmove_s(void* dest, size_t destMax, const void* src, size_t count) {
    const int error = CheckCopy(dest, destMax, src, count);
    if (error == 0) {
        std::memmove(dest, src, count);
    }
    return error;
}

int memset_s(void* dest, size_t destMax, int c, size_t count) {
    if (dest != nullptr && destMax == 0 && count == 0) {
        return 0;
    }
    if (!IsValidSize<char>(destMax)) {
        return ERANGE;
    }
    if (dest == nullptr) {
        return EINVAL;
    }
    // With destMax 8 and count 10, all 8 bytes are set to c before the error is returned.
    std::memset(dest, c, std::min(count, destMax));
    return count > destMax ? ERANGE_CLEARED : 0;
}

int wmemcpy_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count) {
    return CopyWide(memcpy_s, dest, destMax, src, count);
}

int wmemmove_s(wchar_t* dest, size_t destMax, const wchar_t* src, size_t count) {
    return CopyWide(memmove_s, dest, destMax, src, count);
}

const char* GetQvPaliscVersion(unsigned short* number) {
    constexpr unsigned short kVersionNumber = 0x0510;
    if (number != nullptr) {
        *number = kVersionNumber;
    }
    return "1.1.16";
}
