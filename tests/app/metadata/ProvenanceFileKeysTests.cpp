// The version key, the quick fingerprint and the content fingerprint that tie a provenance reading to one version of a file.
#include "metadata/C2PAProvenanceService.h"
#include "platform/SHA256.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

using namespace pondlark;

namespace {

// Both are static member functions, so these pointers can be called without a service object.
// contentFingerprint is called with one or two arguments below, which a single function pointer
// could not do.
constexpr auto provenanceFileVersionKey = &C2PAProvenanceService::provenanceFileVersionKey;
constexpr auto provenanceQuickFingerprint = &C2PAProvenanceService::provenanceQuickFingerprint;

// Creates files with a chosen content and time, because the keys depend on the modification time
// and a test can only predict them when it sets that time itself.
class ProvenanceFileKeys : public ::testing::Test {
protected:
    QTemporaryDir directory;

    // Only builds the path and creates nothing, so an unwritten name such as "missing" stands for
    // a file that does not exist.
    QString path(const char *name) const { return directory.filePath(QString::fromUtf8(name)); }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }

    // The time has to be set last, since writing changes it. The stream is a temporary that is
    // flushed and closed at the end of its statement, before setTime runs.
    static void write(const QString &path, const std::string &bytes, std::int64_t seconds, long nanoseconds)
    {
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc) << bytes;
        setTime(path, seconds, nanoseconds);
    }
    static void setTime(const QString &path, std::int64_t seconds, long nanoseconds)
    {
        // The first entry is the access time, the second the modification time.
        const timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
        // A failure here leaves only this helper; the calling test goes on with the wrong time and
        // reports its own mismatches.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    static quint64 inode(const QString &path)
    {
        // Starts zeroed, so a path that stat cannot read gives file number 0.
        struct stat status {};
        ::stat(QFile::encodeName(path).constData(), &status);
        return quint64(status.st_ino);
    }
};

TEST_F(ProvenanceFileKeys, KeyIsTheStatusAndAnEmptyFileHashesItsTimeAlone)
{
    const QString empty = path("empty");
    write(empty, "", 100, 5);
    // The parts are size, seconds, nanoseconds and file number, joined by colons.
    EXPECT_EQ(provenanceFileVersionKey(url(empty)), QStringLiteral("0:100:5:") + QString::number(inode(empty)));
    // The quick fingerprint leaves the file number out, and its hashed text has no colon at the
    // end.
    EXPECT_EQ(provenanceQuickFingerprint(url(empty)), QStringLiteral("quick1:") + sha256Hex("0:100:5"));

    const QString small = path("small");
    write(small, "abc", 7, 0);
    // The content follows the nanoseconds directly: size 3, time 7 and 0, then "abc".
    EXPECT_EQ(provenanceQuickFingerprint(url(small)), QStringLiteral("quick1:") + sha256Hex("3:7:0abc"));

    EXPECT_FALSE(provenanceFileVersionKey(url(path("missing"))));
    EXPECT_FALSE(provenanceQuickFingerprint(url(path("missing"))));
}

TEST_F(ProvenanceFileKeys, OnlyTheEndsOfLargeFilesCount)
{
    const std::size_t block = 64 * 1024;
    // 128 KiB exactly: the second block is still the middle and leaves the digest alone.
    std::string boundary(2 * block, 'a');
    write(path("boundary"), boundary, 1, 0);
    boundary.back() = 'b';
    write(path("boundary2"), boundary, 1, 0);
    EXPECT_EQ(provenanceQuickFingerprint(url(path("boundary"))), provenanceQuickFingerprint(url(path("boundary2"))));

    // One byte more and the last 64 KiB are read, but the middle never is.
    std::string large(2 * block + 1, 'a');
    large.back() = 'z';
    // The size is 131,073, so the two blocks cover offsets 0 to 65,535 and 65,537 to 131,072.
    const std::string expected =
        std::to_string(large.size()) + ":1:0" + large.substr(0, block) + large.substr(large.size() - block);
    std::string otherMiddle = large;
    // Offset 65,536 is the one byte that belongs to neither end.
    otherMiddle[block] = 'q';
    write(path("large"), large, 1, 0);
    write(path("other"), otherMiddle, 1, 0);
    EXPECT_EQ(provenanceQuickFingerprint(url(path("large"))),
              QStringLiteral("quick1:") + sha256Hex(QByteArrayView(expected.data(), qsizetype(expected.size()))));
    EXPECT_EQ(provenanceQuickFingerprint(url(path("large"))), provenanceQuickFingerprint(url(path("other"))));
    large.back() = 'y';
    // Size and time stay the same and only the last byte differs, so the difference must come from
    // the tail.
    write(path("other"), large, 1, 0);
    EXPECT_NE(provenanceQuickFingerprint(url(path("large"))), provenanceQuickFingerprint(url(path("other"))));
}

TEST_F(ProvenanceFileKeys, TouchedAndRecreatedFiles)
{
    const QString original = path("original");
    write(original, "content", 50, 10);
    const auto key = provenanceFileVersionKey(url(original));
    const auto fingerprint = provenanceQuickFingerprint(url(original));

    // One nanosecond is enough to make another version, though the content is untouched.
    setTime(original, 50, 11);
    EXPECT_NE(provenanceFileVersionKey(url(original)), key);
    EXPECT_NE(provenanceQuickFingerprint(url(original)), fingerprint);

    // The same bytes and time under a new file number: another version, the same content.
    const QString copy = path("copy");
    write(copy, "content", 50, 10);
    // Both files exist until the rename, so their file numbers must differ. Deleting and writing
    // again could be given the old number.
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(original).constData()), 0);
    const auto recreatedKey = provenanceFileVersionKey(url(original));
    ASSERT_TRUE(recreatedKey);
    EXPECT_NE(recreatedKey, key);
    // The file number is left out of this comparison because it is the part that changed.
    EXPECT_TRUE(recreatedKey->startsWith(QStringLiteral("7:50:10:")));
    EXPECT_EQ(provenanceQuickFingerprint(url(original)), fingerprint);
}

TEST_F(ProvenanceFileKeys, ContentFingerprintHashesEveryBlockUnlessStopped)
{
    write(path("empty"), "", 1, 0);
    // The plain digest of the content, without a prefix or the file's time in it.
    EXPECT_EQ(C2PAProvenanceService::contentFingerprint(url(path("empty"))), sha256Hex(""));
    // Not a whole number of blocks, so the last short block counts too.
    const std::string bytes(3 * 65'536 + 17, 'c');
    write(path("blocks"), bytes, 1, 0);
    EXPECT_EQ(C2PAProvenanceService::contentFingerprint(url(path("blocks"))),
              sha256Hex(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
    // Stopping before the call keeps the outcome independent of timing. The same file was hashed
    // just above, so only the token can explain the empty result.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(C2PAProvenanceService::contentFingerprint(url(path("blocks")), stop.get_token()));
    EXPECT_FALSE(C2PAProvenanceService::contentFingerprint(url(path("missing"))));
}

} // namespace
