/*
 * Counts the ways to pick one alternative per position and lists them, or an evenly spaced part of
 * them, by decoding running numbers into indices.
 */
#include "graph/combinations.h"

#include <algorithm>
#include <limits>

namespace DodazOreduz::Speech::Asr {

uint64_t CountCombinations(const std::vector<size_t>& counts) {
    uint64_t product = 1;
    for (const size_t count : counts) {
        // A later count of 0 still brings a capped product to 0.
        if (__builtin_mul_overflow(product, count, &product)) {
            product = std::numeric_limits<uint64_t>::max();
        }
    }
    return product;
}

std::vector<Combination> SampleCombinations(const std::vector<size_t>& counts, Fastest fastest, size_t limit) {
    const uint64_t total = CountCombinations(counts);
    if (total == 0) {
        return {};
    }
    // `limit` must be at least 1. With 10 combinations and limit 4 the stride is 2, giving 5
    // samples: 0, 2, 4, 6 and 8.
    const uint64_t stride = std::max<uint64_t>(1, total / limit);
    std::vector<Combination> samples((total - 1) / stride + 1, Combination(counts.size()));
    for (size_t k = 0; k < samples.size(); ++k) {
        // With counts {2, 3} and kFirst, number 3 gives 3 % 2 = 1, then 1 % 3 = 1.
        uint64_t rest = k * stride;
        for (size_t i = 0; i < counts.size(); ++i) {
            const size_t position = fastest == Fastest::kFirst ? i : counts.size() - 1 - i;
            samples[k][position] = rest % counts[position];
            rest /= counts[position];
        }
    }
    return samples;
}

}  // namespace DodazOreduz::Speech::Asr
