// The 95th percentile of per-step timings, for rows that report a p95 counter.
#pragma once

#include <algorithm>
#include <vector>

namespace pondlark::bench {

inline double percentile95(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

} // namespace pondlark::bench
