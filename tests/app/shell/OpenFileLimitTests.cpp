// The soft open-file limit is raised towards 10240 within the hard limit, and only raised.
#include "shell/OpenFileLimit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pondlark {
namespace {

TEST(OpenFileLimit, RaisesTheSoftLimitWithinTheHardLimit)
{
    using Limits = OpenFileLimit::Limits;
    struct Case {
        Limits limits;
        // The limits the setter must receive, or no value when it must not be called at all.
        std::optional<Limits> set;
    };
    // The soft limit becomes the smaller of 10240 and the hard limit: 256 under a hard limit of
    // 4096 gives 4096. A soft limit already at or above that value, such as 20000, is left as it
    // is.
    const std::vector<Case> cases{
        {{256, UINT64_MAX}, Limits{10240, UINT64_MAX}},
        {{256, 4096}, Limits{4096, 4096}},
        {{10240, UINT64_MAX}, std::nullopt},
        {{20000, UINT64_MAX}, std::nullopt},
        {{4096, 4096}, std::nullopt},
        {{1024, 10240}, Limits{10240, 10240}},
    };
    for (const Case &each : cases) {
        std::optional<Limits> set;
        OpenFileLimit::raise([&] { return std::optional<Limits>(each.limits); },
                             [&](const Limits &limits) {
                                 set = limits;
                                 return false; // a failed set is ignored
                             });
        EXPECT_EQ(set, each.set) << each.limits.soft << " " << each.limits.hard;
    }
    bool setCalled = false;
    // When the current limits cannot be read there is nothing to compare with, so the setter must
    // not be called.
    OpenFileLimit::raise([] { return std::optional<Limits>(); }, [&](const Limits &) { return setCalled = true; });
    EXPECT_FALSE(setCalled);
}

} // namespace
} // namespace pondlark
