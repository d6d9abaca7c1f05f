// Hands memory the allocator keeps after a large read or save back to the system, and keeps it
// from holding on to freed memory in the first place.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Under AddressSanitizer or ThreadSanitizer the sanitizer's allocator serves every allocation, and
// glibc's arenas, which malloc_trim walks, may be torn down at exit while a release still runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PONDLARK_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PONDLARK_SANITIZED_ALLOCATOR 1
#endif
#endif

// The program runs on mimalloc (it links it ahead of the C library); its header gives the options'
// names, and the process is asked at run time whether mimalloc serves it, so that what links the
// kit alone, a sanitizer build or a benchmark's child on glibc, runs as before.
#if !defined(PONDLARK_SANITIZED_ALLOCATOR) && defined(__has_include)
#if __has_include(<mimalloc.h>) && __has_include(<dlfcn.h>)
#include <dlfcn.h>
#include <mimalloc.h>
#define PONDLARK_KNOWS_MIMALLOC 1
#endif
#endif

namespace pondlark {

#if defined(PONDLARK_KNOWS_MIMALLOC)
namespace detail {
// One of mimalloc's functions where mimalloc serves this process, or null.
template <class Function> Function *mimallocFunction(const char *name)
{
    return reinterpret_cast<Function *>(::dlsym(RTLD_DEFAULT, name));
}
} // namespace detail
#endif

// Whether mimalloc, not glibc, serves this process's allocations.
inline bool runsOnMimalloc()
{
#if defined(PONDLARK_KNOWS_MIMALLOC)
    return detail::mimallocFunction<decltype(mi_option_set)>("mi_option_set") != nullptr;
#else
    return false;
#endif
}

// A whole-catalog read or save frees hundreds of megabytes of rows and texts between the blocks
// that stay; glibc keeps those pages resident unless asked to return them.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__) && !defined(PONDLARK_SANITIZED_ALLOCATOR)
    malloc_trim(0);
#endif
}

// Blocks from this size up are mapped on their own and unmapped when freed.
inline constexpr std::size_t ownMappingBytes = std::size_t(4) << 20;

namespace detail {
inline std::atomic<bool> returnsFreedMemoryPromptly{false};
}

// glibc raises the size above which it maps a block on its own, and twice that the free space it
// keeps at the top of a heap, to the largest block it has freed (up to 32 and 64 MiB): a decoded
// thumbnail or a large list freed once is enough, and every pool thread has a heap of its own, so a
// window on a large catalog held on to a hundred megabytes and more it no longer used. Setting the
// size fixes both, and a heap's free top goes back beyond glibc's default 128 KiB. Background work
// that frees much between blocks that stay then hands its pages back too (below). For the whole
// process, once, as early as it can be: what a heap keeps already stays until it is freed again.
//
// mimalloc, for its part, keeps the freed stretches of a segment committed for a while before it
// hands them back: a large open frees a catalog's rows among the texts that stay, on many threads,
// faster than that delay runs out. It is asked to hand them back at once.
inline void returnFreedMemoryPromptly()
{
#if defined(__GLIBC__) && !defined(PONDLARK_SANITIZED_ALLOCATOR)
    (void)mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingBytes));
#endif
#if defined(PONDLARK_KNOWS_MIMALLOC) && MI_MALLOC_VERSION < 210
    if (auto *set = detail::mimallocFunction<decltype(mi_option_set)>("mi_option_set"))
        set(mi_option_decommit_delay, 0);
#endif
    detail::returnsFreedMemoryPromptly.store(true, std::memory_order_relaxed);
}

// After background work whose temporaries are large but each below the size mapped on its own
// (a build over every item's lists), on the thread that did it; nothing unless the process
// returns freed memory promptly.
inline void releaseFreedMemoryAfterBackgroundWork()
{
    if (detail::returnsFreedMemoryPromptly.load(std::memory_order_relaxed))
        releaseFreedMemory();
}

} // namespace pondlark
