// The iView catalog reader on catalogs the builder writes: its decoders and path rules, the
// JPEG, vocabulary, record-area and loose-field readers, the three reading modes and the
// bounds that keep a damaged file from costing more than its records.
#include "IViewCatalogBuilder.h"

#include "legacy/IViewCatalogParser.h"
#include "legacy/IViewDatasetTextOracle.h"
#include "platform/CancellationError.h"
#include "platform/MacOSRoman.h"
#include "records/CatalogError.h"
#include "support/TemporaryDirectory.h"


#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <unistd.h>

namespace pondlark {
namespace {

using namespace pondlark::testing;
using Parser = detail::IViewCatalogParserSteps;

// The limit governs how an attached thumbnail is kept. Eight bytes under a limit of 4 leave only a
// range into the file, and no limit keeps the bytes themselves. The default of 0 therefore gives
// ranges in the record and scan tests, while the header mode further down still holds bytes.
Parser parserOf(const QByteArray &bytes, std::optional<std::int64_t> limit = 0)
{
    return Parser(bytes, limit);
}

// The text ends at the first zero byte, so payloads with zeros inside are built with bytesOf or
// with an explicit count instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

// Calls the static steps directly on tiny payloads, so a failure here points at a decoder and not
// at the walk over a catalog that uses it.
TEST(IViewFieldDecoding, DecodersFollowTheirRules)
{
    EXPECT_EQ(Parser::readUInt32BE(bytesOf({0, 0, 1, 2})), 258u);
    EXPECT_EQ(Parser::readUInt32BE(bytesOf({0xFF, 0xFF, 0xFF, 0xFF})), 4294967295u);
    // The first two bytes promise a number of UTF-16 units. A count of 2 needs four more bytes and
    // gets them; a count of 3 over the same bytes gives nothing. A count of 0 also gives nothing,
    // but a single space gives a present, empty text after trimming, so callers must tell absent
    // from empty.
    EXPECT_EQ(Parser::decodeCountedUTF16BE(bytesOf({0, 2, 0, 0x41, 0, 0x42})), QStringLiteral("AB"));
    EXPECT_EQ(Parser::decodeCountedUTF16BE(bytesOf({0, 3, 0, 0x41, 0, 0x42})), std::nullopt);
    EXPECT_EQ(Parser::decodeCountedUTF16BE(bytesOf({0, 0})), std::nullopt);
    EXPECT_EQ(Parser::decodeCountedUTF16BE(bytesOf({0, 1, 0, 0x20})), QString());
    EXPECT_EQ(Parser::decodePathText(utf8("Mac HD")), QStringLiteral("Mac HD"));
    // 0xA5 cannot start a UTF-8 sequence, so the bytes are read as Mac OS Roman, where it is the
    // bullet. The next case is valid UTF-8 for the replacement character, yet it takes the same
    // way out: a reading that contains that character counts as failed.
    EXPECT_EQ(Parser::decodePathText(bytesOf({0xA5, 0x41})), QString(QChar(0x2022)) + u'A');
    EXPECT_EQ(Parser::decodePathText(bytesOf({0xEF, 0xBF, 0xBD})), decodeMacOSRoman(bytesOf({0xEF, 0xBF, 0xBD})));
    // Outer spaces and the closing zero are trimmed, but a control inside the text refuses all of
    // it. The length bound is inclusive: 4096 bytes decode and 4097 do not.
    EXPECT_EQ(Parser::decodeDatasetText(utf8("  Sunset  ") + QByteArray(1, '\0')), QStringLiteral("Sunset"));
    EXPECT_EQ(Parser::decodeDatasetText(bytesOf({'a', 7, 'b'})), std::nullopt);
    EXPECT_EQ(Parser::decodeDatasetText(QByteArray(4097, 'x')), std::nullopt);
    EXPECT_EQ(Parser::decodeDatasetText(QByteArray(4096, 'x')), QString(4096, u'x'));

    struct Digit {
        QByteArray run;
        std::optional<std::int64_t> value;
    };
    // The raw byte 7 and the character "7" both mean 7, and a plus sign or outer spaces are
    // accepted. Ten is refused in both forms, as the text "10" and as the byte 0x0A, and so is a
    // negative number.
    for (const Digit &digit : std::vector<Digit>{{bytesOf({7}), 7}, {utf8("7"), 7}, {utf8("+3"), 3},
                                                 {utf8(" 9 "), 9}, {utf8("10"), std::nullopt},
                                                 {utf8("-1"), std::nullopt}, {bytesOf({0x0A}), std::nullopt}})
        EXPECT_EQ(Parser::decodeDatasetDigit(digit.run), digit.value) << digit.run.toHex().toStdString();

    // The same six bytes are read in several ways, and the order matters to a caller that takes
    // the first usable one. The counted reading "AB" comes first, then the bytes as little-endian
    // units, then as byte text, which loses its leading zeros and control but keeps the zero
    // between the letters. "ABC" has one reading: as a count, 0x4142 would promise far more than
    // the one byte left, and an odd length is not UTF-16.
    const QStringList counted = Parser::textCandidates(bytesOf({0, 2, 0, 0x41, 0, 0x42}));
    ASSERT_EQ(counted.size(), 3);
    EXPECT_EQ(counted[0], QStringLiteral("AB"));
    EXPECT_EQ(counted[1], QString(QChar(0x0200)) + QChar(0x4100) + QChar(0x4200));
    EXPECT_EQ(counted[2], QStringLiteral("A") + QChar(0) + u'B');
    EXPECT_EQ(Parser::textCandidates(utf8("ABC")), QStringList{QStringLiteral("ABC")});

    // Keywords collect, drop repeats that differ only by letter case and keep the first spelling.
    // A title is a single value, so the later dataset replaces the earlier one. Number 7 changes
    // neither.
    IViewCatalogRecord record;
    Parser::applyDataset(25, QStringLiteral("Beach"), record);
    Parser::applyDataset(25, QStringLiteral("beach"), record);
    Parser::applyDataset(5, QStringLiteral("One"), record);
    Parser::applyDataset(5, QStringLiteral("Two"), record);
    Parser::applyDataset(7, QStringLiteral("Ignored"), record);
    EXPECT_EQ(record.keywords, QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(record.title, QStringLiteral("Two"));
    // hfsDate shifts the time to the 1904 epoch and the decoder shifts it back, so 86400 returns
    // unchanged. A stored zero means no date, not the first second of 1904, and three bytes are
    // too short to hold one.
    EXPECT_EQ(Parser::decodeFieldDate(hfsDate(86400)), 86400.0);
    EXPECT_EQ(Parser::decodeFieldDate(u32(0)), std::nullopt);
    EXPECT_EQ(Parser::decodeFieldDate(bytesOf({0, 0, 0})), std::nullopt);
}

// Each row is decoded in big-endian order and then, with its bytes swapped, in little-endian
// order; both must give the same answer. Broken input gives no text at all, while empty input
// gives an empty text.
TEST(IViewFieldDecoding, UTF16ReadingsWithAnUnpairedSurrogateGiveNone)
{
    struct Reading {
        const char *name;
        QByteArray bigEndian;
        std::optional<QString> text;
    };
    // The valid pair D83D DE00 combines to U+1F600, the four UTF-8 bytes of the expected text. The
    // other surrogate rows break the pairing at the start, in the middle or at the end of the
    // data.
    const std::vector<Reading> readings{
        {"a pair", bytesOf({0, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), QStringLiteral("A") + QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"a high surrogate before a letter", bytesOf({0xD8, 0x3D, 0, 0x41}), std::nullopt},
        {"a high surrogate at the end", bytesOf({0, 0x41, 0xD8, 0x3D}), std::nullopt},
        {"a low surrogate alone", bytesOf({0xDE, 0x00, 0, 0x41}), std::nullopt},
        {"two high surrogates", bytesOf({0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}), std::nullopt},
        {"an odd length", bytesOf({0, 0x41, 0}), std::nullopt},
        {"nothing", {}, QString()},
    };
    for (const Reading &reading : readings) {
        SCOPED_TRACE(reading.name);
        EXPECT_EQ(Parser::strictUTF16(reading.bigEndian, true), reading.text);
        QByteArray littleEndian = reading.bigEndian;
        // The bound i + 1 leaves the last byte of an odd run where it is, so the odd-length row
        // stays odd after the swap and is still refused.
        for (qsizetype i = 0; i + 1 < littleEndian.size(); i += 2)
            std::swap(littleEndian[i], littleEndian[i + 1]);
        EXPECT_EQ(Parser::strictUTF16(littleEndian, false), reading.text);
    }
    // The counted names of the record fields: a lone surrogate never becomes a file name.
    EXPECT_EQ(Parser::decodeCountedUTF16BE(bytesOf({0, 2, 0, 0x61, 0xDC, 0x00})), std::nullopt);
    // The filter keeps candidates that contain the lone surrogate, and the result must be empty: a
    // payload with several readings must not let the broken one through beside the others.
    EXPECT_EQ(Parser::textCandidates(bytesOf({0, 1, 0xD8, 0x00})).filter(QChar(0xD800)), QStringList());
}

// Uses fromFile, not the in-memory parser, because the order of the checks is the point: version,
// minimum length and maximum size must be settled without loading a file that may be huge.
TEST(IViewParseDriver, AFileIsJudgedByItsHeaderAndSizeBeforeItIsRead)
{
    const testing::TemporaryDirectory folder;
    // Writes the few head bytes and then extends the file with truncate, which fills the rest with
    // zeros. A file past the size limit thus needs no data written where the file system stores
    // holes. The file is closed first, so buffered bytes are on disk before its size is changed.
    const auto sparse = [&](const char *name, const QByteArray &head, std::int64_t size) {
        const QString path = QString::fromStdString((folder / name).string());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(head);
        file.close();
        EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
        return QUrl::fromLocalFile(path);
    };
    try {
        // The version sits in bytes 4 to 7, which are zero here, so the answer is the version
        // error although the file holds a full gibibyte.
        IViewCatalogParser::fromFile(sparse("zeros.ivc", {}, std::int64_t(1) << 30), 0);
        ADD_FAILURE() << "read";
    } catch (const IViewCatalogParserError &error) {
        EXPECT_EQ(error.errorCase(), IViewCatalogParserError::Case::unsupportedVersion);
    }
    try {
        // Eight bytes hold the whole version but not the path length byte at offset 8, so the
        // length is the complaint even though the version is a good one.
        IViewCatalogParser::fromFile(sparse("short.ivc", QByteArray(4, '\0') + "025i", 8), 0);
        ADD_FAILURE() << "read";
    } catch (const IViewCatalogParserError &error) {
        EXPECT_EQ(error.errorCase(), IViewCatalogParserError::Case::fileTooShort);
    }
    const std::int64_t limit = IViewCatalogParser::maximumFileSize;
    try {
        // The head carries a supported version and a path length of 5, so size is the one reason
        // left to refuse the file. This refusal is a CatalogError and not a parser error, so
        // callers have to handle both types.
        IViewCatalogParser::fromFile(sparse("huge.ivc", QByteArray(4, '\0') + "025i" + '\x05', limit + 1), 0);
        ADD_FAILURE() << "read";
    } catch (const CatalogError &error) {
        EXPECT_EQ(error.what(), "huge.ivc is not a catalog file that can be read: it holds " + std::to_string(limit + 1) +
                                    " bytes, more than a catalog of a million items takes (" + std::to_string(limit) +
                                    " bytes).");
    }
}

// The tests differ in strictness. A tab counts as a control for the first two but is allowed by
// the third, since it may occur in real text; an accented letter is no control, yet it lies
// outside printable ASCII.
TEST(IViewFieldDecoding, TextTestsTellControlsApart)
{
    const QString tab = QStringLiteral("a\tb");
    EXPECT_TRUE(Parser::containsControlOrReplacement(tab));
    EXPECT_TRUE(Parser::containsASCIIControl(tab));
    EXPECT_FALSE(Parser::containsDisallowedControl(tab));
    const QString accented = QStringLiteral("caf\u00E9");
    EXPECT_FALSE(Parser::containsDisallowedControl(accented));
    EXPECT_TRUE(Parser::containsNonPrintableASCII(accented));
    EXPECT_EQ(Parser::firstNonTextScalar(QStringLiteral("ab")), std::make_pair(false, std::int64_t(2)));
    EXPECT_EQ(Parser::firstNonTextScalar(QStringLiteral("a\u0001b")), std::make_pair(true, std::int64_t(2)));
}

TEST(IViewPaths, TestsAndAppliers)
{
    struct Case {
        QString text;
        bool looksLikePath;
        bool candidate;
    };
    // The second test is the stricter one. "HD:pic.jpg" looks like a path but has no folder, and
    // "HD:Folder:notes.txt" has a folder but no picture extension, so neither is a candidate.
    // "pic.JPG" shows that the letter case of the extension does not matter.
    for (const Case &c : std::vector<Case>{
             {QStringLiteral("Macintosh HD:Photos:a.jpg"), true, true},
             {QStringLiteral("Photos"), false, false},
             {QStringLiteral("_HD:a"), false, false},
             {QStringLiteral("HD\u00E9:a"), false, false},
             {QStringLiteral("HD:a\u0007b"), false, false},
             {QStringLiteral("HD:Folder:pic.JPG"), true, true},
             {QStringLiteral("HD:pic.jpg"), true, false},
             {QStringLiteral("HD:Folder:notes.txt"), true, false}}) {
        EXPECT_EQ(Parser::looksLikeHFSPath(c.text), c.looksLikePath) << c.text.toStdString();
        EXPECT_EQ(Parser::isPlausibleHFSPathCandidate(c.text), c.candidate) << c.text.toStdString();
    }
    // The first component is the volume and the rest is joined with slashes. The empty component
    // made by the double colon is dropped, so no double slash appears in the result.
    EXPECT_EQ(Parser::splitHFSPath(QStringLiteral("HD::Photos:a.jpg")),
              std::make_pair(std::optional<QString>(QStringLiteral("HD")), QStringLiteral("Photos/a.jpg")));
    EXPECT_EQ(Parser::splitHFSPath(QString()), std::make_pair(std::optional<QString>(), QString()));

    IViewCatalogRecord volumeOnly;
    // A path that is just a volume sets an empty posixPath, which differs from leaving it unset,
    // and gives no file name.
    Parser::applyHFSPath(QStringLiteral("HD"), volumeOnly);
    EXPECT_EQ(volumeOnly.volumeName, QStringLiteral("HD"));
    EXPECT_EQ(volumeOnly.posixPath, QString());
    EXPECT_EQ(volumeOnly.filename, std::nullopt);

    // The order of the calls decides. A POSIX path does not replace what the HFS path has already
    // set; it fills a record that has none, as `bare` shows. The HFS form is relative to its
    // volume and has no leading slash, while the POSIX form keeps its own.
    IViewCatalogRecord fromHFS;
    Parser::applyHFSPath(QStringLiteral("HD:Photos:a.jpg"), fromHFS);
    Parser::applyPOSIXPath(QStringLiteral("/Users/x/b.jpg"), fromHFS);
    EXPECT_EQ(fromHFS.posixPath, QStringLiteral("Photos/a.jpg"));
    IViewCatalogRecord bare;
    Parser::applyPOSIXPath(QStringLiteral("/Users/x/a.jpg"), bare);
    EXPECT_EQ(bare.posixPath, QStringLiteral("/Users/x/a.jpg"));
    EXPECT_EQ(bare.filename, QStringLiteral("a.jpg"));

    // A shortened name has '#' and a run of uppercase hex digits before the extension. Runs of
    // four and five digits pass; three, nine, lowercase digits or a stray letter do not. The whole
    // name may have at most 31 characters: 26 letters plus "#1A2B" make 31 and pass, 27 make 32
    // and fail. With two '#' signs, the last one starts the run.
    for (const auto &[name, truncated] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("Summer Holiday#1A2B3.jpg"), true},
             {QStringLiteral("Summer Holiday#1a2b3.jpg"), false},
             {QStringLiteral("Summer#123.jpg"), false},
             {QStringLiteral("Summer#1A2B3C4D5.jpg"), false},
             {QStringLiteral("Summer#1A2Bx.jpg"), false},
             {QString(26, u'a') + QStringLiteral("#1A2B"), true},
             {QString(27, u'a') + QStringLiteral("#1A2B"), false},
             {QStringLiteral("A#B#1234"), true}})
        EXPECT_EQ(Parser::isTruncatedMacName(name), truncated) << name.toStdString();
}

TEST(IViewPaths, TruncatedNamesAreRepairedAndVolumesUnified)
{
    IViewCatalogRecord record;
    Parser::applyHFSPath(QStringLiteral("HD:Photos:Summer Holiday#1A2B3.jpg"), record);
    Parser::RecordTLVFields fields;
    fields.fullFilename = QStringLiteral("Summer Holiday at the Lake.tif");
    // The copy takes the attempt that must change nothing: the long name ends in .tif and the
    // short one in .jpg, so they are not treated as the same file. `record` stays untouched for
    // the attempt below, whose .JPG matches when letter case is ignored.
    IViewCatalogRecord unchanged = record;
    Parser::applyTLVFields(fields, std::nullopt, unchanged);
    EXPECT_EQ(unchanged, record);
    fields.fullFilename = QStringLiteral("Summer Holiday at the Lake.JPG");
    Parser::applyTLVFields(fields, std::nullopt, record);
    // A repair has to change the name and the last component of the path together, or the two
    // would point at different files. The old name moves to shortFilename and is not lost.
    EXPECT_EQ(record.filename, QStringLiteral("Summer Holiday at the Lake.JPG"));
    EXPECT_EQ(record.shortFilename, QStringLiteral("Summer Holiday#1A2B3.jpg"));
    EXPECT_EQ(record.posixPath, QStringLiteral("Photos/Summer Holiday at the Lake.JPG"));

    IViewCatalogRecord fallback;
    // With no path and no long name, the short name of the record is the last source for a file
    // name.
    Parser::applyTLVFields({}, QStringLiteral("IMG_0001.JPG"), fallback);
    EXPECT_EQ(fallback.filename, QStringLiteral("IMG_0001.JPG"));

    std::vector<IViewCatalogRecord> records(4);
    const QString names[] = {QStringLiteral("Photos"), QStringLiteral("PHOTOS"), QStringLiteral("Photos"),
                             QStringLiteral("Archive")};
    for (int i = 0; i < 4; ++i)
        records[i].volumeName = names[i];
    // Spellings that differ only by letter case are one volume, and the most frequent spelling
    // wins: "Photos" occurs twice and "PHOTOS" once. The records are rewritten in place, and the
    // returned list is sorted and free of repeats.
    EXPECT_EQ(Parser::unifyVolumeNames(records), (QStringList{QStringLiteral("Archive"), QStringLiteral("Photos")}));
    EXPECT_EQ(records[1].volumeName, QStringLiteral("Photos"));
    std::vector<IViewCatalogRecord> tie(2);
    tie[0].volumeName = QStringLiteral("Photos");
    tie[1].volumeName = QStringLiteral("PHOTOS");
    // With one vote each, being first in the list does not help: "PHOTOS" comes second and still
    // wins. It is the spelling that comes first by character code, so the result does not hang on
    // record order.
    Parser::unifyVolumeNames(tie);
    EXPECT_EQ(tie[0].volumeName, QStringLiteral("PHOTOS"));
}

// Ranges are half-open file offsets, so the eight-byte stream at offset 0 is {0, 8}. A candidate
// needs the three start bytes FF D8 FF and an end marker behind them; a start without an end gives
// nothing.
TEST(IViewJPEGStreams, CandidatesByMarkers)
{
    const Parser parser = parserOf({});
    const QByteArray stream = bytesOf({0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 0xFF, 0xD9});
    EXPECT_TRUE(parser.jpegCandidates(bytesOf({0xFF, 0xD8, 0xFF})).empty());
    EXPECT_EQ(parser.jpegCandidates(stream), (std::vector<Parser::JPEGCandidate>{{0, 8}}));
    const QByteArray unterminated = bytesOf({0xFF, 0xD8, 0xFF, 0, 0});
    EXPECT_EQ(parser.jpegCandidates(QByteArray(3, 'x') + stream + unterminated),
              (std::vector<Parser::JPEGCandidate>{{3, 11}}));
    // After a match the search goes on one byte past its end, so a stream starting exactly at
    // offset 8 is not reported, while one starting at 9 is. Tests that need several thumbnails put
    // a byte between the streams for this reason.
    EXPECT_EQ(parser.jpegCandidates(stream + stream), (std::vector<Parser::JPEGCandidate>{{0, 8}}));
    EXPECT_EQ(parser.jpegCandidates(stream + "x" + stream), (std::vector<Parser::JPEGCandidate>{{0, 8}, {9, 17}}));
    // The outer start at 0 is closed by the first end marker met, which is the inner stream's: 4 +
    // 8 = 12. The inner start is swallowed, and the outer end marker further back is left over.
    const QByteArray nested = bytesOf({0xFF, 0xD8, 0xFF, 0xE1}) + stream + bytesOf({5, 0xFF, 0xD9});
    EXPECT_EQ(parser.jpegCandidates(nested), (std::vector<Parser::JPEGCandidate>{{0, 12}}));
    EXPECT_TRUE(parser.jpegCandidates(bytesOf({0xFF, 0xD8, 0x00, 0xFF, 0xD9})).empty());

    // A run of unterminated starts and a stream behind them: one pass finds the same stream.
    QByteArray starts;
    // A thousand starts of four bytes each share one end marker, so the first start owns the range
    // up to 4000 + 2 = 4002. A search for the end made anew from each start would read the same
    // bytes again and again.
    for (int i = 0; i < 1000; ++i)
        starts += bytesOf({0xFF, 0xD8, 0xFF, 0x01});
    EXPECT_EQ(parser.jpegCandidates(stream + starts).size(), 1u);
    EXPECT_EQ(parser.jpegCandidates(starts + bytesOf({0xFF, 0xD9})), (std::vector<Parser::JPEGCandidate>{{0, 4002}}));

    const Parser file(QByteArray(8, '\0') + stream, 4);
    EXPECT_EQ(file.jpegCandidate(8), (Parser::ByteRange{8, 16}));
    // The second argument bounds the search. Stopping at 15 cuts off the last byte of the end
    // marker at 14 and 15, so the stream counts as unterminated.
    EXPECT_EQ(file.jpegCandidate(8, 15), std::nullopt);
    EXPECT_EQ(file.firstJPEGCandidate(0, 16), (Parser::ByteRange{8, 16}));
    IViewCatalogRecord record;
    // The eight bytes exceed this parser's limit of 4, so the record gets the range alone. The
    // parser without a limit then stores the bytes in the same record.
    file.attachEmbeddedThumbnail({8, 16}, record);
    EXPECT_EQ(record.embeddedThumbnailRange, (Parser::ByteRange{8, 16}));
    EXPECT_FALSE(record.embeddedThumbnail);
    const Parser unlimited(QByteArray(8, '\0') + stream, std::nullopt);
    unlimited.attachEmbeddedThumbnail({8, 16}, record);
    EXPECT_EQ(record.embeddedThumbnail, stream);
}

// Makes records that carry nothing but an ID, enough for vocabularies, which find their members by
// ID. An ID may be repeated, which one of the cases below relies on.
std::vector<IViewCatalogRecord> recordsWithIDs(std::initializer_list<std::int64_t> ids)
{
    std::vector<IViewCatalogRecord> records;
    for (const std::int64_t id : ids) {
        IViewCatalogRecord record;
        record.catalogItemID = id;
        records.push_back(record);
    }
    return records;
}

TEST(IViewVocabularies, TermsBecomeSetsKeywordsAndPlaces)
{
    const Parser parser = parserOf({});
    EXPECT_EQ(Parser::leadingVocabularyFieldID(cmrsHeader(162)), 162);
    EXPECT_EQ(Parser::leadingVocabularyFieldID(cmrsHeader(537)), 537);
    EXPECT_EQ(Parser::leadingVocabularyFieldID(cmrsHeader(std::nullopt)), std::nullopt);
    EXPECT_EQ(iViewVocabularyKind(537), IViewVocabularyKind::keywords);
    EXPECT_EQ(iViewVocabularyKind(517), IViewVocabularyKind::annotation);
    EXPECT_EQ(iViewVocabularyKind(std::nullopt), IViewVocabularyKind::catalogSets);

    auto records = recordsWithIDs({7});
    auto summaries = parser.applyVocabularies(cmrsHeader(162) + cmrsTerm({7, 9}, QStringLiteral("Trips")), records);
    EXPECT_EQ(records[0].catalogSets, QStringList{QStringLiteral("Trips")});
    ASSERT_EQ(summaries.size(), 1u);
    // The three counts are terms, listed members and records reached. The one term lists items 7
    // and 9, but only 7 exists here, so two members lead to one application; an unknown ID is no
    // error.
    EXPECT_EQ(summaries[0], (IViewVocabularySummary{162, IViewVocabularyKind::catalogSets, 1, 2, 1}));

    // A, then B one level deeper, C beside B, D back at the root.
    records = recordsWithIDs({1});
    // The bytes between the terms steer the depth. 1, 2 goes one level down, 4, 2 stays beside the
    // last term, and 4, 3 closes a level before 4, 2 opens the next term, which is how D returns
    // to the root. Below D, "@KeywordsSet" is an ordinary name and stays in the path.
    const QByteArray tree = cmrsHeader(std::nullopt) + cmrsTerm({1}, QStringLiteral("A")) + bytesOf({1, 2}) +
                            cmrsTerm({1}, QStringLiteral("B")) + bytesOf({4, 2}) + cmrsTerm({1}, QStringLiteral("C")) +
                            bytesOf({4, 3, 4, 2}) + cmrsTerm({1}, QStringLiteral("D")) + bytesOf({1, 2}) +
                            cmrsTerm({1}, QStringLiteral("@KeywordsSet")) + bytesOf({1, 2}) +
                            cmrsTerm({1}, QStringLiteral("Cats"));
    parser.applyVocabularies(tree, records);
    EXPECT_EQ(records[0].catalogSets, (QStringList{QStringLiteral("A"), QStringLiteral("A|B"), QStringLiteral("A|C"),
                                                   QStringLiteral("D"), QStringLiteral("D|@KeywordsSet"),
                                                   QStringLiteral("D|@KeywordsSet|Cats")}));

    records = recordsWithIDs({1});
    // At the root, the same name turns everything below it into hierarchical keywords. The name
    // itself is left out of the paths, and no catalog set is made from it.
    parser.applyVocabularies(cmrsHeader(std::nullopt) + cmrsTerm({1}, QStringLiteral("@KeywordsSet")) + bytesOf({1, 2}) +
                                 cmrsTerm({1}, QStringLiteral("Animals")) + bytesOf({1, 2}) +
                                 cmrsTerm({1}, QStringLiteral("Cats")),
                             records);
    EXPECT_EQ(records[0].hierarchicalKeywords, (QStringList{QStringLiteral("Animals"), QStringLiteral("Animals|Cats")}));
    EXPECT_TRUE(records[0].catalogSets.isEmpty());

    records = recordsWithIDs({101, 102});
    records[1].country = QStringLiteral("Italy");
    // For this field the depth chooses the target: country, then state, then city. "%" leaves its
    // own level unset but still takes up a place, so "Paris" lands in the city and not in the
    // state. A record that already has a country keeps it.
    parser.applyVocabularies(cmrsHeader(72) + cmrsTerm({101, 102}, QStringLiteral("France")) + bytesOf({1, 2}) +
                                 cmrsTerm({101, 102}, QStringLiteral("%")) + bytesOf({1, 2}) +
                                 cmrsTerm({101, 102}, QStringLiteral("Paris")),
                             records);
    EXPECT_EQ(records[0].country, QStringLiteral("France"));
    EXPECT_EQ(records[0].state, std::nullopt);
    EXPECT_EQ(records[0].city, QStringLiteral("Paris"));
    EXPECT_EQ(records[1].country, QStringLiteral("Italy"));

    // Annotation titles, a dates vocabulary applying nothing, and a later record winning its ID.
    records = recordsWithIDs({3, 3});
    // These are the ten bytes cmrsHeader writes behind its leading byte. Standing between two
    // terms, they close the running vocabulary and open another, which is why two summaries come
    // back from one payload.
    const QByteArray separatorToDates = u32(161) + bytesOf({1, 1}) + QByteArray(4, '\0');
    summaries = parser.applyVocabularies(cmrsHeader(517) + cmrsTerm({3}, QStringLiteral("Dawn")) + separatorToDates +
                                             cmrsTerm({3}, QStringLiteral("2004")),
                                         records);
    EXPECT_EQ(records[0].title, std::nullopt);
    EXPECT_EQ(records[1].title, QStringLiteral("Dawn"));
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[1].kind, IViewVocabularyKind::dates);
    EXPECT_EQ(summaries[1].appliedCount, 0);

    // The length of the run decides: six pairs of 4, 3 set the flag in the middle and four pairs
    // do not.
    EXPECT_EQ(Parser::termSeparator(QByteArray(12, '\0').replace(0, 12, QByteArray("\x04\x03\x04\x03\x04\x03\x04\x03\x04\x03\x04\x03", 12))),
              (Parser::TermSeparator{std::nullopt, true, std::nullopt}));
    EXPECT_EQ(Parser::termSeparator(QByteArray("\x04\x03\x04\x03\x04\x03\x04\x03", 8)),
              (Parser::TermSeparator{std::nullopt, false, std::nullopt}));
}

// Damage in one term must not reach the others: the reader drops the term and goes on. The single
// zero byte in front of the payloads stands for a header that names no field.
TEST(IViewVocabularies, DamagedTermsAreSkipped)
{
    const Parser parser = parserOf({});
    QByteArray badLength = cmrsTerm({1}, QStringLiteral("X"));
    // Four unread bytes, the count and one member put the name length at offset 12. A length of 1
    // cannot even cover the two-byte mark that it includes, so the term is refused.
    badLength.replace(12, 4, u32(1));
    EXPECT_TRUE(parser.cmrsTerms(QByteArray(1, '\0') + badLength).empty());
    EXPECT_TRUE(parser.cmrsTerms(QByteArray(1, '\0') + cmrsTerm({1}, QStringLiteral("   "))).empty());
    EXPECT_TRUE(parser.cmrsTerms(QByteArray(1, '\0') + cmrsTerm({1}, QString(257, u'n'))).empty());
    EXPECT_EQ(parser.cmrsTerms(QByteArray(1, '\0') + cmrsTerm({1}, QString(256, u'n'))).size(), 1u);

    // The nearest count wins, and a count 128,001 words back is past the search.
    std::vector<std::uint32_t> many(128001, 0xFFFFFFFF);
    EXPECT_TRUE(parser.cmrsTerms(QByteArray(1, '\0') + cmrsTerm(many, QStringLiteral("Far"))).empty());
    many.resize(128000);
    const auto found = parser.cmrsTerms(QByteArray(1, '\0') + cmrsTerm(many, QStringLiteral("Near")));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].memberIDs.size(), 128000u);
    // Walking back from the length, 7 is not 0, then 1 equals the distance 1, and the term has the
    // single member 7. The 3 further back would fit its distance too, but the walk has already
    // ended.
    const auto nearest = parser.cmrsTerms(QByteArray(4, '\0') + u32(3) + u32(0) + u32(1) + u32(7) + u32(4) +
                                          bytesOf({0xFF, 0xFE, 'a', 0}));
    ASSERT_EQ(nearest.size(), 1u);
    EXPECT_EQ(nearest[0].memberIDs, (std::vector<std::uint32_t>{7}));
}

// The word-indexed member search against the walk back it replaces, on payloads full of marks.
TEST(IViewVocabularies, MemberIndexFindsWhatTheWalkFinds)
{
    const Parser parser = parserOf({});
    // The fixed seed repeats the same payloads in each run, so the round printed on a failure is
    // enough to find it again.
    QRandomGenerator random(7);
    for (int round = 0; round < 40; ++round) {
        QByteArray payload;
        for (int i = 0; i < 600; ++i) {
            // The mix makes near misses common: bare marks, small numbers that may pass as counts,
            // and lengths of 2 to 7 right before a mark. Single random bytes shift what follows,
            // so terms turn up at all four alignments of the word grid.
            const int kind = static_cast<int>(random.bounded(5));
            if (kind == 0)
                payload += bytesOf({0xFF, 0xFE});
            else if (kind == 1)
                payload += u32(random.bounded(8u));
            else if (kind == 2)
                payload += u32(2 + random.bounded(6u)) + bytesOf({0xFF, 0xFE, 'a', 0});
            else
                payload += QByteArray(1, static_cast<char>(random.bounded(256)));
        }
        // The walk as written: from each mark back over the words until the count matches.
        std::vector<Parser::CMRSTerm> expected;
        std::int64_t s = 0;
        const std::int64_t n = payload.size();
        while (s + 2 <= n) {
            const qsizetype v = payload.indexOf(QByteArrayView("\xFF\xFE", 2), s);
            if (v < 0)
                break;
            bool accepted = false;
            // A mark needs eight bytes ahead of it: four for the name length and four for at least
            // one word that can be the count.
            if (v >= 8) {
                const std::int64_t length = Parser::readUInt32BE(payload.mid(v - 4, 4));
                // The length includes the mark, hence the minimum of 2, and the name has to end
                // inside the payload.
                if (length >= 2 && length <= 1024 && v + length <= n) {
                    const QString name =
                        Parser::trimmedText(Parser::strictUTF16(payload.mid(v + 2, length - 2), false).value_or(QString()));
                    if (!name.isEmpty() && Parser::scalarCount(name) <= 256 && !Parser::firstNonTextScalar(name).first) {
                        // p is the last word before the length. A word i steps back is the count
                        // when its value is i, so a zero at p itself is a term without members.
                        // The bound i < p / 4 leaves room for the four unread bytes before the
                        // count: with p = 8, i may be 0 or 1, and i = 1 puts the count at 4 and
                        // the term's start at 0.
                        const std::int64_t p = v - 8;
                        for (std::int64_t i = 0; i < p / 4 && i <= 128000; ++i)
                            if (Parser::readUInt32BE(payload.mid(p - 4 * i, 4)) == i) {
                                Parser::CMRSTerm term{p - 4 * i - 4, v + length, name, {}};
                                for (std::int64_t k = 0; k < i; ++k)
                                    term.memberIDs.push_back(Parser::readUInt32BE(payload.mid(p - 4 * i + 4 + 4 * k, 4)));
                                expected.push_back(term);
                                // Going on behind the accepted name keeps marks inside it from
                                // starting terms of their own. A refused mark is stepped over by
                                // its two bytes, so the loop moves forward either way.
                                s = v + length + 1;
                                accepted = true;
                                break;
                            }
                    }
                }
            }
            if (!accepted)
                s = std::max<std::int64_t>(v + 2, s + 1);
        }
        // Lists that share identifiers hold more members than the payload has words; the reader
        // stops there, which no real catalog reaches.
        std::size_t members = 0;
        for (const auto &term : expected)
            members += term.memberIDs.size();
        if (members > static_cast<std::size_t>(payload.size() / 4))
            continue;
        // The walk finds terms in the order of their marks, but a long member list can begin
        // before an earlier mark's term. Both sides have to be in order of their starts before
        // they are compared.
        Parser::sortTermsByRecordStart(expected);
        // Turns start, end and member count into one line of text, so a failure prints both lists
        // in a form that can be compared by eye.
        const auto describe = [](const std::vector<Parser::CMRSTerm> &terms) {
            std::string text;
            for (const auto &term : terms)
                text += std::to_string(term.recordStart) + "-" + std::to_string(term.nameEnd) + ":" +
                        std::to_string(term.memberIDs.size()) + " ";
            return text;
        };
        EXPECT_EQ(describe(parser.cmrsTerms(payload)), describe(expected)) << "round " << round;
    }
}

// The builder gets no header path, so eight bytes come before the area. The record offset of 8 in
// the expectations and messages below comes from here. The item ID is 1.
QByteArray catalogWithRecord(const QByteArray &area, std::uint32_t cellWord = 0)
{
    IViewCatalogBuilder builder;
    builder.addRecord(area, 1, cellWord);
    return builder.finished();
}

// Parses with the thumbnail limit of 0 unless told otherwise, so record areas report a thumbnail
// as a range.
IViewCatalogParseResult parsed(const QByteArray &bytes, std::optional<std::int64_t> limit = 0)
{
    return Parser(bytes, limit).parse();
}

TEST(IViewRecordAreas, AreasReadWhole)
{
    const QByteArray thumbnail = jpeg();
    RecordArea area;
    area.headerPath = "Studio:Photos:2004:pic.jpg";
    area.shortName = "pic.jpg";
    area.fixedBlock = {{123456, 640, 480}};
    // The tag-2 copy names the volume "Archive" while the header path says "Studio". The header
    // must win, and the difference must leave exactly one note.
    area.fields = tlv(17, hfsDate(1100000000)) + tlv(14, countedUTF16BE(QStringLiteral("pic.jpg"))) +
                  tlv(2, "Archive:Photos:2004:pic.jpg") + tlv(21, bytesOf({1, 2}));
    area.thumbnail = thumbnail;
    area.datasets = dataset(5, "Dawn") + dataset(25, "Beach") + dataset(10, "7") + dataset(120, "At the lake");
    // The top byte of the cell word is split into halves: 0x35 gives the rating 3 and the label 5.
    // That label overrides the 7 of dataset 10, which makes the precedence visible in the result.
    const IViewCatalogParseResult result = parsed(catalogWithRecord(area.bytes(), 0x35000000));
    ASSERT_EQ(result.records.size(), 1u);
    const IViewCatalogRecord &record = result.records[0];
    EXPECT_EQ(record.hfsPath, QStringLiteral("Studio:Photos:2004:pic.jpg"));
    EXPECT_EQ(record.posixPath, QStringLiteral("Photos/2004/pic.jpg"));
    EXPECT_EQ(record.filename, QStringLiteral("pic.jpg"));
    EXPECT_EQ(record.volumeName, QStringLiteral("Studio"));
    EXPECT_EQ(record.fileSizeBytes, 123456);
    EXPECT_EQ(record.width, 640);
    EXPECT_EQ(record.height, 480);
    // The creation time is the one RecordArea writes into its start marker, and the modification
    // time is the tag-17 field above.
    EXPECT_EQ(record.createdAt, 1000000000.0);
    EXPECT_EQ(record.modifiedAt, 1100000000.0);
    EXPECT_EQ(record.flags, bytesOf({1, 2}));
    ASSERT_TRUE(record.embeddedThumbnailRange);
    EXPECT_EQ(record.embeddedThumbnailRange->upperBound - record.embeddedThumbnailRange->lowerBound, thumbnail.size());
    EXPECT_EQ(record.catalogOffset, 8);
    EXPECT_EQ(record.title, QStringLiteral("Dawn"));
    EXPECT_EQ(record.keywords, QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(record.caption, QStringLiteral("At the lake"));
    EXPECT_EQ(record.rating, 3);
    EXPECT_EQ(record.labelIndex, 5);
    ASSERT_EQ(result.diagnostics.size(), 1u);
    EXPECT_EQ(result.diagnostics[0].message,
              QStringLiteral("Stale TLV path copy on volume 'Archive'; header volume 'Studio' is canonical"));
}

TEST(IViewRecordAreas, EdgesOfTheLayout)
{
    // No header path: the tag-2 copy stands in; without it, the tag-18 copy and the tag-14 name.
    RecordArea copyOnly;
    copyOnly.fields = tlv(2, "HD:Photos:b.jpg");
    EXPECT_EQ(parsed(catalogWithRecord(copyOnly.bytes())).records[0].hfsPath, QStringLiteral("HD:Photos:b.jpg"));
    RecordArea typed;
    // The last component of the tag-18 path names the file, ahead of the longer tag-14 name. Once
    // the path is taken away below, the tag-14 name is used.
    typed.fields = tlv(18, "/Users/x/c.jpg") + tlv(14, countedUTF16BE(QStringLiteral("Long name.jpg")));
    IViewCatalogParseResult result = parsed(catalogWithRecord(typed.bytes()));
    EXPECT_EQ(result.records[0].posixPath, QStringLiteral("/Users/x/c.jpg"));
    EXPECT_EQ(result.records[0].filename, QStringLiteral("c.jpg"));
    EXPECT_FALSE(result.records[0].hfsPath);
    EXPECT_TRUE(result.diagnostics.empty());
    typed.fields = tlv(14, countedUTF16BE(QStringLiteral("Long name.jpg")));
    EXPECT_EQ(parsed(catalogWithRecord(typed.bytes())).records[0].filename, QStringLiteral("Long name.jpg"));

    // An odd tag-14 payload is padded; a tag-16 head of length 6 is invalid and resynchronised,
    // reported once after the walk's start, never for the walk's first head.
    RecordArea odd;
    odd.headerPath = "HD:Photos:d.jpg";
    // The odd payload of the first field needs its padding byte to be skipped, or the walk would
    // miss the head of the size field behind it. The width of 10 proves that this worked and that
    // fields read before the damage are kept.
    odd.fields = tlv(14, countedUTF16BE(QStringLiteral("ab")) + "x") + tlv(20, u32(10) + u32(20)) +
                 tlv(16, QByteArray(6, '\1')) + tlv(16, QByteArray(6, '\1')) + tlv(19, "z");
    result = parsed(catalogWithRecord(odd.bytes()));
    EXPECT_EQ(result.records[0].width, 10);
    std::vector<QString> messages;
    for (const auto &diagnostic : result.diagnostics)
        messages.push_back(diagnostic.message);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Resynchronized malformed iView field inside record at 8")});

    // The fixed block needs 368 bytes, takes widths up to 200000 only.
    for (const auto &[width, taken] : std::vector<std::pair<std::uint32_t, bool>>{{200000, true}, {200001, false}, {0, false}}) {
        RecordArea sized;
        sized.headerPath = "HD:Photos:e.jpg";
        sized.fixedBlock = {{1, width, 100}};
        // Without the start marker the area ends with the fixed block: 320 + 12 + 4 + 16 + 12 + 4
        // = 368 bytes. Taking one byte off then tests the minimum exactly, and even the file size,
        // which lies well inside the block, is not taken.
        sized.startMarker = false;
        const QByteArray bytes = sized.bytes();
        ASSERT_EQ(bytes.size(), 368);
        EXPECT_EQ(parsed(catalogWithRecord(bytes)).records[0].width.has_value(), taken) << width;
        EXPECT_FALSE(parsed(catalogWithRecord(bytes.left(367))).records[0].fileSizeBytes);
    }

    // A thumbnail not at +1238 is looked for after the header path.
    RecordArea shifted;
    shifted.headerPath = "HD:Photos:f.jpg";
    shifted.fixedBlock = {{1, 1, 1}};
    // The regular place holds eight zero bytes, which are no JPEG start. The real stream sits
    // among the fields, so its lower bound has to come out before that place.
    shifted.fields = QByteArray(20, '\0') + jpeg();
    shifted.thumbnail = QByteArray(8, '\0');
    result = parsed(catalogWithRecord(shifted.bytes()));
    ASSERT_TRUE(result.records[0].embeddedThumbnailRange);
    EXPECT_LT(result.records[0].embeddedThumbnailRange->lowerBound, 9 + 1238);

    // An unreadable header, a corrupt copy and a corrupt POSIX copy each leave a note.
    RecordArea corrupt;
    corrupt.headerPath = "no path here";
    // "_bad" fails the path test, and the control byte fails the text test. The notes come in the
    // order header path, tag 2, tag 18.
    corrupt.fields = tlv(2, "_bad") + tlv(18, QByteArray("a\x01z"));
    result = parsed(catalogWithRecord(corrupt.bytes()));
    ASSERT_EQ(result.diagnostics.size(), 3u);
    EXPECT_EQ(result.diagnostics[0].message, QStringLiteral("Record header path is not readable; falling back to TLV copies"));
    EXPECT_EQ(result.diagnostics[1].message, QStringLiteral("Corrupt TLV path copy in record at 8; using the header path"));
    EXPECT_EQ(result.diagnostics[2].message, QStringLiteral("Corrupt TLV POSIX path copy in record at 8"));

    // A dataset that does not decode is stepped over; a block inside it still counts.
    RecordArea datasets;
    datasets.headerPath = "HD:Photos:g.jpg";
    // The outer dataset holds controls and does not decode, so the reader must not jump over its
    // whole payload, or the creator inside would be lost.
    datasets.datasets = dataset(5, QByteArray("\x01\x01") + dataset(80, "Ann") + "\x01\x01") + dataset(10, "x");
    // The readable label 7 comes first and the unreadable "x" last. The result has no label, so a
    // later dataset 10 that does not decode also clears the earlier value.
    datasets.datasets.prepend(dataset(10, "7"));
    result = parsed(catalogWithRecord(datasets.bytes()));
    EXPECT_EQ(result.records[0].creator, QStringLiteral("Ann"));
    EXPECT_EQ(result.records[0].labelIndex, std::nullopt);
}

// Whether a payload decodes, told without decoding, against the decoder itself.
TEST(IViewRecordAreas, DatasetOracleAgreesWithTheDecoder)
{
    QRandomGenerator random(11);
    // The explicit length is needed because the alphabet ends with a zero byte, which would
    // otherwise be cut off.
    const QByteArray alphabet = QByteArray("ab \t\x01\x7F\xC2\x85\xA0\xE2\x80\x8B\xEF\xBB\xBF\xF0\x9F\x98\x80\xCA\xED\xA0\x80\x00", 24);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes;
        for (int i = 0; i < 30000; ++i)
            bytes.append(alphabet[random.bounded(alphabet.size())]);
        // One oracle is built per round and asked about many slices of the same bytes, as a reader
        // would use it. The starts rise by 1 to 40 and the slices are 1 to 30 bytes long, so they
        // may overlap and may begin or end inside a multi-byte sequence.
        Parser::DatasetTextOracle oracle(bytes, bytes.size());
        for (std::int64_t start = 0; start + 1 < bytes.size(); start += 1 + random.bounded(40)) {
            const std::int64_t end = std::min<std::int64_t>(bytes.size(), start + 1 + random.bounded(30));
            ASSERT_EQ(oracle.decodes(start, end), Parser::decodeDatasetText(QByteArrayView(bytes).sliced(start, end - start)).has_value())
                << bytes.mid(start, end - start).toHex().toStdString();
        }
    }
}

TEST(IViewCellRecords, RowsAndCellWords)
{
    // Rows out of order and on the same offset; a row inside the header; one at the marker.
    IViewCatalogBuilder builder;
    RecordArea first;
    first.headerPath = "HD:Photos:one.jpg";
    RecordArea second;
    second.headerPath = "HD:Photos:two.jpg";
    const std::uint32_t a = static_cast<std::uint32_t>(builder.size());
    builder.append(first.bytes());
    const std::uint32_t b = static_cast<std::uint32_t>(builder.size());
    builder.append(second.bytes());
    const std::uint32_t marker = static_cast<std::uint32_t>(builder.size());
    // The rows are added out of order on purpose, since the reader has to sort them by offset to
    // learn where an area ends. The high half of the top byte is the rating: 0x60000000 asks for
    // 6, which gives none, while 0x50000000 gives 5 and no label.
    builder.addRow(b, 2, 0x60000000);
    builder.addRow(a, 1, 0x0A000000);
    builder.addRow(a, 3, 0x50000000);
    builder.addRow(4, 4);
    builder.addRow(marker, 5);
    const IViewCatalogParseResult result = parsed(builder.finished());
    ASSERT_EQ(result.records.size(), 2u);
    // Two rows name the offset `a`. The later one, item 3, gets the record and item 1 is reported.
    // The messages follow the offsets, not the order in which the rows were added: item 4 at
    // offset 4, then item 1, then item 5 at the trailer.
    EXPECT_EQ(result.records[0].catalogItemID, 3);
    EXPECT_EQ(result.records[0].rating, 5);
    EXPECT_EQ(result.records[0].labelIndex, std::nullopt);
    EXPECT_EQ(result.records[1].catalogItemID, 2);
    EXPECT_EQ(result.records[1].rating, std::nullopt);
    std::vector<QString> messages;
    for (const auto &diagnostic : result.diagnostics)
        messages.push_back(diagnostic.message);
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("CELL row for item 4 points outside the record area"),
                                              QStringLiteral("CELL row for item 1 points outside the record area"),
                                              QStringLiteral("CELL row for item 5 points outside the record area")}));
    // The estimate counts rows, including those that give no record, so it can be higher than the
    // final number.
    EXPECT_EQ(Parser(builder.finished(), 0).estimatedRecordCount(), 5);

    // A label from dataset 10 gives way to the cell word's, and stays without one.
    RecordArea labelled;
    labelled.headerPath = "HD:Photos:l.jpg";
    labelled.datasets = dataset(10, "3");
    // The low half of the cell word is 5 and beats the 3 from the dataset. A half of 0 means no
    // label in the cell word and must not erase the dataset's.
    EXPECT_EQ(parsed(catalogWithRecord(labelled.bytes(), 0x05000000)).records[0].labelIndex, 5);
    EXPECT_EQ(parsed(catalogWithRecord(labelled.bytes(), 0)).records[0].labelIndex, 3);
}

TEST(IViewCellRecords, DiagnosticsCapAndProgress)
{
    IViewCatalogBuilder invalid;
    for (int i = 0; i < 250; ++i)
        invalid.addRow(4, static_cast<std::uint32_t>(i));
    // All 250 rows point into the header, but the notes stop at 200, so a damaged catalog cannot
    // grow the list without end.
    EXPECT_EQ(parsed(invalid.finished()).diagnostics.size(), 200u);

    IViewCatalogBuilder builder;
    for (int i = 0; i < 1000; ++i) {
        RecordArea area;
        area.headerPath = "HD:Photos:" + QByteArray::number(i) + ".jpg";
        area.startMarker = false;
        builder.addRecord(area.bytes(), static_cast<std::uint32_t>(i));
    }
    std::vector<std::int64_t> reports;
    const IViewCatalogParseResult result = Parser(builder.finished(), 0).parse([&](const IViewCatalogParseProgress &progress) {
        EXPECT_EQ(progress.estimatedRecords, 1000);
        reports.push_back(progress.recordsRead);
    });
    EXPECT_EQ(result.records.size(), 1000u);
    EXPECT_EQ(result.volumeNames, QStringList{QStringLiteral("HD")});
    // Progress is reported for the first record, then after each further hundred, and once more
    // with the full count. The last step is shorter, from 901 to 1000.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{1, 101, 201, 301, 401, 501, 601, 701, 801, 901, 1000}));

    // A "CELL" chunk of 25 bytes holds two rows.
    IViewCatalogBuilder two;
    RecordArea area;
    area.headerPath = "HD:Photos:x.jpg";
    two.addRecord(area.bytes(), 1);
    two.addRecord(area.bytes(), 2);
    QByteArray bytes = two.finished();
    const qsizetype cell = bytes.lastIndexOf("CELL");
    // A row takes 12 bytes, so 25 leave one byte over, which must be ignored. The length is raised
    // and a byte inserted behind the 24 bytes of rows, so the chunks after it still start where
    // the length says.
    bytes.replace(cell + 4, 4, u32(25));
    bytes.insert(cell + 8 + 24, 'z');
    EXPECT_EQ(parsed(bytes).records.size(), 2u);
}

TEST(IViewCellRecords, VocabulariesOfTheCatalog)
{
    IViewCatalogBuilder builder;
    RecordArea area;
    area.headerPath = "Studio:Photos:a.jpg";
    builder.addRecord(area.bytes(), 7);
    area.headerPath = "STUDIO:Photos:b.jpg";
    builder.addRecord(area.bytes(), 8);
    area.headerPath = "Studio:Photos:c.jpg";
    builder.addRecord(area.bytes(), 9);
    // Items 7 and 9 are the first and third records, so the keyword is looked for at index 2. Both
    // members exist here, which makes the summary end in 2, 2.
    builder.setVocabularies(cmrsHeader(537) + cmrsTerm({7, 9}, QStringLiteral("Lake")));
    const IViewCatalogParseResult result = parsed(builder.finished());
    EXPECT_EQ(result.volumeNames, QStringList{QStringLiteral("Studio")});
    EXPECT_EQ(result.records[1].volumeName, QStringLiteral("Studio"));
    EXPECT_EQ(result.records[2].keywords, QStringList{QStringLiteral("Lake")});
    ASSERT_EQ(result.vocabularies.size(), 1u);
    EXPECT_EQ(result.vocabularies[0], (IViewVocabularySummary{537, IViewVocabularyKind::keywords, 1, 2, 2}));
}

// A catalog without a trailer: paths with loose fields behind them, thumbnails and datasets.
TEST(IViewScan, PathsThumbnailsAndDatasets)
{
    // The header path opens the first record at offset 8. What follows belongs to it until the
    // next accepted path, so the title, the label behind the thumbnails and the first JPEG all end
    // up there.
    IViewCatalogBuilder builder("HD:Photos:first.jpg");
    builder.append(dataset(5, "Dawn"));
    builder.append(tlv(18, "/Photos/first.jpg", false));
    builder.append(jpeg());
    builder.append(jpeg(8, 8, Qt::blue));
    builder.append(dataset(10, "3"));
    // The byte 0x01 before the length keeps the path from counting as part of a text. Three stray
    // bytes follow it, so the matching tag-18 copy is what vouches for the record.
    builder.append(QByteArray(1, '\x01') + pascal("Archive:Photos:2004:pic.jpg") + bytesOf({0xFF, 0xFF, 0xFF}) +
                   tlv(18, "/Photos/2004/pic.jpg", false) + tlv(14, "pic2.jpg", false));
    builder.append(dataset(10, "x"));
    // The letter directly before the length byte makes this look like the middle of a longer text,
    // so the path is refused before its fields can help.
    builder.append("A" + pascal("Other:Photos:2004:no.jpg") + tlv(18, "z", false));
    builder.append(QByteArray(1, '\x01') + pascal("Else:Photos:2004:no.jpg") + QByteArray(4, 'q'));
    // Repeats the header path with a field behind it. It adds no third record, and the first
    // record keeps the volume "HD" of its path.
    builder.append(QByteArray(1, '\x01') + pascal("HD:Photos:first.jpg") + tlv(15, "Disk", false));
    const IViewCatalogParseResult result = parsed(builder.finished(false), std::nullopt);
    ASSERT_EQ(result.records.size(), 2u);
    const IViewCatalogRecord &first = result.records[0];
    EXPECT_EQ(first.catalogOffset, 8);
    EXPECT_EQ(first.title, QStringLiteral("Dawn"));
    EXPECT_EQ(first.labelIndex, 3);
    EXPECT_EQ(first.volumeName, QStringLiteral("HD"));
    ASSERT_TRUE(first.embeddedThumbnail);
    EXPECT_EQ(*first.embeddedThumbnail, jpeg());
    const IViewCatalogRecord &second = result.records[1];
    EXPECT_EQ(second.hfsPath, QStringLiteral("Archive:Photos:2004:pic.jpg"));
    EXPECT_EQ(second.labelIndex, std::nullopt);
    EXPECT_FALSE(second.hasEmbeddedThumbnail());
    std::vector<QString> messages;
    for (const auto &diagnostic : result.diagnostics)
        messages.push_back(diagnostic.message);
    EXPECT_EQ(messages, (std::vector<QString>{
                            QStringLiteral("Resynchronized malformed iView field near accepted path"),
                            QStringLiteral("Resynchronized malformed iView field near accepted path"),
                            QStringLiteral("Rejected HFS path candidate inside printable text: Other:Photos:2004:no.jpg"),
                            QStringLiteral("Rejected HFS path candidate without record context: Else:Photos:2004:no.jpg")}));
}

TEST(IViewLooseFields, ContextAndResynchronisation)
{
    const QByteArray text = "Archive:Photos:2004:pic.jpg";
    // Nine filler bytes put the length byte at offset 9 and the path's end at 9 + 1 + 27 = 37, the
    // two offsets passed to hasRecordContext.
    const auto parserWith = [&](const QByteArray &behind) { return Parser(QByteArray(9, '\x01') + pascal(text) + behind, 0); };
    const std::int64_t end = 9 + 1 + text.size();
    // A field head directly behind the path is context enough, whatever its payload says. After
    // stray bytes, the tag-18 copy must also match the path; "Photos/2004/Pic.jpg" differs in its
    // leading slash and one capital and is refused.
    EXPECT_TRUE(parserWith(bytesOf({0, 0x12, 0, 5}) + "xxxxx").hasRecordContext(9, end, QString::fromLatin1(text)));
    EXPECT_TRUE(parserWith(bytesOf({0xFF, 0xFF, 0xFF}) + tlv(18, "/Photos/2004/pic.jpg", false))
                    .hasRecordContext(9, end, QString::fromLatin1(text)));
    EXPECT_FALSE(parserWith(bytesOf({0xFF, 0xFF, 0xFF}) + tlv(18, "Photos/2004/Pic.jpg", false))
                     .hasRecordContext(9, end, QString::fromLatin1(text)));
    EXPECT_TRUE(Parser(QByteArray(9, '\0'), 0).followsNonTextByte(8));
    for (const auto &[before, follows] : std::vector<std::pair<int, bool>>{{0x41, false}, {0x1F, true}, {0x7F, true}, {0xC3, true}})
        EXPECT_EQ(Parser(QByteArray(1, static_cast<char>(before)) + "x", 0).followsNonTextByte(1), follows);

    // The empty field with the unknown tag and the filler put the next good head `gap` bytes from
    // the start. At 12 it is found, with one note and the volume read. At 13 it lies out of reach:
    // the walk ends without a note and the volume stays unset.
    for (const auto &[gap, notes] : std::vector<std::pair<int, std::size_t>>{{12, 1}, {13, 0}}) {
        const QByteArray fields = bytesOf({0, 0x63, 0, 0}) + QByteArray(gap - 4, 'q') + tlv(15, "Disk", false);
        const Parser parser(fields, 0);
        IViewCatalogRecord record;
        Parser::Diagnostics diagnostics;
        parser.readFieldsNearPath(0, fields.size(), record, diagnostics);
        EXPECT_EQ(diagnostics.size(), notes) << gap;
        EXPECT_EQ(record.volumeName.has_value(), notes == 1) << gap;
    }
    IViewCatalogRecord record;
    Parser::Diagnostics diagnostics;
    // The first size field gives the width 5, but the later one decides, and its four bytes are
    // too short for a size. No width is left.
    const QByteArray shortSize = tlv(20, u32(5) + u32(6), false) + tlv(20, "abcd", false);
    Parser(shortSize, 0).readFieldsNearPath(0, shortSize.size(), record, diagnostics);
    EXPECT_FALSE(record.width);
}

TEST(IViewParseDriver, ErrorsAndHeaderMode)
{
    // Returns the parser's own error, or nothing when the parse succeeds. Other exceptions pass
    // through and fail the test.
    const auto errorOf = [](const QByteArray &bytes) -> std::optional<IViewCatalogParserError> {
        try {
            Parser(bytes, 0).parse();
        } catch (const IViewCatalogParserError &error) {
            return error;
        }
        return std::nullopt;
    };
    EXPECT_EQ(errorOf(QByteArray(8, '\0'))->errorCase(), IViewCatalogParserError::Case::fileTooShort);
    EXPECT_EQ(errorOf(QByteArray(4, '\0') + "024i" + '\0')->errorDescription(),
              QStringLiteral("Unsupported iView catalog version: 024i."));
    // The literal is split because a hex escape takes in all hex digits that follow, so 24 would
    // become part of it. The byte 0xFF is not valid text and has to show up in the message as the
    // replacement character.
    EXPECT_TRUE(errorOf(QByteArray(4, '\0') + "\xFF" "24i" + '\0')->errorDescription().contains(QChar(0xFFFD)));
    const auto zero = errorOf(QByteArray(4, '\0') + "025i" + '\0');
    EXPECT_EQ(zero->errorDescription(), QStringLiteral("The first iView path length is invalid: 0."));
    // The length byte 0x28 promises 40 bytes and only 36 follow. The error carries the promised
    // length, not the one available.
    EXPECT_EQ(errorOf(QByteArray(4, '\0') + "025i" + '\x28' + QByteArray(36, 'a'))->length(), 40);

    // The header path and two tag-2 fields: three records taking the three JPEGs in order.
    IViewCatalogBuilder builder("only a path");
    // The JPEGs go last: their bytes would read as field heads.
    builder.append(tlv(14, "first.jpg", false) + tlv(2, "HD:b.jpg", false) + tlv(2, "HD:c.jpg", false) +
                   QByteArray(1, '\x01') + jpeg(4, 4, Qt::red) + "x" + jpeg(4, 4, Qt::green) + "x" + jpeg(4, 4, Qt::blue));
    std::vector<IViewCatalogParseProgress> reports;
    const IViewCatalogParseResult result =
        Parser(builder.finished(false), 0).parse([&](const IViewCatalogParseProgress &p) { reports.push_back(p); });
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[0].hfsPath, QStringLiteral("only a path"));
    EXPECT_EQ(result.records[0].filename, QStringLiteral("first.jpg"));
    // In this mode the bytes are kept even under the limit of 0, and no range is set. The letters
    // between the JPEGs matter, since a stream directly behind another is not found.
    EXPECT_EQ(result.records[0].embeddedThumbnail, jpeg(4, 4, Qt::red));
    EXPECT_EQ(result.records[2].embeddedThumbnail, jpeg(4, 4, Qt::blue));
    EXPECT_FALSE(result.records[0].embeddedThumbnailRange);
    // The records are reported once, at the end, and without an estimate, as there is no row table
    // to count.
    EXPECT_EQ(reports, (std::vector<IViewCatalogParseProgress>{{3, std::nullopt}}));
    EXPECT_EQ(Parser(builder.finished(false), 0).estimatedRecordCount(), std::nullopt);

    // A "CELL" chunk of fewer than 12 bytes: the scan reads the catalog.
    IViewCatalogBuilder scanned("HD:Photos:a.jpg");
    EXPECT_EQ(parsed(scanned.finished(true, true)).records.size(), 1u);
}

TEST(IViewParseDriver, CancellationEndsEveryMode)
{
    std::stop_source stop;
    stop.request_stop();
    IViewCatalogBuilder builder("HD:Photos:a.jpg");
    // The filler gives the scan a stretch with no paths in it, so it has to notice the stop
    // request while searching and not just when it finds a record.
    builder.append(QByteArray(10000, '\x01'));
    for (const bool trailer : {true, false}) {
        const Parser parser(builder.finished(trailer), 0);
        EXPECT_THROW(parser.parse({}, stop.get_token()), CancellationError);
        EXPECT_THROW(parser.estimatedRecordCount(stop.get_token()), CancellationError);
    }
    // Stopped while it scans: the scan notices at its next checkpoint.
    std::stop_source later;
    const Parser parser(builder.finished(false), 0);
    // The first progress report asks for the stop, so the parse has begun by then. If the scan did
    // not report before its end, or never looked at the token again, no exception would come and
    // the test would fail.
    EXPECT_THROW(parser.parse([&](const IViewCatalogParseProgress &) { later.request_stop(); }, later.get_token()),
                 CancellationError);
}

// Patterns a hostile file repeats, shorter here: each parses to the same bounded result.
TEST(IViewParseDriver, HostilePatternsStayBounded)
{
    // Adds whole units until the wanted size is reached, so the body may run over by part of a
    // unit but does not end in the middle of one.
    const auto repeated = [](const QByteArray &unit, int bytes) {
        QByteArray body;
        while (body.size() < bytes)
            body += unit;
        return body;
    };
    const int size = 1 << 20;
    IViewCatalogBuilder starts("HD:Photos:a.jpg");
    starts.append(repeated(bytesOf({0xFF, 0xD8, 0xFF, 0x00}), size));
    EXPECT_EQ(parsed(starts.finished(false)).records.size(), 1u);

    IViewCatalogBuilder marks;
    RecordArea area;
    area.headerPath = "HD:Photos:a.jpg";
    marks.addRecord(area.bytes(), 1);
    // Each mark has a length of 3 in front of it, which leaves one byte for the name. That is no
    // whole UTF-16 unit, so every mark is examined and refused.
    marks.setVocabularies(repeated(u32(3) + bytesOf({0xFF, 0xFE, 0, 0}), size));
    EXPECT_TRUE(parsed(marks.finished()).vocabularies.empty());

    IViewCatalogBuilder heads("HD:Photos:a.jpg");
    heads.append(tlv(18, "/Photos/a.jpg", false));
    // Just the first nine bytes of the dataset are repeated: its head and four letters. Each head
    // claims 4092 + 3 = 4095 bytes and so overlaps hundreds of the heads after it. Decoding each
    // claimed payload in full would read the same bytes over and over.
    heads.append(repeated(dataset(5, QByteArray(4096 - 4, 'a') + "\x01\x02\x03").left(9), size));
    EXPECT_EQ(parsed(heads.finished(false)).records.size(), 1u);

    IViewCatalogBuilder nearMiss("HD:Photos:a.jpg");
    // Each path is followed by three stray bytes and a tag-18 field that does not match it, the
    // costliest way to be refused. The refusals leave notes, and the list stops at its cap of 200.
    nearMiss.append(repeated(QByteArray(1, '\x01') + pascal("HD:Photos:pic.jpg") + bytesOf({0, 0x12, 1}) +
                                    tlv(18, "xxxxx", false), size));
    const IViewCatalogParseResult missed = parsed(nearMiss.finished(false));
    EXPECT_EQ(missed.diagnostics.size(), 200u);

    IViewCatalogBuilder cells;
    // Each area is one byte long and promises a path that does not fit inside it. The row alone is
    // enough for a record, so the count equals the number of rows.
    for (int i = 0; i < 20000; ++i)
        cells.addRecord("\x01", static_cast<std::uint32_t>(i));
    EXPECT_EQ(parsed(cells.finished()).records.size(), 20000u);
}

} // namespace
} // namespace pondlark
