// Hands memory the allocator keeps after a large read or save back to the system.
#pragma once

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

namespace pondlark {

// A whole-catalog read or save frees hundreds of megabytes of rows and texts between the blocks
// that stay; glibc keeps those pages resident unless asked to return them.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__) && !defined(PONDLARK_SANITIZED_ALLOCATOR)
    malloc_trim(0);
#endif
}

} // namespace pondlark
