// The error that cancelled background work throws, so that callers can tell a cancellation
// from a failure.
#pragma once

#include <exception>

namespace pondlark {

class CancellationError : public std::exception {
public:
    const char *what() const noexcept override { return "The operation was cancelled."; }
};

} // namespace pondlark
