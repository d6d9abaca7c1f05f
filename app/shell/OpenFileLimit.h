// Raising the process's soft limit on open files at start-up: catalogs, thumbnails and originals
// are many files open at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace pondlark::OpenFileLimit {

// "Unlimited" is the largest value.
struct Limits {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
    friend bool operator==(const Limits &, const Limits &) = default;
};

inline constexpr std::uint64_t targetLimit = 10240;

// The soft limit to set, none when it is already high enough.
std::optional<std::uint64_t> raisedSoftLimit(const Limits &limits);

// Reads the limits (none: skipped) and sets a raised soft limit with the hard limit unchanged; a
// failed set is ignored.
void raise(const std::function<std::optional<Limits>()> &get, const std::function<bool(const Limits &)> &set);
// The process's own limits through getrlimit and setrlimit.
void raiseForProcess();

} // namespace pondlark::OpenFileLimit
