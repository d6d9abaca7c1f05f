// The archive read back byte by byte: header fields, methods, the fixed date, UTF-8 names, the
// size and count refusals that leave the file as it was, and the standard tools' integrity tests.
#include "export/ZipArchiveWriter.h"

#include "support/TemporaryDirectory.h"
#include "ZipEntries.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <zlib.h>

namespace pondlark {
namespace {

using testing::inflateRaw;
using testing::u16;
using testing::u32;

// Drives ZipArchiveWriter against real files and compares the bytes on disk with the ZIP layout.
// Apart from the deflate test, each test gives the writer a path in its own temporary folder,
// appends entries, ends with finish or closeQuietly where a writer was left open, and reads the
// file back. The two data builders supply opposite cases, text that shrinks under deflate and
// noise that does not, so both storage methods occur. localEntryAt decodes one local header and
// its data, and the walk over a whole archive depends on entries lying back to back from offset 0.
// Refusals are checked by comparing offset, entry count or file content afterwards.
QByteArray readAll(const std::filesystem::path &path)
{
    QFile file(QString::fromStdString(path.string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Two hundred nearly identical XML fragments, repetitive enough that the deflated form is
// certainly smaller than the input. The header test needs that to see method 8 chosen.
QByteArray compressibleText()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "<a:p><a:r><a:t>line " + QByteArray::number(i) + "</a:t></a:r></a:p>";
    return text;
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so sizes and the choice between stored and
    // deflated do not vary between runs.
    QRandomGenerator generator(74);
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

// One decoded local file header. Method stands before flags here although flags come first in the
// file (offset 6 against 8), so the positional initialiser in localEntryAt must follow this order
// and not the file's.
struct LocalEntry {
    std::uint32_t method, flags, time, date, crc, compressedSize, uncompressedSize, nameLength, extraLength;
    QByteArray name, data;
};

// Decodes the local header at the given offset. The fixed part is 30 bytes, followed by name,
// extra field and data, so data starts at 30 + nameLength + extraLength. The signature and the
// version needed (20, meaning 2.0) are only expected, so a wrong offset reports a failure and
// still returns whatever was read.
LocalEntry localEntryAt(const QByteArray &file, qsizetype at)
{
    EXPECT_EQ(u32(file, at), 0x04034B50u);
    EXPECT_EQ(u16(file, at + 4), 20u);
    LocalEntry entry{u16(file, at + 8),  u16(file, at + 6),  u16(file, at + 10), u16(file, at + 12),
                     u32(file, at + 14), u32(file, at + 18), u32(file, at + 22), u16(file, at + 26),
                     u16(file, at + 28), {},                 {}};
    entry.name = file.mid(at + 30, entry.nameLength);
    entry.data = file.mid(at + 30 + entry.nameLength + entry.extraLength, entry.compressedSize);
    return entry;
}

TEST(ZipArchiveWriterTests, AnArchiveWithoutEntriesIsTheEndRecordAlone)
{
    testing::TemporaryDirectory folder;
    ZipArchiveWriter writer(pathText(folder / "empty.zip"));
    writer.finish();
    const QByteArray file = readAll(folder / "empty.zip");
    ASSERT_EQ(file.size(), 22);
    EXPECT_EQ(u32(file, 0), 0x06054B50u);
    // Nine 16-bit fields cover bytes 4 to 21: disk numbers, entry counts, directory size and
    // offset, and comment length. With no entries, all of them must be zero.
    for (qsizetype at = 4; at < 22; at += 2)
        EXPECT_EQ(u16(file, at), 0u) << at;
}

TEST(ZipArchiveWriterTests, HeadersCarryTheMethodSizesCrcDateAndUtf8Names)
{
    testing::TemporaryDirectory folder;
    const QByteArray text = compressibleText();
    const QByteArray noise = randomBytes(5000);
    const QString name = QStringLiteral("ppt/media/Æble 🍎.xml");
    {
        ZipArchiveWriter writer(pathText(folder / "deck.zip"));
        // Compression is requested for the first three entries, but only the text comes out as
        // method 8. Empty data and noise gain nothing from deflate and are expected as stored; the
        // last entry is stored because the caller asked for it.
        writer.append(QStringLiteral("empty"), {}, true);
        writer.append(name, text, true);
        writer.append(QStringLiteral("noise.bin"), noise, true);
        writer.append(QStringLiteral("text-stored.xml"), text, false);
        EXPECT_EQ(writer.entryCount(), 4u);
        writer.finish();
    }
    const QByteArray file = readAll(folder / "deck.zip");

    struct Expected {
        QByteArray name;
        QByteArray data;
        std::uint32_t method;
    };
    const std::vector<Expected> expected{{"empty", {}, 0},
                                         {name.toUtf8(), text, 8},
                                         {"noise.bin", noise, 0},
                                         {"text-stored.xml", text, 0}};
    qsizetype at = 0;
    std::vector<qsizetype> offsets;
    for (const Expected &want : expected) {
        offsets.push_back(at);
        const LocalEntry entry = localEntryAt(file, at);
        EXPECT_EQ(entry.name, want.name);
        EXPECT_EQ(entry.nameLength, std::uint32_t(want.name.size()));
        // Bit 11 (0x0800) declares the name to be UTF-8. It is expected even for plain ASCII names
        // such as "empty".
        EXPECT_EQ(entry.flags, 0x0800u);
        EXPECT_EQ(entry.method, want.method) << want.name.constData();
        EXPECT_EQ(entry.time, 0u);
        // A DOS date holds the day in bits 0 to 4, the month in bits 5 to 8 and the years since
        // 1980 above them. 0x0021 is 1 + (1 << 5), which is 1 January 1980, the earliest valid
        // date.
        EXPECT_EQ(entry.date, 0x0021u);
        EXPECT_EQ(entry.extraLength, 0u);
        EXPECT_EQ(entry.uncompressedSize, std::uint32_t(want.data.size()));
        EXPECT_EQ(entry.crc, ZipArchiveWriter::crc32(want.data));
        // The previous line only shows that the header agrees with the writer's own crc32; this
        // one compares it with zlib's result.
        EXPECT_EQ(entry.crc, want.data.isEmpty() ? 0u : std::uint32_t(::crc32(0, reinterpret_cast<const Bytef *>(want.data.data()), uInt(want.data.size()))));
        if (want.method == 8) {
            EXPECT_LT(entry.compressedSize, entry.uncompressedSize);
            EXPECT_EQ(inflateRaw(entry.data, want.data.size()), want.data);
        } else {
            EXPECT_EQ(entry.compressedSize, entry.uncompressedSize);
            EXPECT_EQ(entry.data, want.data);
        }
        // The extra field was just expected to be empty, so it is left out of the step. The next
        // localEntryAt call checks the signature there, which catches padding or a trailing data
        // descriptor between entries.
        at += 30 + entry.nameLength + entry.compressedSize;
    }

    // The central directory follows the last entry's data directly, one header per entry.
    const qsizetype directoryStart = at;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        // The local header is read again through the recorded offset, so the directory is compared
        // with what the file really holds and not with the input.
        const LocalEntry local = localEntryAt(file, offsets[index]);
        EXPECT_EQ(u32(file, at), 0x02014B50u);
        EXPECT_EQ(u16(file, at + 4), 20u);
        EXPECT_EQ(u16(file, at + 6), 20u);
        EXPECT_EQ(u16(file, at + 8), 0x0800u);
        EXPECT_EQ(u16(file, at + 10), local.method);
        EXPECT_EQ(u16(file, at + 12), 0u);
        EXPECT_EQ(u16(file, at + 14), 0x0021u);
        EXPECT_EQ(u32(file, at + 16), local.crc);
        EXPECT_EQ(u32(file, at + 20), local.compressedSize);
        EXPECT_EQ(u32(file, at + 24), local.uncompressedSize);
        EXPECT_EQ(u16(file, at + 28), local.nameLength);
        // Extra field length, comment length, starting disk and internal attributes, in that
        // order. With the first two at zero, a directory header takes 46 bytes plus its name, as
        // the step at the end of the loop assumes.
        for (const qsizetype field : {30, 32, 34, 36})
            EXPECT_EQ(u16(file, at + field), 0u);
        EXPECT_EQ(u32(file, at + 38), 0u);
        EXPECT_EQ(u32(file, at + 42), std::uint32_t(offsets[index]));
        EXPECT_EQ(file.mid(at + 46, local.nameLength), expected[index].name);
        at += 46 + local.nameLength;
    }
    // Asserted, because the reads below need 22 bytes from here on. Equality also shows that
    // nothing follows the end record.
    ASSERT_EQ(file.size(), at + 22);
    EXPECT_EQ(u32(file, at), 0x06054B50u);
    EXPECT_EQ(u16(file, at + 8), 4u);
    EXPECT_EQ(u16(file, at + 10), 4u);
    // The end record gives the directory's size first and then its start. Here at has moved past
    // the last directory header, so the difference is the directory's length.
    EXPECT_EQ(u32(file, at + 12), std::uint32_t(at - directoryStart));
    EXPECT_EQ(u32(file, at + 16), std::uint32_t(directoryStart));
    EXPECT_EQ(u16(file, at + 20), 0u);
}

TEST(ZipArchiveWriterTests, ARefusedEntryLeavesEarlierEntriesByteForByteAndTheWriterClosable)
{
    testing::TemporaryDirectory folder;
    const QByteArray noise = randomBytes(3000);
    // The last argument lowers the size limit to 4000 bytes, so the refusal can be reached with a
    // small file. The message still speaks of 4 GB.
    ZipArchiveWriter writer(pathText(folder / "limit.zip"), ZipArchiveWriter::Creation::replaceExisting, 4000);
    writer.append(QStringLiteral("first"), noise, false);
    const std::uint32_t offset = writer.offset();
    EXPECT_EQ(offset, 30u + 5u + 3000u);
    // Read while the writer is still open. The size matches offset(), so the bytes of an append
    // have reached the file by the time it returns.
    const QByteArray before = readAll(folder / "limit.zip");
    EXPECT_EQ(before.size(), qsizetype(offset));
    try {
        writer.append(QStringLiteral("second"), noise.left(800), false);
        FAIL() << "the projected size passes the limit";
    } catch (const ZipArchiveWriter::Failure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("The deck would exceed 4 GB. Choose a smaller image size or export fewer slides."));
    }
    EXPECT_EQ(writer.offset(), offset);
    EXPECT_EQ(writer.entryCount(), 1u);
    // Closing this way adds no central directory, so the file must still equal the copy taken
    // before the refused append.
    writer.closeQuietly();
    EXPECT_EQ(readAll(folder / "limit.zip"), before);
}

TEST(ZipArchiveWriterTests, NamesThatTheFieldsOrMinizipCannotHoldAreRefusedBeforeWriting)
{
    testing::TemporaryDirectory folder;
    ZipArchiveWriter writer(pathText(folder / "names.zip"));
    // Three names that cannot be stored: one byte more than a 16-bit length can express, an
    // embedded NUL that would end a C string early, and a lone high surrogate that has no UTF-8
    // form.
    const std::vector<QString> refused{QString(65'536, QLatin1Char('a')), QStringLiteral("a") + QChar(0) + "b",
                                       QString(QChar(0xD800)) + QStringLiteral("x")};
    for (const QString &name : refused) {
        try {
            writer.append(name, "x", true);
            ADD_FAILURE() << "accepted a name of " << name.size() << " characters";
        } catch (const ZipArchiveWriter::Failure &failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Entry ") + name + QStringLiteral(" cannot be written to a ZIP archive."));
        }
    }
    // 65,535 bytes is the largest length the field can hold, so this name marks the accepted side
    // of the boundary. It also shows that the writer remains usable after three refusals.
    writer.append(QString(65'535, QLatin1Char('b')), "x", true);
    EXPECT_EQ(writer.entryCount(), 1u);
    EXPECT_EQ(readAll(folder / "names.zip").size(), qsizetype(writer.offset()));
}

TEST(ZipArchiveWriterTests, TheEntryAfterTheSixteenBitCountIsRefused)
{
    testing::TemporaryDirectory folder;
    ZipArchiveWriter writer(pathText(folder / "many.zip"));
    // Empty data keeps this many entries quick to write, and the index as name keeps each one
    // distinct.
    for (std::size_t index = 0; index < ZipArchiveWriter::maximumEntryCount; ++index)
        writer.append(QString::number(index), {}, false);
    const std::uint32_t offset = writer.offset();
    EXPECT_THROW(writer.append(QStringLiteral("one-too-many"), {}, false), ZipArchiveWriter::Failure);
    EXPECT_EQ(writer.offset(), offset);
    writer.finish();
    const QByteArray file = readAll(folder / "many.zip");
    // The end record is the last 22 bytes because the archive has no comment, and its total entry
    // count sits at offset 10. 65,535 is the largest value that field can hold.
    EXPECT_EQ(u16(file, file.size() - 22 + 10), 65'535u);
}

TEST(ZipArchiveWriterTests, CreationEmptiesAnExistingFileOrRefusesItWhenOnlyANewFileWillDo)
{
    testing::TemporaryDirectory folder;
    const auto path = folder / "old.zip";
    {
        QFile file(pathText(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an older archive");
    }
    try {
        ZipArchiveWriter refused(pathText(path), ZipArchiveWriter::Creation::newFileOnly);
        FAIL() << "an existing file was taken as new";
    } catch (const ZipArchiveWriter::Failure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("Could not create old.zip (File exists)."));
    }
    EXPECT_EQ(readAll(path), QByteArray("an older archive"));
    // The link points to the old archive. Opening through it in the default mode would empty that
    // file, so the constructor must refuse, and the content check afterwards shows that the target
    // was not touched.
    std::filesystem::create_symlink(path, folder / "link.zip");
    EXPECT_THROW(ZipArchiveWriter(pathText(folder / "link.zip")), ZipArchiveWriter::Failure);
    EXPECT_EQ(readAll(path), QByteArray("an older archive"));

    ZipArchiveWriter writer(pathText(path));
    // The old content is gone as soon as the writer is constructed, before anything is appended.
    EXPECT_EQ(readAll(path).size(), 0);
    writer.closeQuietly();
}

TEST(ZipArchiveWriterTests, DeflateGivesRawDeflateAndNothingWhenTheResultWouldNotFit)
{
    const QByteArray text = compressibleText();
    const std::optional<QByteArray> deflated = ZipArchiveWriter::deflate(text);
    ASSERT_TRUE(deflated);
    EXPECT_EQ(inflateRaw(*deflated, text.size()), text);
    // Random bytes grow by a few bytes per block, which still fits in the 64 spare bytes.
    const QByteArray noise = randomBytes(1000);
    const std::optional<QByteArray> grown = ZipArchiveWriter::deflate(noise);
    ASSERT_TRUE(grown);
    // deflate hands back a result even when it is no smaller than the input. Falling back to
    // stored data is therefore left to append, as the noise entry in the header test shows.
    EXPECT_GE(grown->size(), noise.size());
    EXPECT_EQ(ZipArchiveWriter::crc32({}), 0u);
    // The standard check value for this CRC-32 variant. It fixes polynomial, reflection and final
    // inversion at once.
    EXPECT_EQ(ZipArchiveWriter::crc32("123456789"), 0xCBF43926u);
}

TEST(ZipArchiveWriterTests, FinishedArchivesPassTheStandardIntegrityTests)
{
    testing::TemporaryDirectory folder;
    const QString path = pathText(folder / "tools.zip");
    {
        ZipArchiveWriter writer(path);
        writer.append(QStringLiteral("[Content_Types].xml"), compressibleText(), true);
        writer.append(QStringLiteral("ppt/media/image1.jpg"), randomBytes(20'000), false);
        writer.append(QStringLiteral("docs/naïve.txt"), "plain", true);
        writer.append(QStringLiteral("empty"), {}, true);
        writer.finish();
    }
    const std::vector<std::pair<QString, QStringList>> tools{
        {QStringLiteral("unzip"), {QStringLiteral("-t"), path}},
        {QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), path}}};
    for (const auto &[program, arguments] : tools) {
        // A missing tool counts as a failure, not a skip, and the loop goes on so that the other
        // tool still runs.
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            ADD_FAILURE() << program.toStdString() << " is not installed";
            continue;
        }
        QProcess process;
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60'000));
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAll().toStdString();
    }
}

} // namespace
} // namespace pondlark
