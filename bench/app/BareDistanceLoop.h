// What ranking cached feature prints must at least do, the reference of the similarity scans'
// rows: one distance from the first row to every row of prints held as one float matrix, on as
// many threads as the scan uses, in the order of sums the scan keeps.
#pragma once

#include "database/ParallelFor.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace pondlark::bench {

inline void bareDistances(const std::vector<float> &matrix, std::size_t length, std::vector<float> &distances)
{
    const float *target = matrix.data();
    parallelFor(distances.size(), physicalCoreCount(), [&](std::size_t row) {
        const float *values = matrix.data() + row * length;
        double sum = 0;
        for (std::size_t at = 0; at < length; ++at) {
            const double difference = double(target[at]) - double(values[at]);
            sum += difference * difference;
        }
        distances[row] = float(std::sqrt(sum));
    });
}

} // namespace pondlark::bench
