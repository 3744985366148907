#pragma once

#include <cstring>

namespace kaldi {

// The value of type To that has the bits of `from`.
template <typename To, typename From>
To BitCast(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof(to));
    return to;
}

}  // namespace kaldi
