// The directory walker, the regular-file opener and the SHA-256 layer over generated trees.
#include "platform/DirectoryWalker.h"
#include "platform/RegularFile.h"
#include "platform/SHA256.h"

#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace pondlark;
namespace fs = std::filesystem;

// Builds small trees in a temporary folder of each test's own and checks what is reported about
// them. The walker calls back once per entry, and the answer decides whether it descends, skips or
// stops; walkAll covers the case that always descends, and pathsOf reduces its record to paths for
// comparing order. The last test joins the file opener to the hash layer through a function that
// refills one shared buffer, so each chunk must be used before the next is asked for.
void writeFile(const fs::path &path, const std::string &bytes = "x")
{
    // Missing parents are made here, so a test can name sub/c.jpg without creating sub first.
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the next step looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Seen {
    std::string path;
    FileKind kind;
};

// Collects entries in the order they are visited. Pass result to get the walk's outcome too; null
// leaves it out.
std::vector<Seen> walkAll(const fs::path &root, DirectoryWalker::Result *result = nullptr)
{
    std::vector<Seen> seen;
    const DirectoryWalker::Result walked = DirectoryWalker::walk(root.string(), [&](const DirectoryWalker::Entry &entry) {
        // The relative path is worked out from the text alone, without touching the disk, so a
        // link such as sub/loop keeps its own name instead of being resolved to its target.
        seen.push_back({fs::path(entry.path()).lexically_relative(root).string(), entry.kind()});
        return DirectoryWalker::Visit::descend;
    });
    if (result)
        *result = walked;
    return seen;
}

std::vector<std::string> pathsOf(const std::vector<Seen> &seen)
{
    std::vector<std::string> paths;
    for (const Seen &entry : seen)
        paths.push_back(entry.path);
    return paths;
}

TEST(DirectoryWalkerTests, ListsEachFolderInNameOrderSkippingHiddenEntriesAndNeverFollowingLinks)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "b.jpg");
    writeFile(folder / "a.jpg");
    writeFile(folder / ".hidden.jpg");
    writeFile(folder / ".hidden-folder/inside.jpg");
    writeFile(folder / "sub/c.jpg");
    writeFile(folder / "elsewhere/d.jpg");
    // This link leads back to the root, so a walker that followed it would go round in circles.
    fs::create_directory_symlink(folder.path(), folder / "sub/loop");
    fs::create_directory_symlink(folder / "elsewhere", folder / "link-to-elsewhere");
    // A pipe with a picture's extension: its kind must come from the file system and not from the
    // name.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);

    const std::vector<Seen> seen = walkAll(folder.path());
    // A folder's entries are all visited before any subfolder is entered, so sub comes before
    // elsewhere/d.jpg. Positions 3, 4 and 8, checked below, are link-to-elsewhere, pipe.jpg and
    // sub/loop.
    EXPECT_EQ(pathsOf(seen), (std::vector<std::string>{"a.jpg", "b.jpg", "elsewhere", "link-to-elsewhere",
                                                        "pipe.jpg", "sub", "elsewhere/d.jpg", "sub/c.jpg",
                                                        "sub/loop"}));
    EXPECT_EQ(seen[3].kind, FileKind::symbolicLink);
    EXPECT_EQ(seen[4].kind, FileKind::other);
    EXPECT_EQ(seen[8].kind, FileKind::symbolicLink);
}

// A caller told each folder's names before their visits gets them in the very order it is then
// asked about them, hidden ones left out.
TEST(DirectoryWalkerTests, TellsEachFolderItsNamesInVisitOrderBeforeTheFirstVisit)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "b.jpg");
    writeFile(folder / "a.jpg");
    writeFile(folder / ".hidden.jpg");
    writeFile(folder / "sub/d.jpg");
    writeFile(folder / "sub/c.jpg");
    std::vector<std::string> events;
    DirectoryWalker::Options options;
    options.beforeEntries = [&](const std::string &folderPath, const std::vector<std::string_view> &names) {
        // The root relative to itself is a single dot, which gives the "told ." in the expected
        // events.
        std::string told = "told " + fs::path(folderPath).lexically_relative(folder.path()).string() + ":";
        for (const std::string_view name : names)
            told += " " + std::string(name);
        events.push_back(told);
    };
    DirectoryWalker::walk(
        folder.path().string(),
        [&](const DirectoryWalker::Entry &entry) {
            events.push_back("visit " + fs::path(entry.path()).lexically_relative(folder.path()).string());
            return DirectoryWalker::Visit::descend;
        },
        options);
    // Each told line stands directly before the visits it announces, and sub's names are told only
    // after the root's visits are over.
    EXPECT_EQ(events,
              (std::vector<std::string>{"told .: a.jpg b.jpg sub", "visit a.jpg", "visit b.jpg", "visit sub",
                                        "told sub: c.jpg d.jpg", "visit sub/c.jpg", "visit sub/d.jpg"}));
}

TEST(DirectoryWalkerTests, StopsWhenAskedAndNeverEntersALinkBackToTheRoot)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "one/a.jpg");
    writeFile(folder / "two/b.jpg");
    int visits = 0;
    const DirectoryWalker::Result result = DirectoryWalker::walk(folder.path().string(), [&](const auto &) {
        // The count rises before it is compared: the first visit descends and the second stops, so
        // neither a.jpg nor b.jpg is reached.
        return ++visits == 2 ? DirectoryWalker::Visit::stop : DirectoryWalker::Visit::descend;
    });
    EXPECT_TRUE(result.wasStopped);
    EXPECT_EQ(visits, 2);

    // The root given twice (through a link) is still one folder per walk.
    fs::create_directory_symlink(folder.path(), folder / "one/back");
    std::size_t count = 0;
    // The walk starts at a link and does enter it, since it was given as the root. The same link
    // met as an entry inside one is counted but not entered.
    DirectoryWalker::walk((folder / "one/back").string(), [&](const DirectoryWalker::Entry &entry) {
        ++count;
        // A bound well above the expected five, so that entering the link again shows up with the
        // path where it happened.
        EXPECT_LT(count, 20U) << entry.path();
        return DirectoryWalker::Visit::descend;
    });
    EXPECT_EQ(count, 5U); // one, two, one/a.jpg, one/back (a link), two/b.jpg
}

TEST(DirectoryWalkerTests, ReadsEntryValuesWithoutFollowingLinks)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "a.jpg", "12345");
    fs::create_symlink(folder / "a.jpg", folder / "link.jpg");
    std::vector<std::optional<FileEntryValues>> values;
    DirectoryWalker::walk(folder.path().string(), [&](const DirectoryWalker::Entry &entry) {
        values.push_back(entry.values());
        return DirectoryWalker::Visit::skip;
    });
    ASSERT_EQ(values.size(), 2U);
    // Both values must exist before they are dereferenced below. Name order puts a.jpg first and
    // link.jpg second.
    ASSERT_TRUE(values[0] && values[1]);
    EXPECT_EQ(values[0]->kind, FileKind::regularFile);
    EXPECT_EQ(values[0]->values.sizeBytes, 5);
    EXPECT_TRUE(values[0]->values.modifiedAt);
    EXPECT_EQ(values[1]->kind, FileKind::symbolicLink);
}

// An entry's values read after the walk, on another thread, come from the folder it was listed
// in, even once that folder was moved away and a link to another folder put in its place.
TEST(DirectoryWalkerTests, ReadsAnEntrysValuesLaterFromTheFolderItWasListedIn)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "Shoot/a.jpg", "12345");
    writeFile(folder / "Shoot/b.jpg", "1");
    // The sizes tell the files apart: 5 bytes for the a.jpg that was listed, 7 for the one the
    // path leads to after the swap.
    writeFile(folder / "Elsewhere/a.jpg", "1234567");
    std::vector<DirectoryWalker::LaterEntry> later;
    DirectoryWalker::walk((folder / "Shoot").string(), [&](const DirectoryWalker::Entry &entry) {
        // An entry is turned into its later form during its own visit; that form is what may be
        // kept and read once the walk is over.
        later.push_back(entry.later());
        return DirectoryWalker::Visit::skip;
    });
    ASSERT_EQ(later.size(), 2U);
    EXPECT_TRUE(later[0].inSameFolderAs(later[1]));
    fs::rename(folder / "Shoot", folder / "Moved");
    fs::create_directory_symlink(folder / "Elsewhere", folder / "Shoot");
    // b.jpg goes from the moved folder itself, so its values can no longer be read and must come
    // back empty.
    fs::remove(folder / "Moved/b.jpg");

    std::vector<std::optional<FileEntryValues>> values;
    // The thread is joined in the same statement, so the captured locals outlive it and values is
    // complete before it is checked.
    std::thread([&] {
        for (const DirectoryWalker::LaterEntry &entry : later)
            values.push_back(entry.values());
    }).join();
    ASSERT_TRUE(values[0]);
    EXPECT_EQ(values[0]->kind, FileKind::regularFile);
    EXPECT_EQ(values[0]->values.sizeBytes, 5);
    EXPECT_FALSE(values[1]) << "b.jpg is gone";
}

TEST(DirectoryWalkerTests, ReportsFoldersItCannotRead)
{
    pondlark::testing::TemporaryDirectory folder;
    writeFile(folder / "open/a.jpg");
    writeFile(folder / "closed/b.jpg");
    fs::permissions(folder / "closed", fs::perms::none);
    // The root and the open folder are opened to everyone, because the walk below runs without the
    // privileges of the user who made them.
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder / "open", fs::perms::all);
    const std::string root = folder.path().string();
    // A privileged user can read a folder whatever its permission bits say, so closed would not
    // count as unreadable without this.
    pondlark::testing::runUnprivileged([&] {
        DirectoryWalker::Result result;
        const std::vector<Seen> seen = walkAll(root, &result);
        // closed itself is still visited, because its name comes from listing the parent; only
        // b.jpg inside it is missing.
        EXPECT_EQ(pathsOf(seen), (std::vector<std::string>{"closed", "open", "open/a.jpg"}));
        EXPECT_EQ(result.unreadableFolders, std::vector<std::string>{root + "/closed"});
    });
}

TEST(DirectoryWalkerTests, PackageTypesAreKnownByExtension)
{
    EXPECT_TRUE(isPackageDirectoryExtension("plk"));
    EXPECT_TRUE(isPackageDirectoryExtension("sparsebundle"));
    EXPECT_FALSE(isPackageDirectoryExtension("photos"));
    EXPECT_FALSE(isPackageDirectoryExtension(""));
}

TEST(RegularFileTests, RefusesAFIFOWithoutBlockingAndReadsThroughALink)
{
    pondlark::testing::TemporaryDirectory folder;
    // A plain open of a pipe for reading waits for a writer, and none ever comes here, so an
    // opener that blocks would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    EXPECT_FALSE(RegularFile::open(QString::fromStdString((folder / "pipe.jpg").string())));
    EXPECT_FALSE(RegularFile::open(QString::fromStdString(folder.path().string())));
    EXPECT_FALSE(RegularFile::open(QString::fromStdString((folder / "missing.jpg").string())));

    writeFile(folder / "a.jpg", "abc");
    fs::create_symlink(folder / "a.jpg", folder / "link.jpg");
    std::optional<RegularFile> file = RegularFile::open(QString::fromStdString((folder / "link.jpg").string()));
    ASSERT_TRUE(file);
    // Unlike the walker, the opener follows the link: the values are those of a.jpg, a regular
    // file of 3 bytes.
    EXPECT_EQ(file->openedValues().kind, FileKind::regularFile);
    EXPECT_EQ(file->openedValues().values.sizeBytes, 3);
    // Just written, so in memory; advice to read soon reads nothing of its own: the reads still
    // start at the first byte.
    EXPECT_TRUE(file->isInMemory());
    file->adviseReadSoon();
    char buffer[8];
    EXPECT_EQ(file->readNext(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // Zero marks the end of the file, distinct from the negative count that marks a failed read.
    EXPECT_EQ(file->readNext(buffer, sizeof buffer), 0);
}

TEST(SHA256Tests, StreamsAFileInChunksWithOneReusableContext)
{
    pondlark::testing::TemporaryDirectory folder;
    const std::string bytes(3000, 'q');
    writeFile(folder / "a.bin", bytes);
    writeFile(folder / "empty.bin", "");
    SHA256Context context;
    std::vector<std::byte> buffer(1024);
    // The file read into buffer, one read at a time, as chunks.
    const auto chunksOf = [&](RegularFile &file) {
        return [&file, &buffer]() -> SHA256Chunk {
            // A failed read becomes an empty optional, while the end of the file becomes a span of
            // length zero; the two must stay distinct, or a broken read would pass for a complete
            // file.
            const std::ptrdiff_t count = file.readNext(buffer.data(), buffer.size());
            if (count < 0)
                return std::nullopt;
            return std::span<const std::byte>(buffer.data(), std::size_t(count));
        };
    };
    int chunks = 0;
    // The second round hashes the same bytes with the used context, so state left over from the
    // first would change the digest.
    for (int round = 0; round < 2; ++round) {
        std::optional<RegularFile> file = RegularFile::open(QString::fromStdString((folder / "a.bin").string()));
        ASSERT_TRUE(file);
        const std::optional<SHA256Digest> digest = sha256OfChunks(context, chunksOf(*file), [&] { ++chunks; });
        ASSERT_TRUE(digest);
        EXPECT_EQ(sha256HexString(*digest), sha256Hex(QByteArray::fromStdString(bytes)));
    }
    // 3000 bytes in a buffer of 1024 make chunks of 1024, 1024 and 952. That is three per round
    // and six in all; the empty chunk at the end is not counted.
    EXPECT_EQ(chunks, 6);
    std::optional<RegularFile> empty = RegularFile::open(QString::fromStdString((folder / "empty.bin").string()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(sha256HexString(*sha256OfChunks(context, chunksOf(*empty))),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

} // namespace
