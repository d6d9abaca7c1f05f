// Large lists built once and filled at once: the kernel maps fresh memory a 4 KiB page at a time
// on first touch, and a list of a hundred thousand items takes tens of thousands of such faults
// on one thread. Asking for huge pages over the list's storage turns them into a few dozen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace pondlark {

// A vector with room for count elements and none in it, its storage (when large) mapped in huge
// pages where the system allows them; a hint only, so a refusal changes nothing.
template <class T> std::vector<T> reservedLargeVector(std::size_t count)
{
    std::vector<T> list;
    list.reserve(count);
    constexpr std::size_t worthwhileBytes = std::size_t(8) << 20;
    const std::size_t bytes = count * sizeof(T);
    if (bytes < worthwhileBytes)
        return list;
    constexpr std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(list.data()) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(list.data()) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    return list;
}

} // namespace pondlark
