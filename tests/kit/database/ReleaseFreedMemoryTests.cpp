// Freed memory goes back to the system even after a large block was freed, which by default lets
// glibc keep as much again at a heap's top; on mimalloc, which the program runs on (the tests run
// these again with it preloaded), freed segment space is handed back without a delay.
#include "database/ReleaseFreedMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// Frees a large block, then many small ones off the heap's top, and exits with 0 when the heap
// keeps little of them.
[[noreturn]] void freeAndExitByWhatTheTopKeeps()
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
    const std::size_t kept = mallinfo2().keepcost;
    std::fprintf(stderr, "kept at the heap's top: %zu bytes\n", kept);
    std::_Exit(kept < (std::size_t(4) << 20) ? 0 : 1);
#else
    std::_Exit(0);
#endif
}

// In a process of its own: once anything in this one has freed a block glibc mapped on its own,
// glibc has raised the free space a heap may keep at its top for good, and the tuning set after
// that cannot lower it again (the program tunes before it allocates anything large).
TEST(ReleaseFreedMemory, AHeapKeepsLittleOfWhatIsFreedAtItsTopAfterALargeBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(freeAndExitByWhatTheTopKeeps(), ::testing::ExitedWithCode(0), "");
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
