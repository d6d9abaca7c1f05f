// Hashing large files from mappings: the digests and chunks plain reads give, a file shrinking
// under its mapping, and SIGBUS outside a guarded read still ending the process.
#include "platform/MappedFileWindow.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace pondlark;
namespace fs = std::filesystem;

// The fixed seed gives the same bytes on every run, and random content makes a lost, repeated or
// misplaced chunk change the digest.
std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random());
    return bytes;
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller opens it. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Moves the position by really reading the skipped bytes, so hashing starts in mid-file as it
// would after earlier reads. A short read gives no file, which the callers assert on.
std::optional<RegularFile> openAt(const fs::path &path, std::size_t skip)
{
    std::optional<RegularFile> file = RegularFile::open(QString::fromStdString(path.string()));
    if (file && skip > 0) {
        std::vector<char> skipped(skip);
        if (file->readNext(skipped.data(), skip) != std::ptrdiff_t(skip))
            return std::nullopt;
    }
    return file;
}

TEST(MappedFileWindowTests, LargeFilesHashAsPlainReadsDoChunkForChunk)
{
    pondlark::testing::TemporaryDirectory folder;
    SHA256Context context;
    // buffer is the chunk size the callback is counted by; skip is how many bytes are read before
    // hashing starts. A skip of 5000 lies off a 4096-byte page boundary.
    struct Case {
        std::size_t size;
        std::size_t buffer;
        std::size_t skip;
    };
    // Around the smallest mapped rest, the chunk and the 8 MiB window; from the start and from a
    // position off a page boundary.
    const Case cases[] = {
        {(256 << 10) - 1, 1 << 20, 0}, {256 << 10, 1 << 20, 0},   {1 << 20, 1 << 20, 0},
        {(1 << 20) + 1, 1 << 20, 0},   {(3 << 20) + 5, 1000, 0},  {8 << 20, 1 << 20, 0},
        {(17 << 20) + 3, 1 << 20, 0},  {(17 << 20) + 3, 1000, 5000}, {(9 << 20), 1 << 20, (1 << 20) + 17},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(::testing::Message() << each.size << " bytes, " << each.buffer << " a chunk, from " << each.skip);
        const std::string bytes = randomBytes(each.size, unsigned(each.size));
        const fs::path path = folder / "a.bin";
        writeFile(path, bytes);

        std::optional<RegularFile> file = openAt(path, each.skip);
        ASSERT_TRUE(file);
        std::vector<std::byte> buffer(each.buffer);
        int chunks = 0;
        const std::optional<SHA256Digest> digest = sha256OfFile(*file, context, buffer, [&] { ++chunks; });
        ASSERT_TRUE(digest);
        // The expected digest leaves out the skipped bytes: hashing covers the file from its
        // current position, not from its start.
        EXPECT_EQ(sha256HexString(*digest), sha256Hex(QByteArray::fromStdString(bytes.substr(each.skip))));
        const std::size_t rest = each.size - each.skip;
        // Rounded up, as a last partial chunk counts too: 3,145,733 bytes at 1000 a chunk make
        // 3146 calls.
        EXPECT_EQ(chunks, int((rest + each.buffer - 1) / each.buffer));
        // Left at the end, as reads leave it.
        char after = 0;
        EXPECT_EQ(file->readNext(&after, 1), 0);
    }
}

TEST(MappedFileWindowTests, AFileShrinkingWhileHashedGivesTheDigestOfWhatIsLeft)
{
    pondlark::testing::TemporaryDirectory folder;
    const std::string bytes = randomBytes(3 << 20, 3);
    const fs::path path = folder / "a.bin";
    SHA256Context context;
    std::vector<std::byte> buffer(1 << 20);
    // Nothing left, one 4096-byte page and 7 bytes, and 1.5 MiB, which ends inside the second
    // chunk of 1 MiB.
    for (const std::size_t left : {std::size_t(0), std::size_t(4096 + 7), std::size_t(3 << 19)}) {
        SCOPED_TRACE(left);
        writeFile(path, bytes);
        std::optional<RegularFile> file = openAt(path, 0);
        ASSERT_TRUE(file);
        int chunks = 0;
        // The file is cut once, at the second call, while hashing is under way. The expected
        // digest covers only the bytes still there; with 0 left it is the digest of no data, so
        // nothing taken in before the cut may remain in it.
        const std::optional<SHA256Digest> digest = sha256OfFile(*file, context, buffer, [&] {
            if (++chunks == 2)
                fs::resize_file(path, left);
        });
        ASSERT_TRUE(digest);
        EXPECT_EQ(sha256HexString(*digest), sha256Hex(QByteArray::fromStdString(bytes.substr(0, left))));
    }
    // The context is sound afterwards.
    writeFile(path, bytes);
    // The same context and buffer are used again on the whole file, so state left over from a cut
    // file would show in this digest.
    std::optional<RegularFile> file = openAt(path, 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(sha256HexString(*sha256OfFile(*file, context, buffer)), sha256Hex(QByteArray::fromStdString(bytes)));
}

TEST(MappedFileWindowTests, ABusErrorOutsideAGuardedReadStillEndsTheProcess)
{
    // In this style the child process runs the test binary afresh up to the death statement
    // instead of going on from a bare fork, so it also makes its own folder and file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pondlark::testing::TemporaryDirectory folder;
    const fs::path path = folder / "a.bin";
    // 1 MiB, so the file has many pages after the one window of 4096 bytes that both children map
    // before the signal comes.
    writeFile(path, std::string(1 << 20, 'm'));
    // A signal sent to the process, and a fault on a mapping of our own past the file's end.
    EXPECT_EXIT(
        {
            std::optional<RegularFile> file = openAt(path, 0);
            if (!file || !MappedFileWindow::map(file->descriptor(), 0, 4096))
                std::_Exit(2);
            ::raise(SIGBUS);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGBUS), "");
    // Here the fault is real: the file is cut to nothing, so byte 8192 of the mapping has no page
    // behind it. volatile keeps the compiler from dropping the read. Exit codes 2 and 3 mean that
    // the preparation failed; like a normal exit they do not count as killed by SIGBUS.
    EXPECT_EXIT(
        {
            std::optional<RegularFile> file = openAt(path, 0);
            if (!file || !MappedFileWindow::map(file->descriptor(), 0, 4096))
                std::_Exit(2);
            void *mapping = ::mmap(nullptr, 1 << 20, PROT_READ, MAP_SHARED, file->descriptor(), 0);
            if (mapping == MAP_FAILED || ::ftruncate(::open(path.c_str(), O_WRONLY), 0) != 0)
                std::_Exit(3);
            const volatile char *bytes = static_cast<const char *>(mapping);
            std::_Exit(bytes[8192]);
        },
        ::testing::KilledBySignal(SIGBUS), "");
}

} // namespace
