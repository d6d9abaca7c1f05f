// The reader of iView MediaPro catalogs (".ivc", read only): the file is outside input, so every
// read is checked against the end of its run, area, window or file first, every count and size
// is bounded, and a damaged piece costs at most its records and a note. Three reading modes: by
// the "CELL" index of the trailer, by a scan of the bytes, and from the header path alone.
//
// The parser holds the whole file in one buffer it never writes. It is used from one background
// task at a time; cancellation is a stop token handed to the estimate and the parse.
#pragma once

#include "legacy/IViewCatalogRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pondlark {

enum class IViewVocabularyKind { catalogSets, dates, locations, fileTypes, people, keywords, annotation, unknown };

// The raw value is the case's name; none for any other text.
std::optional<IViewVocabularyKind> iViewVocabularyKindFromRawValue(const QString &rawValue);
QString rawValue(IViewVocabularyKind kind);
// By the vocabulary's field identifier; none (no identifier found) is a catalog-set vocabulary.
IViewVocabularyKind iViewVocabularyKind(std::optional<std::int64_t> fieldID);

struct IViewVocabularySummary {
    std::int64_t fieldID = 0;
    IViewVocabularyKind kind = IViewVocabularyKind::catalogSets;
    std::int64_t termCount = 0;
    std::int64_t membershipCount = 0;
    std::int64_t appliedCount = 0;
    friend bool operator==(const IViewVocabularySummary &, const IViewVocabularySummary &) = default;
};

struct IViewCatalogParserDiagnostic {
    std::int64_t offset = 0;
    QString message;
    friend bool operator==(const IViewCatalogParserDiagnostic &, const IViewCatalogParserDiagnostic &) = default;
};

struct IViewCatalogParseResult {
    std::vector<IViewCatalogRecord> records;
    std::vector<IViewCatalogParserDiagnostic> diagnostics;
    QStringList volumeNames;
    std::vector<IViewVocabularySummary> vocabularies;
    friend bool operator==(const IViewCatalogParseResult &, const IViewCatalogParseResult &) = default;
};

struct IViewCatalogParseProgress {
    std::int64_t recordsRead = 0;
    std::optional<std::int64_t> estimatedRecords;
    friend bool operator==(const IViewCatalogParseProgress &, const IViewCatalogParseProgress &) = default;
};

class IViewCatalogParserError : public std::exception {
public:
    enum class Case { unsupportedVersion, invalidFirstPathLength, fileTooShort };

    static IViewCatalogParserError unsupportedVersion(QString version);
    static IViewCatalogParserError invalidFirstPathLength(std::int64_t length);
    static IViewCatalogParserError fileTooShort();

    Case errorCase() const { return case_; }
    const QString &version() const { return version_; }
    std::int64_t length() const { return length_; }
    // The user-facing sentence.
    QString errorDescription() const;
    const char *what() const noexcept override { return what_.c_str(); }

private:
    IViewCatalogParserError(Case errorCase, QString version, std::int64_t length);

    Case case_;
    QString version_;
    std::int64_t length_ = 0;
    std::string what_;
};

namespace detail {

// The parser's steps, each of the format's pieces read by one of them; the reader's face is
// IViewCatalogParser below. Kept apart so that its tests and the fuzz harness can reach each step.
class IViewCatalogParserSteps {
public:
    using Diagnostics = std::vector<IViewCatalogParserDiagnostic>;
    using Progress = std::function<void(const IViewCatalogParseProgress &)>;
    using ByteRange = BrowserItemByteRange;

    static constexpr std::size_t maximumDiagnostics = 200;
    // A file of tiny record areas would otherwise make a record for every few bytes.
    static constexpr std::size_t maximumRecords = 1000000;
    static const QString &supportedVersion();
    static constexpr std::int64_t hfsEpochOffset = 2082844800;
    static const std::array<QString, 16> &mediaExtensions();

    struct TrailerChunk {
        QString tag;
        ByteRange payload;
        friend bool operator==(const TrailerChunk &, const TrailerChunk &) = default;
    };
    struct Trailer {
        std::int64_t markerOffset = 0;
        std::vector<TrailerChunk> chunks;
    };
    struct JPEGCandidate {
        std::int64_t startOffset = 0;
        std::int64_t endOffset = 0;
        friend bool operator==(const JPEGCandidate &, const JPEGCandidate &) = default;
    };
    struct CellRow {
        std::int64_t offset = 0;
        std::int64_t itemID = 0;
        std::uint32_t cellWord = 0;
        friend bool operator==(const CellRow &, const CellRow &) = default;
    };
    struct RecordTLVFields {
        std::int64_t end = 0;
        std::optional<QString> pathCopy;
        std::optional<QString> fullFilename;
        std::optional<QString> volumeName;
        std::optional<QString> posixPath;
    };
    struct FieldHeader {
        std::uint8_t tag = 0;
        std::int64_t payloadStart = 0;
        std::int64_t payloadEnd = 0;
    };
    struct CMRSTerm {
        std::int64_t recordStart = 0;
        std::int64_t nameEnd = 0;
        QString name;
        std::vector<std::uint32_t> memberIDs;
        friend bool operator==(const CMRSTerm &, const CMRSTerm &) = default;
    };
    struct TermSeparator {
        std::optional<std::int64_t> depthChange;
        bool startsVocabulary = false;
        std::optional<std::int64_t> fieldID;
        friend bool operator==(const TermSeparator &, const TermSeparator &) = default;
    };
    struct PathCandidate {
        std::int64_t start = 0;
        std::int64_t end = 0;
        QString text;
    };
    // Where the first end-of-image marker at or after a position lies; a forward search keeps it,
    // so that a run of unterminated start markers costs one pass instead of one pass each.
    struct EndMarkerMemo {
        std::int64_t searchedFrom = -1;
        std::int64_t found = -1; // -1: none before the limit
        std::int64_t limit = -1;
    };
    class DatasetTextOracle;

    IViewCatalogParserSteps(QByteArray data, std::optional<std::int64_t> inlineThumbnailLimit);

    const QByteArray &data() const { return data_; }
    std::optional<std::int64_t> inlineThumbnailLimit() const { return inlineThumbnailLimit_; }

    // Layout.
    void readVersion() const;
    // The same test on the first bytes alone, so that a file is judged before it is read whole.
    static void checkHeader(QByteArrayView header);
    static constexpr std::int64_t headerSize = 9;
    std::optional<Trailer> trailerChunks() const;
    std::optional<QString> printableTag(std::int64_t offset) const;
    static std::optional<ByteRange> trailerChunkPayload(const QString &tag, const std::vector<TrailerChunk> &chunks);
    static CatalogTime dateFromHFSSeconds(std::uint64_t seconds);

    // Text tests over the scalars of a text; all false for an empty text.
    static bool containsControlOrReplacement(const QString &text);
    static bool containsDisallowedControl(const QString &text);
    static bool containsASCIIControl(const QString &text);
    static bool containsNonPrintableASCII(const QString &text);
    // Whether a scalar outside U+0020...U+D7FF and U+E000...U+FFFD is there, and the UTF-8 offset
    // just past the first one (the text's UTF-8 length when there is none).
    static std::pair<bool, std::int64_t> firstNonTextScalar(const QString &text);
    // Controls, format characters, white space and line breaks off both ends.
    static QString trimmedText(const QString &text);
    static std::int64_t scalarCount(const QString &text);
    // Whether trimming removes the scalar: controls, format characters, white space, line breaks.
    static bool isTrimmedScalar(char32_t scalar);
    static bool isDisallowedControlScalar(char32_t scalar);

    // Field decoding.
    static std::uint32_t readUInt32BE(QByteArrayView run);
    static std::uint16_t readUInt16BE(QByteArrayView run);
    static std::optional<QString> decodeCountedUTF16BE(QByteArrayView run);
    // The run as UTF-16 of that byte order, or none when it is not valid UTF-16: an odd length or
    // a surrogate without its partner (Qt's decoder would copy such a surrogate through).
    static std::optional<QString> strictUTF16(QByteArrayView run, bool bigEndian);
    static std::optional<QString> decodePathText(QByteArrayView run);
    static std::optional<QString> decodeDatasetText(QByteArrayView run);
    static std::optional<std::int64_t> decodeDatasetDigit(QByteArrayView run);
    static QStringList textCandidates(QByteArrayView run);
    static void appendCandidate(const std::optional<QString> &text, QStringList &list);
    static void applyDataset(int number, const QString &text, IViewCatalogRecord &record);
    static void appendUniqueIgnoringCase(const QString &text, QStringList &list);
    static std::optional<CatalogTime> decodeFieldDate(QByteArrayView payload);
    // UTF-8 with invalid sequences replaced, trimmed: how tag-2 and tag-18 texts of the loose
    // walks read.
    static QString lenientUTF8Text(QByteArrayView run);
    static bool isDatasetNumber(int number);

    // Paths and names.
    static bool looksLikeHFSPath(const QString &text);
    static bool isPlausibleHFSPathCandidate(const QString &text);
    static std::pair<std::optional<QString>, QString> splitHFSPath(const QString &text);
    static void applyHFSPath(const QString &text, IViewCatalogRecord &record);
    static void applyPOSIXPath(const QString &text, IViewCatalogRecord &record);
    static bool isPlausibleShortName(const QString &text, bool colonAllowed);
    static bool isPlausibleMediaFilename(const QString &text);
    static bool isTruncatedMacName(const QString &text);
    static void applyTLVFields(const RecordTLVFields &fields, const std::optional<QString> &fallbackName,
                               IViewCatalogRecord &record);
    static QStringList unifyVolumeNames(std::vector<IViewCatalogRecord> &records);
    static void applyFilenameField(QByteArrayView run, IViewCatalogRecord &record);
    static void applyVolumeNameField(QByteArrayView run, IViewCatalogRecord &record);
    static bool endsInMediaExtension(const QString &text);

    // Embedded JPEG streams.
    std::vector<JPEGCandidate> jpegCandidates(QByteArrayView run) const;
    std::vector<QByteArray> embeddedJPEGs(QByteArrayView run) const;
    std::optional<ByteRange> jpegCandidate(std::int64_t at, std::optional<std::int64_t> limit = std::nullopt,
                                           EndMarkerMemo *memo = nullptr) const;
    std::optional<ByteRange> firstJPEGCandidate(std::int64_t start, std::int64_t limit) const;
    void attachEmbeddedThumbnail(const ByteRange &range, IViewCatalogRecord &record) const;

    // Vocabularies.
    std::vector<IViewVocabularySummary> applyVocabularies(QByteArrayView payload,
                                                          std::vector<IViewCatalogRecord> &records) const;
    std::vector<CMRSTerm> cmrsTerms(QByteArrayView payload) const;
    static std::optional<std::int64_t> leadingVocabularyFieldID(QByteArrayView header);
    static std::optional<std::int64_t> vocabularyFieldID(QByteArrayView bytes, std::int64_t first, std::int64_t end);
    static TermSeparator termSeparator(QByteArrayView separator);
    std::int64_t applyVocabularyTerm(const QStringList &path, IViewVocabularyKind kind, std::int64_t fieldID,
                                     const std::vector<std::uint32_t> &memberIDs,
                                     const std::unordered_map<std::int64_t, std::size_t> &lookup,
                                     std::vector<IViewCatalogRecord> &records) const;
    static void sortTermsByRecordStart(std::vector<CMRSTerm> &terms);

    // Record areas.
    IViewCatalogRecord readRecord(std::int64_t start, std::int64_t end, Diagnostics &diagnostics) const;
    RecordTLVFields readRecordTLVFields(std::int64_t walkStart, std::int64_t limit, std::int64_t recordStart,
                                        IViewCatalogRecord &record, Diagnostics &diagnostics) const;
    std::optional<FieldHeader> strictFieldHeader(std::int64_t position, std::int64_t limit) const;
    void readDatasets(std::int64_t start, std::int64_t limit, IViewCatalogRecord &record) const;

    // Loose walks.
    bool followsNonTextByte(std::int64_t offset) const;
    bool hasRecordContext(std::int64_t offset, std::int64_t textEnd, const QString &text) const;
    bool hasMatchingPOSIXCopy(std::int64_t start, std::int64_t limit, const QString &text) const;
    std::optional<FieldHeader> looseFieldHeader(std::int64_t position, std::int64_t limit) const;
    void readFieldsNearPath(std::int64_t start, std::int64_t limit, IViewCatalogRecord &record,
                            Diagnostics &diagnostics) const;
    std::optional<std::int64_t> resynchronizeLooseField(std::int64_t position, std::int64_t searchLimit,
                                                        std::int64_t payloadLimit) const;
    // Tags 16, 17 and 21, read alike in every mode; false for any other tag.
    static bool applyDateOrFlagsField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &record);
    static void applyLooseField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &record);
    // The JPEGs of header mode are ranges, copied only when a record takes one.
    void applyHeaderModeField(std::uint8_t tag, QByteArrayView payload, IViewCatalogRecord &current,
                              std::vector<IViewCatalogRecord> &records, const std::vector<JPEGCandidate> &jpegs,
                              std::size_t &jpegIndex) const;

    // Cell records.
    std::vector<CellRow> cellRows(std::int64_t markerOffset, const std::vector<TrailerChunk> &chunks) const;
    IViewCatalogParseResult readCellRecords(const std::vector<CellRow> &rows, std::int64_t markerOffset,
                                            const std::vector<TrailerChunk> &chunks, Diagnostics diagnostics,
                                            const Progress &progress) const;
    static void sortCellRowsByOffset(std::vector<CellRow> &rows);

    // Scan.
    std::vector<IViewCatalogRecord> scanRecords(Diagnostics &diagnostics, std::optional<std::int64_t> estimatedRecords,
                                                const Progress &progress) const;
    std::optional<PathCandidate> hfsPathCandidate(std::int64_t at, Diagnostics &diagnostics) const;

    // Driver.
    std::optional<std::int64_t> estimatedRecordCount(std::stop_token stop = {}) const;
    IViewCatalogParseResult parse(const Progress &progress = {}, std::stop_token stop = {}) const;
    void readHeaderRecordFields(std::int64_t from, IViewCatalogRecord &record, std::vector<IViewCatalogRecord> &records,
                                const std::vector<JPEGCandidate> &jpegs, std::size_t &jpegIndex,
                                Diagnostics &diagnostics) const;

    static void addDiagnostic(Diagnostics &diagnostics, std::int64_t offset, const QString &message);
    static QString tooManyRecordsNote();

private:
    bool isCancelled() const { return stop_.stop_requested(); }
    void throwIfCancelled() const;
    std::int64_t size() const { return bytes_.size(); }
    std::uint8_t byteAt(std::int64_t offset) const { return static_cast<std::uint8_t>(bytes_[offset]); }
    QByteArrayView slice(std::int64_t start, std::int64_t end) const { return bytes_.sliced(start, end - start); }
    // The first FF D9 pair at or after from whose D9 lies before limit; none when cancelled or absent.
    std::optional<std::int64_t> endMarker(std::int64_t from, std::int64_t limit, EndMarkerMemo *memo) const;
    // The first position at or after from where needle starts and ends before limit.
    std::optional<std::int64_t> find(QByteArrayView needle, std::int64_t from, std::int64_t limit) const;
    // The cheap conditions a path candidate's raw bytes must meet before it is decoded: false
    // only when the decoded text cannot be plausible.
    static bool mayBePlausiblePathBytes(QByteArrayView text);

    QByteArray data_;
    QByteArrayView bytes_;
    std::optional<std::int64_t> inlineThumbnailLimit_;
    // The stop of the estimate or parse that runs now.
    mutable std::stop_token stop_;
};

} // namespace detail

class IViewCatalogParser {
public:
    using Progress = detail::IViewCatalogParserSteps::Progress;
    static constexpr std::size_t maximumDiagnostics = detail::IViewCatalogParserSteps::maximumDiagnostics;
    static constexpr std::size_t maximumRecords = detail::IViewCatalogParserSteps::maximumRecords;
    // The largest file read: a million records of the bytes a record takes with its thumbnail,
    // with room to spare (see the definition). Anything larger is refused before it is read.
    static const std::int64_t maximumFileSize;

    // Over bytes already in memory.
    IViewCatalogParser(QByteArray data, std::optional<std::int64_t> inlineThumbnailLimit);
    // Refuses a path the system denies with the package error's access-denied case; a file that
    // cannot be read fails with the read's error. The header is read and checked first, and a file
    // larger than maximumFileSize is refused, both before the rest is read. The file is read into
    // memory, never mapped: a mapped file that another program truncates kills the reader.
    static IViewCatalogParser fromFile(const QUrl &url, std::optional<std::int64_t> inlineThumbnailLimit);

    // The number of "CELL" rows, or none.
    std::optional<std::int64_t> estimatedRecordCount(std::stop_token stop = {}) const
    {
        return steps_.estimatedRecordCount(std::move(stop));
    }
    IViewCatalogParseResult parse(const Progress &progress = {}, std::stop_token stop = {}) const
    {
        return steps_.parse(progress, std::move(stop));
    }

private:
    detail::IViewCatalogParserSteps steps_;
};

} // namespace pondlark
