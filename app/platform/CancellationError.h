// The error that cancelled background work throws, so that callers can tell a cancellation
// from a failure.
#pragma once

#include <exception>

namespace pondlark {

class CancellationError : public std::exception {
public:
    const char *what() const noexcept override { return "The operation was cancelled."; }
};

inline bool isCancellation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace pondlark
