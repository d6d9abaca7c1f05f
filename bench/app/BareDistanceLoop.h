// What ranking cached feature prints must at least do, the reference of the similarity scans'
// rows: one distance from the first row to every row of prints held as one float matrix, on as
// many threads as the scan uses, in the order of sums the scan keeps.
#pragma once

#include "database/ParallelFor.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace pondlark::bench {

// One row's sum, placed as the scan places its own (a function on a cache line of its own), so
// that the two loops compare alike however the code around them is laid out.
[[gnu::noinline, gnu::aligned(64)]] inline double bareSquaredDistance(const float *target, const float *values,
                                                                     std::size_t length)
{
    double sum = 0;
    for (std::size_t at = 0; at < length; ++at) {
        const double difference = double(target[at]) - double(values[at]);
        sum += difference * difference;
    }
    return sum;
}

inline void bareDistances(const std::vector<float> &matrix, std::size_t length, std::vector<float> &distances)
{
    const float *target = matrix.data();
    parallelFor(distances.size(), physicalCoreCount(), [&](std::size_t row) {
        distances[row] = float(std::sqrt(bareSquaredDistance(target, matrix.data() + row * length, length)));
    });
}

} // namespace pondlark::bench
