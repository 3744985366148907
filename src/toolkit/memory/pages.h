#pragma once

#include <unistd.h>

#include <cstddef>

// Sizes in the units that the memory of a process comes in.
namespace kaldi {

// `bytes`, rounded up to a whole number of `unit`s.
constexpr size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// The system's page, asked for once.
inline size_t PageSize() {
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace kaldi
