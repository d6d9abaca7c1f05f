// The PNG chunk walk against damaged and limit-crossing files: exact stop texts, what survives a
// stop, and the budgets.
#include "app/metadata/MediaFixtures.h"
#include "metadata/PNGMetadataScan.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pondlark;
using namespace pondlark::fixtures;

namespace {

// Gives each test its own temporary directory, because scanPNGMetadata takes a path and not bytes
// in memory.
class PNGMetadataScanTest : public ::testing::Test {
protected:
    // Puts the bytes on disk and scans them from there. Calls within one test share the file name,
    // so a result belongs to the bytes of its own call. The write is checked with EXPECT_TRUE
    // because the fatal ASSERT macros return without a value and cannot be used in a function that
    // returns one; a failed write is reported and the scan still runs.
    PNGMetadataScan scanBytes(const QByteArray &bytes)
    {
        const QString path = directory.filePath(QStringLiteral("scan.png"));
        EXPECT_TRUE(writeFile(path, bytes));
        return scanPNGMetadata(path);
    }
    // Removed with its content when the fixture object goes, which is after each single test, so
    // no scan.png passes from one test to the next.
    QTemporaryDir directory;
};

// Joins count copies of one finished chunk, CRC included, to push a file over a count or byte
// budget. A count of zero gives an empty array.
QByteArray repeated(int count, const QByteArray &chunk)
{
    QByteArray bytes;
    for (int index = 0; index < count; ++index)
        bytes += chunk;
    return bytes;
}

} // namespace

TEST_F(PNGMetadataScanTest, NonPNGsGiveTheEmptyResult)
{
    // Four bytes that begin like a PNG but end before the eight-byte signature is complete.
    EXPECT_EQ(scanBytes("\x89PNG"), PNGMetadataScan{});
    // The first bytes of a JPEG, padded to 104 bytes so that the file is refused for its content
    // and not for being short.
    EXPECT_EQ(scanBytes(QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(100, 'x')), PNGMetadataScan{});
    // A file that cannot be opened gives the same value as one that is not a PNG, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(scanPNGMetadata(directory.filePath(QStringLiteral("missing.png"))), PNGMetadataScan{});
}

TEST_F(PNGMetadataScanTest, MinimalPNGIsCompleteWithItsSize)
{
    // The width is the largest unsigned 32-bit number, which would turn into -1 in a signed 32-bit
    // integer. Together with the height of 0 it shows that the scan reports the stored size
    // without judging whether it is usable.
    const PNGMetadataScan scan =
        scanBytes(pngSignature() + pngHeader(4294967295u, 0) + pngImageData() + pngEnd());
    EXPECT_TRUE(scan.isPNG);
    EXPECT_TRUE(scan.isComplete);
    EXPECT_EQ(scan.pixelWidth, 4294967295);
    EXPECT_EQ(scan.pixelHeight, 0);
    EXPECT_TRUE(scan.payloads.empty());
    EXPECT_TRUE(scan.diagnostics.isEmpty());
}

// A clean end does not stand in for the image header: the walk is complete and the missing header
// is its one diagnostic, which keeps such a file from the image readers.
TEST_F(PNGMetadataScanTest, AnEndChunkAloneIsCompleteAndMissesItsHeader)
{
    const PNGMetadataScan scan = scanBytes(pngSignature() + pngEnd());
    EXPECT_TRUE(scan.isPNG);
    EXPECT_TRUE(scan.isComplete);
    EXPECT_FALSE(scan.pixelWidth);
    EXPECT_EQ(scan.diagnostics, QStringList{QStringLiteral("Missing PNG image header")});
}

TEST_F(PNGMetadataScanTest, TextChunksBecomeLabelledPayloads)
{
    // The explicit lengths keep the zero bytes inside the literals, since a QByteArray built from
    // a plain literal ends at its first zero. For zTXt that is 7 keyword bytes, a zero and the
    // method byte, 9 in all. For iTXt it is "XML", a zero, the compression flag 1, the method 0,
    // "en", a zero and an empty translated keyword with its zero, 10 in all.
    const QByteArray bytes =
        pngSignature() + pngHeader(2, 3) + textChunk("Title", "caf\xe9") +
        pngChunk("zTXt", QByteArray("Comment\0\0", 9) + zlibCompressed("squeezed")) +
        textChunk("parameters", "a fox") +
        pngChunk("iTXt", QByteArray("XML\0\x01\0en\0\0", 10) + zlibCompressed("\xc3\xa9t\xc3\xa9")) +
        pngChunk("iCCP", QByteArray("icc\0\0", 5) + zlibCompressed(QByteArray(300, 'p'))) + pngImageData() +
        pngEnd();
    const PNGMetadataScan scan = scanBytes(bytes);
    EXPECT_TRUE(scan.isComplete);
    EXPECT_TRUE(scan.diagnostics.isEmpty());
    // The numbers agree with each chunk's position after the image header, and the iCCP chunk adds
    // no payload. The accented letter arrives in two ways: tEXt is Latin-1, so the single byte E9
    // is enough, while iTXt is UTF-8 and needs C3 A9. Comparing whole vectors also fixes the
    // order.
    const std::vector<AIProvenanceParser::Payload> expected{{"PNG[1]/Title", QStringLiteral("caf\u00e9")},
                                                            {"PNG[2]/Comment", "squeezed"},
                                                            {"PNG[3]/parameters", "a fox"},
                                                            {"PNG[4]/XML", QStringLiteral("\u00e9t\u00e9")}};
    EXPECT_EQ(scan.payloads, expected);
}

TEST_F(PNGMetadataScanTest, DamagedAndOversizedFilesStopWithOneDiagnostic)
{
    const QByteArray signature = pngSignature();
    const QByteArray header = pngHeader(1, 1);
    // Left whole, this text counts as one payload even when the walk stops later. The truncated
    // case cuts the last byte of its CRC and gets no payload from it.
    const QByteArray text = textChunk("parameters", "kept");
    struct Case {
        const char *name;
        QByteArray bytes;
        // Compared as a whole list, in order. The reason for the stop comes first, and the missing
        // header follows as a second entry when no valid header was read before the stop.
        QStringList diagnostics;
        // How many payloads were read before the stop and are kept. With the header not first it
        // is 1, because the text stands ahead of the misplaced header.
        std::size_t payloads;
    };
    // Several rows lie just past a limit. The oversized text holds "k", a zero and 1,048,575
    // bytes, which makes 1,048,577, one more than 1 MiB. The zTXt that is too large is small on
    // disk and crosses the same size only when inflated. The keyword has 80 bytes where 79 are
    // allowed, the short header 12 where PNG has 13, and of 257 texts the first 256 stay.
    const std::vector<Case> cases{
        {"trailing byte", minimalPNG(text) + 'x', {"Malformed PNG end chunk or trailing data"}, 1},
        {"end chunk CRC",
         signature + header + pngImageData() + pngChunk("IEND", {}, true),
         {"Malformed PNG end chunk or trailing data"},
         0},
        {"no end chunk", signature + header + pngImageData(), {"Incomplete PNG chunk header"}, 0},
        {"no end and no header",
         signature + pngImageData(),
         {"Incomplete PNG chunk header", "Missing PNG image header"},
         0},
        {"header not first",
         signature + text + header + pngImageData() + pngEnd(),
         {"Malformed PNG image header", "Missing PNG image header"},
         1},
        {"short header",
         signature + pngChunk("IHDR", QByteArray(12, '\0')) + pngEnd(),
         {"Malformed PNG image header", "Missing PNG image header"},
         0},
        {"truncated chunk", signature + header + text.left(text.size() - 1), {"Truncated PNG tEXt chunk"}, 0},
        {"oversized text",
         signature + header + textChunk("k", QByteArray(1'048'576 - 1, 'a')) + pngEnd(),
         {"Skipped oversized PNG tEXt chunk"},
         0},
        {"oversized ancillary",
         signature + header + pngChunk("abCD", QByteArray(2'000'000, 'a')) + pngEnd(),
         {"Oversized PNG ancillary metadata chunk"},
         0},
        {"wrong text CRC",
         signature + header + pngChunk("tEXt", "k\0v", true) + pngEnd(),
         {"Invalid PNG metadata checksum"},
         0},
        {"keyword of 80 bytes",
         signature + header + textChunk(QByteArray(80, 'k'), "v") + pngEnd(),
         {"Malformed PNG text keyword"},
         0},
        {"empty keyword",
         signature + header + textChunk("", "v") + pngEnd(),
         {"Malformed PNG text keyword"},
         0},
        {"no keyword end",
         signature + header + pngChunk("tEXt", "keyword") + pngEnd(),
         {"Malformed PNG text keyword"},
         0},
        {"zTXt method",
         signature + header + pngChunk("zTXt", QByteArray("k\0\x01", 3) + zlibCompressed("x")) + pngEnd(),
         {"Unsupported PNG compression at PNG[1]/k"},
         0},
        {"zTXt trailing bytes",
         signature + header + pngChunk("zTXt", QByteArray("k\0\0", 3) + zlibCompressed("x") + "junk") +
             pngEnd(),
         {"Invalid or oversized compressed PNG metadata at PNG[1]/k"},
         0},
        {"zTXt too large",
         signature + header +
             pngChunk("zTXt", QByteArray("k\0\0", 3) + zlibCompressed(QByteArray(1'048'577, 'z'))) + pngEnd(),
         {"Invalid or oversized compressed PNG metadata at PNG[1]/k"},
         0},
        {"iTXt flag 2",
         signature + header + pngChunk("iTXt", QByteArray("k\0\x02\0\0\0v", 7)) + pngEnd(),
         {"Malformed PNG iTXt at PNG[1]/k"},
         0},
        {"iTXt without translated keyword end",
         signature + header + pngChunk("iTXt", QByteArray("k\0\0\0en\0v", 8)) + pngEnd(),
         {"Malformed PNG iTXt at PNG[1]/k"},
         0},
        {"iTXt bad UTF-8",
         signature + header + pngChunk("iTXt", QByteArray("k\0\0\0\0\0\xff\xfe", 8)) + pngEnd(),
         {"Invalid PNG text encoding at PNG[1]/k"},
         0},
        {"257 texts",
         signature + header + repeated(257, textChunk("k", "v")) + pngEnd(),
         {"PNG text payload count limit reached"},
         256},
        {"chunk limit",
         signature + header + repeated(4'100, pngChunk("IDAT", {})) + pngEnd(),
         {"PNG chunk scan limit reached"},
         0},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const PNGMetadataScan scan = scanBytes(testCase.bytes);
        EXPECT_TRUE(scan.isPNG);
        // Holds for every row, even for the trailing byte, where a valid end chunk was reached:
        // completeness also needs the file to end there.
        EXPECT_FALSE(scan.isComplete);
        EXPECT_EQ(scan.diagnostics, testCase.diagnostics);
        EXPECT_EQ(scan.payloads.size(), testCase.payloads);
    }
}

TEST_F(PNGMetadataScanTest, LimitsAcceptTheirLargestValues)
{
    // Includes the signature, unlike the header in the table of damaged files.
    const QByteArray header = pngSignature() + pngHeader(1, 1);
    // A chunk of exactly 1 MiB is read: keyword "k", its zero byte and 1,048,574 text bytes.
    EXPECT_TRUE(scanBytes(header + textChunk("k", QByteArray(1'048'574, 'a')) + pngImageData() + pngEnd())
                    .isComplete);
    // The longest keyword PNG allows; the damaged files show 80 bytes being refused.
    EXPECT_TRUE(
        scanBytes(header + textChunk(QByteArray(79, 'k'), "v") + pngImageData() + pngEnd()).isComplete);
    // Unlisted chunks are charged: four of 1,000,000 bytes pass, a fifth crosses the 4 MiB budget.
    EXPECT_TRUE(scanBytes(header + repeated(4, pngChunk("abCD", QByteArray(1'000'000, 'a'))) +
                          pngImageData() + pngEnd())
                    .isComplete);
    // The chunks must be small enough to pass one by one, since a single chunk of 2,000,000 bytes
    // gives the same diagnostic. Here only the sum can be the cause: 4,000,000 is below 4,194,304
    // and 5,000,000 is above it.
    EXPECT_EQ(
        scanBytes(header + repeated(5, pngChunk("abCD", QByteArray(1'000'000, 'a'))) + pngEnd()).diagnostics,
        QStringList{"Oversized PNG ancillary metadata chunk"});
    // Image data and unlisted chunks are never checked against their CRC.
    EXPECT_TRUE(
        scanBytes(header + pngChunk("IDAT", "x", true) + pngChunk("abCD", "y", true) + pngEnd()).isComplete);
}

TEST_F(PNGMetadataScanTest, CompressedTextsAreChargedAfterInflation)
{
    // Each text inflates to 1 MiB, charged with its compressed length and its inflated size.
    const QByteArray chunk =
        pngChunk("zTXt", QByteArray("k\0\0", 3) + zlibCompressed(QByteArray(1'048'576, 'z')));
    // Four inflated texts alone would fill 4 MiB exactly, so it is the added compressed lengths
    // that push the fourth over the budget. Three stay, and the walk stops with one diagnostic
    // although a fifth text follows.
    const PNGMetadataScan scan = scanBytes(pngSignature() + pngHeader(1, 1) + repeated(5, chunk) + pngEnd());
    EXPECT_EQ(scan.payloads.size(), 3u);
    EXPECT_EQ(scan.diagnostics, QStringList{"PNG metadata budget reached"});
}

// Needs no fixture, as the function works on bytes in memory.
TEST(InflateZlibData, RejectsDamagedStreams)
{
    EXPECT_EQ(inflateZlibData(zlibCompressed("hello")), QByteArray("hello"));
    // The first five bytes are a sound start without an end. The result must be no value, not the
    // part that could be inflated.
    EXPECT_FALSE(inflateZlibData(zlibCompressed("hello").left(5)));
    EXPECT_FALSE(inflateZlibData("not zlib"));
}
