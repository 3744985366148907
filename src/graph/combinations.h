#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The ways to pick one alternative at each of several positions. `counts` holds the number of alternatives of each.
namespace DodazOreduz::Speech::Asr {

// The index picked at each position.
using Combination = std::vector<size_t>;

// The position whose index changes from one combination to the next.
enum class Fastest { kFirst, kLast };

template <typename Alternatives>
std::vector<size_t> CountsOf(const std::vector<Alternatives>& positions) {
    std::vector<size_t> counts;
    counts.reserve(positions.size());
    for (const Alternatives& alternatives : positions) {
        counts.push_back(alternatives.size());
    }
    return counts;
}

// The product of `counts`, or the largest uint64_t if it is more.
uint64_t CountCombinations(const std::vector<size_t>& counts);

// All combinations if there are at most `limit`; otherwise fewer than 2 * `limit`, at a regular stride.
std::vector<Combination> SampleCombinations(const std::vector<size_t>& counts, Fastest fastest, size_t limit);

}  // namespace DodazOreduz::Speech::Asr
