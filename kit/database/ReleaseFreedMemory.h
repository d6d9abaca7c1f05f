// Hands memory the allocator keeps after a large read or save back to the system.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pondlark {

// A whole-catalog read or save frees hundreds of megabytes of rows and texts between the blocks
// that stay; glibc keeps those pages resident unless asked to return them.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace pondlark
