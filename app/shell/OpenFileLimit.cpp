// The open-file limit over RLIMIT_NOFILE.
#include "shell/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace pondlark::OpenFileLimit {

// The choice of limit, the order of calls and the system calls are kept apart. raisedSoftLimit
// only computes, raise reads through one callable and writes through the other, and
// raiseForProcess supplies the pair that talks to the system.
std::optional<std::uint64_t> raisedSoftLimit(const Limits &limits)
{
    // Never above the hard limit and never lowering: soft 256 with hard 4096 gives 4096, soft 256
    // with an unlimited hard limit gives 10240, soft 20000 gives none.
    const std::uint64_t target = std::min(limits.hard, targetLimit);
    if (limits.soft >= target)
        return std::nullopt;
    return target;
}

void raise(const std::function<std::optional<Limits>()> &get, const std::function<bool(const Limits &)> &set)
{
    const auto limits = get();
    if (!limits)
        return;
    if (const auto soft = raisedSoftLimit(*limits))
        (void)set(Limits{*soft, limits->hard});
}

void raiseForProcess()
{
    const auto toLimit = [](rlim_t value) {
        // Unlimited has to compare as the largest number for std::min to work; toRlim turns it
        // back.
        return value == RLIM_INFINITY ? UINT64_MAX : static_cast<std::uint64_t>(value);
    };
    const auto toRlim = [](std::uint64_t value) {
        return value == UINT64_MAX ? RLIM_INFINITY : static_cast<rlim_t>(value);
    };
    raise(
        [&]() -> std::optional<Limits> {
            rlimit current{};
            if (getrlimit(RLIMIT_NOFILE, &current) != 0)
                return std::nullopt;
            return Limits{toLimit(current.rlim_cur), toLimit(current.rlim_max)};
        },
        [&](const Limits &limits) {
            const rlimit wanted{toRlim(limits.soft), toRlim(limits.hard)};
            return setrlimit(RLIMIT_NOFILE, &wanted) == 0;
        });
}

} // namespace pondlark::OpenFileLimit
