// Freed memory goes back to the system even after a large block was freed, which by default lets
// glibc keep as much again at a heap's top; on mimalloc, which the program runs on (the tests run
// these again with it preloaded), freed segment space is handed back without a delay.
#include "database/ReleaseFreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pondlark {
namespace {

volatile unsigned char sink = 0;

void *touched(std::size_t bytes)
{
    auto *block = static_cast<unsigned char *>(std::malloc(bytes));
    for (std::size_t offset = 0; offset < bytes; offset += 4096)
        block[offset] = 1;
    sink = sink + block[bytes - 1];
    return block;
}

TEST(ReleaseFreedMemory, AHeapKeepsLittleOfWhatIsFreedAtItsTopAfterALargeBlock)
{
    returnFreedMemoryPromptly();
    std::free(touched(std::size_t(16) << 20));
    std::vector<void *> blocks;
    for (int index = 0; index < 64; ++index)
        blocks.push_back(touched(std::size_t(256) << 10));
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        std::free(*block);
#if defined(__GLIBC__) && !defined(PONDLARK_SANITIZED_ALLOCATOR)
    // Without the fixed thresholds the 16 MiB of small blocks stay at the top.
    EXPECT_LT(mallinfo2().keepcost, std::size_t(4) << 20);
#endif
}

TEST(ReleaseFreedMemory, MimallocIsAskedToHandBackFreedSegmentSpaceAtOnce)
{
#if defined(PONDLARK_KNOWS_MIMALLOC)
    if (!runsOnMimalloc())
        GTEST_SKIP() << "glibc serves this run";
    returnFreedMemoryPromptly();
    auto *get = reinterpret_cast<decltype(mi_option_get) *>(::dlsym(RTLD_DEFAULT, "mi_option_get"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(mi_option_decommit_delay), 0);
#else
    GTEST_SKIP() << "built without mimalloc's header";
#endif
}

} // namespace
} // namespace pondlark
