// The collection archive: what it holds and how, the same bytes whichever thread writes them, the
// refusals and failed writes that leave nothing behind, the stop, and (labelled slow) the ZIP64 fields of a file above 4 GiB and of more than 65,535 entries.
#include "export/CollectionArchiveWriter.h"

#include "ZipEntries.h"
#include "ZipToolChecks.h"
#include "CollectionExportTesting.h"
#include "platform/CancellationError.h"
#include "support/FileBytes.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

using testing::qPath;

// The stream is a temporary that closes at the end of its statement, so all the bytes are on the
// file before the mode and times are set. Setting the time last matters, since a later write would
// move it to now. chmod gives the exact mode, where a mode passed at creation would be cut by the
// umask.
void writeFile(const std::filesystem::path &path, const std::string &bytes, mode_t mode, std::time_t modified)
{
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), mode);
    // The first element is the access time and the second the modification time, both in whole
    // seconds.
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Members are built in the order declared, so folder must stay first: trip and archive are paths
// inside it. The archive lies beside the Trip folder rather than in it, so it never becomes part
// of what it packs.
struct CollectionArchive : ::testing::Test {
    testing::TemporaryDirectory folder;
    std::filesystem::path trip = folder.path() / "Trip";
    QString archive = qPath(folder.path() / "Trip.zip");
    CollectionArchive() { std::filesystem::create_directories(trip / "Images"); }
};

TEST_F(CollectionArchive, HoldsTheTopFolderWithModesTimesAndStoredMedia)
{
    // Both files get the same easily compressed text. beach.JPG is still expected as stored, which
    // shows that the name decides and not the content, and that an upper-case suffix counts.
    const std::string text(20'000, 'a');
    const std::time_t modified = 1'600'000'000; // September 2020
    writeFile(trip / "Images" / "beach.JPG", text, 0640, modified);
    writeFile(trip / "Images" / "notes.txt", text, 0600, modified);
    writeFile(trip / "Images" / "empty.tif", "", 0644, modified);
    // thumbnails stays empty, so it reaches the unpacked copy only if folders get entries of their
    // own.
    std::filesystem::create_directories(trip / "Trip.plk" / "thumbnails");

    CollectionArchiveWriter::archiveFolder(qPath(trip), archive);

    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(archive);
    std::vector<std::pair<QString, std::uint32_t>> names;
    for (const testing::ZipEntry &entry : entries)
        names.emplace_back(entry.name, entry.method);
    const std::vector<std::pair<QString, std::uint32_t>> expected{
        {"Trip/", 0},           {"Trip/Images/", 0}, {"Trip/Images/beach.JPG", 0}, {"Trip/Images/empty.tif", 8},
        {"Trip/Images/notes.txt", 8}, {"Trip/Trip.plk/", 0}, {"Trip/Trip.plk/thumbnails/", 0}};
    // The empty .tif keeps method 8: having no data does not turn a deflated entry into a stored
    // one.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(entries[2].data, QByteArray::fromStdString(text));
    EXPECT_EQ(entries[4].data, QByteArray::fromStdString(text));
    testing::expectZipToolsAccept(archive);

    // The modes and times are read from what unzip writes to disk, so they are checked as another
    // program understands them and not only as raw header fields.
    const std::filesystem::path unpacked = folder.path() / "unpacked";
    testing::unzipInto(archive, qPath(unpacked));
    struct stat status {};
    ASSERT_EQ(::stat((unpacked / "Trip" / "Images" / "beach.JPG").c_str(), &status), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, modified);
    ASSERT_EQ(::stat((unpacked / "Trip" / "Images" / "notes.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(std::filesystem::is_directory(unpacked / "Trip" / "Trip.plk" / "thumbnails"));
}

// A switch of the writer, set for the life of a test's scope and on again after it.
template <void (*set)(bool)>
struct WriterSwitch {
    // The setter is a template argument, so each setter makes a type of its own, and the state it
    // changes belongs to the writer and outlives the test. The destructor also runs when a failed
    // ASSERT returns early. It sets true rather than the earlier value, so a nested switch of the
    // same type would end an outer "off".
    explicit WriterSwitch(bool on) { set(on); }
    ~WriterSwitch() { set(true); }
};
// The writes on the reading thread or on a thread of their own.
using WritesOnOwnThread = WriterSwitch<&CollectionArchiveWriter::setWritesOnOwnThread>;
// Stored data through minizip or read straight into the output.
using WritesStoredDataItself = WriterSwitch<&CollectionArchiveWriter::setWritesStoredDataItself>;

// Bytes that neither repeat nor compress, like the media they stand for.
std::string mediaBytes(std::size_t size)
{
    std::string media(size, '\0');
    // Each byte depends on its index alone, so the same size gives the same bytes on every call.
    // The index is 64 bits wide here, and the cast keeps the low eight bits after the shift: index
    // 1 gives 2,654,435,761 >> 13 = 324,027, whose low byte is 187, and index 2 gives 119.
    for (std::size_t index = 0; index < media.size(); ++index)
        media[index] = char((index * 2'654'435'761U) >> 13);
    return media;
}

TEST_F(CollectionArchive, WritingOnItsOwnThreadGivesTheSameBytes)
{
    // Larger than the pieces the thread writes, and not a multiple of them, so that pieces end in
    // the middle of an entry and each entry's header is amended after its data went ahead.
    const std::string media = mediaBytes((9 << 20) + 12'345);
    writeFile(trip / "Images" / "a.MOV", media, 0644, 1'600'000'000);
    writeFile(trip / "Images" / "b.txt", std::string(5 << 20, 't'), 0600, 1'600'000'000);
    writeFile(trip / "Images" / "c.jpg", "small", 0644, 1'600'000'000);

    const QString threaded = qPath(folder.path() / "threaded.zip");
    const QString direct = qPath(folder.path() / "direct.zip");
    {
        // The braces end each switch before the next archive is made, so the two settings never
        // overlap. The archives need different names because an existing file is refused.
        const WritesOnOwnThread writes(true);
        CollectionArchiveWriter::archiveFolder(qPath(trip), threaded);
    }
    {
        const WritesOnOwnThread writes(false);
        CollectionArchiveWriter::archiveFolder(qPath(trip), direct);
    }
    const QByteArray bytes = testing::readFile(threaded);
    // A stored .MOV makes the archive larger than its media. This also keeps the comparison below
    // from passing on two empty reads.
    EXPECT_GT(bytes.size(), qsizetype(media.size()));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(bytes == testing::readFile(direct));
    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(threaded);
    // Two folders and three files; entries[2] is a.MOV.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[2].data == QByteArray::fromStdString(media));
    testing::expectZipToolsAccept(threaded);
}

TEST_F(CollectionArchive, StoredDataWrittenBesideMinizipGivesTheSameBytes)
{
    // Stored entries empty, small, and across several of the writing thread's pieces, with a
    // deflated one and a folder between them, so that the sizes put right afterwards are those of
    // the right entries in both headers.
    const std::string media = mediaBytes((9 << 20) + 12'345);
    writeFile(trip / "Images" / "a.MOV", media, 0644, 1'600'000'000);
    writeFile(trip / "Images" / "b.txt", std::string(70'000, 't'), 0600, 1'600'000'000);
    writeFile(trip / "Images" / "c.jpg", "small", 0644, 1'600'000'000);
    writeFile(trip / "Images" / "d.png", "", 0644, 1'600'000'000);
    std::filesystem::create_directories(trip / "Images" / "e");
    writeFile(trip / "Images" / "e" / "f.heic", media.substr(0, 3 << 20), 0644, 1'600'000'000);

    const QString throughMinizip = qPath(folder.path() / "minizip.zip");
    {
        // This archive is the reference. Once the scope ends the switch is on again, so both
        // archives in the loop are written with stored data going round minizip.
        const WritesStoredDataItself stored(false);
        CollectionArchiveWriter::archiveFolder(qPath(trip), throughMinizip);
    }
    const QByteArray expected = testing::readFile(throughMinizip);
    for (const bool ownThread : {true, false}) {
        const WritesOnOwnThread writes(ownThread);
        const QString beside = qPath(folder.path() / (ownThread ? "threaded.zip" : "direct.zip"));
        CollectionArchiveWriter::archiveFolder(qPath(trip), beside);
        EXPECT_TRUE(testing::readFile(beside) == expected) << ownThread;
        const std::vector<testing::ZipEntry> entries = testing::readZipEntries(beside);
        // In order: Trip/, Images/, a.MOV, b.txt, c.jpg, d.png, e/ and f.heic. Index 4 is
        // therefore the small stored file just after the deflated one, and index 7 the large one
        // in the inner folder.
        ASSERT_EQ(entries.size(), 8u) << ownThread;
        EXPECT_TRUE(entries[2].data == QByteArray::fromStdString(media)) << ownThread;
        EXPECT_EQ(entries[4].data, QByteArray("small")) << ownThread;
        EXPECT_TRUE(entries[7].data == QByteArray::fromStdString(media.substr(0, 3 << 20))) << ownThread;
        testing::expectZipToolsAccept(beside);
    }
}

// As a full disk would, a limit on the size of files makes a write fail partway.
TEST_F(CollectionArchive, AFailedWriteLeavesNoArchive)
{
    // A .jpg is stored, so its 12 MiB must all go to the archive and pass the 5 MiB limit.
    // Compressed, a run of one letter would shrink far below it. The sources are written before
    // the limit is set, as it holds for every file this process writes.
    writeFile(trip / "Images" / "a.jpg", std::string(12 << 20, 'a'), 0644, 0);
    writeFile(trip / "Images" / "b.txt", "after", 0644, 0);
    for (const bool ownThread : {true, false}) {
        const WritesOnOwnThread writes(ownThread);
        // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
        // fails with an error instead, which the writer can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        limited.rlim_cur = 5 << 20;
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // Stays empty if nothing is thrown, and then the comparison below fails. The limit and the
        // signal handler are put back before any check.
        QString message;
        try {
            CollectionArchiveWriter::archiveFolder(qPath(trip), archive);
        } catch (const CollectionExportFailure &failure) {
            message = failure.message();
        }
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
        EXPECT_EQ(message, QStringLiteral("Could not create ZIP.")) << ownThread;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "Trip.zip")) << ownThread;
    }
}

// The last suffix counts, in any case: a.JPEG is stored, while a.jpg.txt and the suffixless README
// are not.
TEST_F(CollectionArchive, StoresOnlyMediaThatIsAlreadyCompressed)
{
    for (const char *name : {"a.jpg", "a.JPEG", "a.heic", "a.png", "a.mov", "a.MP4", "a.m4a", "a.zip"})
        EXPECT_TRUE(CollectionArchiveWriter::storesUncompressed(QString::fromLatin1(name))) << name;
    for (const char *name : {"a.tif", "a.dng", "catalog.sqlite", "README", "a.jpg.txt"})
        EXPECT_FALSE(CollectionArchiveWriter::storesUncompressed(QString::fromLatin1(name))) << name;
}

TEST_F(CollectionArchive, RefusalsLeaveNoArchiveAndNothingReplaced)
{
    writeFile(trip / "Images" / "a.txt", "a", 0644, 0);
    std::filesystem::create_symlink("/etc/passwd", trip / "Images" / "link.txt");
    try {
        CollectionArchiveWriter::archiveFolder(qPath(trip), archive);
        // FAIL returns from the test at once, so the second half does not run against an archive
        // that should not exist.
        FAIL() << "a link was archived";
    } catch (const CollectionExportFailure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Could not create ZIP."));
    }
    // symlink_status does not follow links, so even a dangling link left at the path would be
    // noticed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.path() / "Trip.zip")));

    // With the link gone, the only reason left to refuse is the file already at the archive's
    // path. Its content is read back to show that the refusal neither replaced nor removed it.
    std::filesystem::remove(trip / "Images" / "link.txt");
    writeFile(folder.path() / "Trip.zip", "kept", 0644, 0);
    EXPECT_THROW(CollectionArchiveWriter::archiveFolder(qPath(trip), archive), CollectionExportFailure);
    QFile kept(archive);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}

// Device and inode identify the file and the size shows whether it grew or shrank since it was
// planned. The check is an EXPECT because ASSERT can only be used in a function that returns void.
CollectionArchiveSource sourceOf(const std::filesystem::path &path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return {qPath(path), std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size)};
}

TEST_F(CollectionArchive, ALinkGivenASourceIsArchivedAsThatFileInItsPlace)
{
    const std::filesystem::path original = folder.path() / "original.jpg";
    writeFile(original, "the original", 0640, 1'600'000'000);
    writeFile(trip / "Images" / "b.txt", "b", 0644, 0);
    // The link points somewhere else: the archive reads the source it was given, never the link.
    std::filesystem::create_symlink("/etc/passwd", trip / "Images" / "a.jpg");

    // Sources are keyed by the entry's name in the archive, which starts with the top folder and
    // not with a path on disk. The empty third argument is the stop check.
    CollectionArchiveWriter::archiveFolder(qPath(trip), archive, {}, {{"Trip/Images/a.jpg", sourceOf(original)}});

    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(archive);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].name, QStringLiteral("Trip/Images/a.jpg"));
    EXPECT_EQ(entries[2].data, QByteArray("the original"));
    EXPECT_EQ(entries[3].name, QStringLiteral("Trip/Images/b.txt"));
    testing::expectZipToolsAccept(archive);
    const std::filesystem::path unpacked = folder.path() / "unpacked";
    testing::unzipInto(archive, qPath(unpacked));
    struct stat status {};
    // lstat looks at the unpacked entry itself, so a link there could not pass for the file it
    // points to. The mode and time expected are those of the source.
    ASSERT_EQ(::lstat((unpacked / "Trip" / "Images" / "a.jpg").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1'600'000'000);
}

TEST_F(CollectionArchive, ALinkedSourceThatChangedOrWasNotMetLeavesNoArchive)
{
    const std::filesystem::path original = folder.path() / "original.jpg";
    const std::filesystem::path elsewhere = folder.path() / "elsewhere.jpg";
    writeFile(original, "the original", 0644, 0);
    // Both texts are 12 bytes long, so the size cannot tell this file from the original; the
    // file's identity has to.
    writeFile(elsewhere, "another file", 0644, 0);
    // Following this link would give the planned device, inode and size, so it can be refused only
    // for being a link.
    std::filesystem::create_symlink(original, folder.path() / "through-link.jpg");
    std::filesystem::create_symlink(original, trip / "Images" / "a.jpg");
    const CollectionArchiveSource planned = sourceOf(original);
    CollectionArchiveSource otherFile = planned;
    otherFile.path = qPath(elsewhere);
    CollectionArchiveSource grown = planned;
    grown.bytes += 1;
    CollectionArchiveSource throughLink = planned;
    throughLink.path = qPath(folder.path() / "through-link.jpg");
    CollectionArchiveSource vanished = planned;
    vanished.path = qPath(folder.path() / "vanished.jpg");
    // Each case departs from a valid plan in one way. In the last one a.jpg has its proper source,
    // so the refusal comes from z.jpg, which no entry in the folder matches. A source left over
    // therefore fails the archive rather than being ignored.
    const std::vector<std::pair<const char *, std::map<QByteArray, CollectionArchiveSource>>> cases{
        {"another file at the path", {{"Trip/Images/a.jpg", otherFile}}},
        {"another size", {{"Trip/Images/a.jpg", grown}}},
        {"a link at the path", {{"Trip/Images/a.jpg", throughLink}}},
        {"a vanished file", {{"Trip/Images/a.jpg", vanished}}},
        {"a link without a source", {{"Trip/Images/other.jpg", planned}}},
        {"a source the walk does not meet", {{"Trip/Images/a.jpg", planned}, {"Trip/Images/z.jpg", planned}}},
    };
    for (const auto &[label, sources] : cases) {
        try {
            CollectionArchiveWriter::archiveFolder(qPath(trip), archive, {}, sources);
            // Unlike FAIL, this goes on to the remaining cases.
            ADD_FAILURE() << label << ": archived";
        } catch (const CollectionExportFailure &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Could not create ZIP.")) << label;
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder.path() / "Trip.zip"))) << label;
    }
}

TEST_F(CollectionArchive, AStopRemovesThePartialArchive)
{
    writeFile(trip / "Images" / "big.txt", std::string(3 << 20, 'b'), 0644, 0);
    int asked = 0;
    // The first two calls answer no and the third yes. A stop surfaces as CancellationError and
    // not as CollectionExportFailure, so a caller can tell it from a failed write.
    EXPECT_THROW(CollectionArchiveWriter::archiveFolder(qPath(trip), archive, [&asked] { return ++asked > 2; }),
                 CancellationError);
    EXPECT_EQ(asked, 3); // once per MiB read
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Trip.zip"));
}

// unzip's listing says each entry was made on Unix ("unx"), so it takes the entry's mode from its
// external attributes and its name as written.
void expectListedAsMadeOnUnix(const QString &archive)
{
    QProcess listing;
    // -Z makes unzip list in the style of zipinfo, one line for each entry.
    listing.start(QStringLiteral("unzip"), {QStringLiteral("-Z"), archive});
    ASSERT_TRUE(listing.waitForFinished(-1));
    EXPECT_EQ(listing.exitCode(), 0);
    int entries = 0;
    for (const QByteArray &line : listing.readAllStandardOutput().split('\n')) {
        // Entry lines begin with the mode string, "-" for a file and "d" for a folder. The heading
        // and the totals begin otherwise and are skipped.
        if (line.startsWith('-') || line.startsWith('d')) {
            ++entries;
            EXPECT_TRUE(line.contains(" 4.5 unx ")) << line.toStdString();
        }
    }
    // Without this, a listing in which no line was recognised would pass.
    EXPECT_GT(entries, 0);
}

// The ZIP64 threshold lowered for the life of a test's scope.
struct Zip64Threshold {
    // The threshold belongs to the writer and not to one archive, so the destructor must put the
    // normal constant back or later tests would write ZIP64 entries too.
    explicit Zip64Threshold(std::uint64_t bytes) { CollectionArchiveWriter::setZip64EntryThresholdForTesting(bytes); }
    ~Zip64Threshold()
    {
        CollectionArchiveWriter::setZip64EntryThresholdForTesting(CollectionArchiveWriter::zip64EntryThreshold);
    }
};

TEST_F(CollectionArchive, Zip64EntriesAreMadeOnUnixLikeTheOthers)
{
    // The sizes fall on both sides of 1,000 bytes: 20,000 and 5,000 above, 19 for small.txt. The
    // 20,000 equal letters deflate to far less than 1,000 and the entry is still expected to be
    // ZIP64, so the size before compression decides.
    const Zip64Threshold threshold(1'000);
    const std::string text(20'000, 'z');
    writeFile(trip / "Images" / "caf\u00E9 \"notes\".txt", text, 0640, 1'600'000'000);
    writeFile(trip / "Images" / "beach.jpg", mediaBytes(5'000), 0600, 1'600'000'000);
    writeFile(trip / "Images" / "small.txt", "below the threshold", 0604, 1'600'000'000);

    CollectionArchiveWriter::archiveFolder(qPath(trip), archive);

    const std::vector<testing::ZipEntry> entries = testing::readZipEntries(archive);
    ASSERT_EQ(entries.size(), 5u);
    // The modes are octal and include the file type: 040000 for a folder, 0100000 for a regular
    // file.
    const std::map<QString, std::pair<std::uint32_t, bool>> expected{
        {"Trip/", {040755, false}},
        {"Trip/Images/", {040755, false}},
        {"Trip/Images/beach.jpg", {0100600, true}},
        {"Trip/Images/caf\u00E9 \"notes\".txt", {0100640, true}},
        {"Trip/Images/small.txt", {0100604, false}}};
    for (const testing::ZipEntry &entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        ASSERT_TRUE(expected.contains(entry.name));
        const auto [mode, zip64] = expected.at(entry.name);
        // The high byte 3 stands for Unix and the low byte 45 for ZIP version 4.5, together 813.
        // It is expected of the entries without ZIP64 fields as well.
        EXPECT_EQ(entry.versionMadeBy, (3u << 8) | 45u);
        // Folder modes are left out because the folders were created under the umask of whoever
        // runs the test.
        if (!entry.name.endsWith(u'/')) {
            // The upper 16 bits of the external attributes hold the Unix mode.
            EXPECT_EQ(entry.externalAttributes >> 16, mode);
        }
        // A ZIP64 entry's local header holds the ZIP64 extra field (tag 1), the others none.
        bool hasZip64Field = false;
        // Each extra field is a two-byte tag, a two-byte length and then its data, so the step is
        // 4 plus the length: a field with 16 bytes of data moves on by 20. The loop condition
        // keeps the tag and length within the buffer.
        for (qsizetype at = 0; at + 4 <= entry.localExtraField.size();
             at += 4 + testing::u16(entry.localExtraField, at + 2))
            hasZip64Field = hasZip64Field || testing::u16(entry.localExtraField, at) == 1;
        EXPECT_EQ(hasZip64Field, zip64);
    }
    EXPECT_EQ(entries[3].data, QByteArray::fromStdString(text));
    testing::expectZipToolsAccept(archive);
    expectListedAsMadeOnUnix(archive);

    const std::filesystem::path unpacked = folder.path() / "unpacked";
    testing::unzipInto(archive, qPath(unpacked));
    struct stat status {};
    ASSERT_EQ(::stat((unpacked / "Trip" / "Images" / "caf\u00E9 \"notes\".txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat((unpacked / "Trip" / "Images" / "beach.jpg").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Slow: registered apart under the CTest label "slow" (tests/CMakeLists.txt).
TEST_F(CollectionArchive, DISABLED_SlowSparseFileAboveFourGiBTakesZip64)
{
    // Writing three bytes at size - 3 gives the file its full length with a hole before them,
    // which reads as zeros and takes almost no disk space. The ASSERTs return from the lambda
    // only.
    const auto sparseFile = [](const std::filesystem::path &path, off_t size) {
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::pwrite(descriptor, "end", 3, size - 3), 3);
        ::close(descriptor);
    };
    // The cast comes before the shift because 4 << 30 does not fit an int. The result is
    // 4,609,540,096 bytes, beyond what a 32-bit size field can hold.
    sparseFile(trip / "Images" / "sparse.bin", (off_t(4) << 30) + (off_t(300) << 20));
    writeFile(trip / "Images" / "after.txt", "after the big one", 0644, 0);
    // Stored, so that what follows it starts beyond 4 GiB: the central record of the small stored
    // file after it takes a ZIP64 offset.
    sparseFile(trip / "Images" / "sparse.mov", (off_t(4) << 30) + (off_t(1) << 20));
    // The name sorts after sparse.mov, which puts this entry behind the 4 GiB of stored data.
    writeFile(trip / "Images" / "tail.jpg", "stored after the big ones", 0644, 0);

    CollectionArchiveWriter::archiveFolder(qPath(trip), archive);
    testing::expectZipToolsAccept(archive);
    // Entries whose sizes or header offsets need ZIP64 fields included.
    expectListedAsMadeOnUnix(archive);
}

// The classic end record counts entries in 16 bits. The 66,000 files and two folders make 66,002,
// which cut to 16 bits would read as 466. The DISABLED_ prefix keeps GoogleTest from running this
// unless disabled tests are asked for.
TEST_F(CollectionArchive, DISABLED_SlowMoreThan65535EntriesTakeZip64)
{
    for (int index = 0; index < 66'000; ++index)
        std::ofstream(trip / "Images" / ("f" + std::to_string(index) + ".txt")) << index;
    CollectionArchiveWriter::archiveFolder(qPath(trip), archive);
    testing::expectZipToolsAccept(archive);
    QProcess listing;
    // Python's zipfile counts the names it reads from the central directory, a reader independent
    // of the writer.
    listing.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"), QStringLiteral("import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))"),
                   archive});
    ASSERT_TRUE(listing.waitForFinished(-1));
    EXPECT_EQ(listing.readAllStandardOutput().trimmed(), QByteArray("66002"));
}

} // namespace
} // namespace pondlark
