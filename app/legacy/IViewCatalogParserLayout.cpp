// The catalog's header and trailer chain, the parser's value types and errors, and the text tests
// the record readers share.
#include "legacy/IViewCatalogParser.h"

#include "platform/CancellationError.h"

#include <QChar>
#include <QStringDecoder>

#include <cstring>

namespace pondlark {

namespace {

// Joins surrogate pairs before the visit, so tests see whole characters. A lone surrogate is
// passed on with its own value. The visitor returns false to end the walk.
template <class Visit> void forEachScalar(const QString &text, Visit visit)
{
    const qsizetype count = text.size();
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t scalar = units[i].unicode();
        if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        if (!visit(scalar))
            return;
    }
}

template <class Test> bool containsScalar(const QString &text, Test test)
{
    bool found = false;
    forEachScalar(text, [&](char32_t scalar) {
        // Returning the opposite of found ends the walk at the first match, so a later scalar
        // cannot overwrite it.
        found = test(scalar);
        return !found;
    });
    return found;
}

} // namespace

// Goes by Unicode category, so no-break spaces, soft hyphens and byte order marks are trimmed
// along with blanks, tabs and line breaks.
bool detail::IViewCatalogParserSteps::isTrimmedScalar(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Lets tab (9), line feed (10) and carriage return (13) through and refuses the other control
// characters, including 127 to 159.
bool detail::IViewCatalogParserSteps::isDisallowedControlScalar(char32_t s)
{
    return s <= 8 || s == 11 || s == 12 || (s >= 14 && s <= 31) || (s >= 127 && s <= 159);
}

namespace {

std::int64_t utf8Length(char32_t scalar)
{
    return scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
}

} // namespace

// Reverses rawValue by comparing each kind's name, so a new kind must join this list to be found.
// The text "unknown" gives the kind unknown, while unlisted text gives no value. The call needs
// its namespace because the parameter hides the function's name.
std::optional<IViewVocabularyKind> iViewVocabularyKindFromRawValue(const QString &rawValue)
{
    for (const IViewVocabularyKind kind :
         {IViewVocabularyKind::catalogSets, IViewVocabularyKind::dates, IViewVocabularyKind::locations,
          IViewVocabularyKind::fileTypes, IViewVocabularyKind::people, IViewVocabularyKind::keywords,
          IViewVocabularyKind::annotation, IViewVocabularyKind::unknown})
        if (pondlark::rawValue(kind) == rawValue)
            return kind;
    return std::nullopt;
}

// These names are read back by iViewVocabularyKindFromRawValue, so a changed spelling no longer
// matches text stored under the old one.
QString rawValue(IViewVocabularyKind kind)
{
    switch (kind) {
    case IViewVocabularyKind::catalogSets:
        return QStringLiteral("catalogSets");
    case IViewVocabularyKind::dates:
        return QStringLiteral("dates");
    case IViewVocabularyKind::locations:
        return QStringLiteral("locations");
    case IViewVocabularyKind::fileTypes:
        return QStringLiteral("fileTypes");
    case IViewVocabularyKind::people:
        return QStringLiteral("people");
    case IViewVocabularyKind::keywords:
        return QStringLiteral("keywords");
    case IViewVocabularyKind::annotation:
        return QStringLiteral("annotation");
    case IViewVocabularyKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// A missing field number counts as catalog sets, just as 162 does.
IViewVocabularyKind iViewVocabularyKind(std::optional<std::int64_t> fieldID)
{
    if (!fieldID || *fieldID == 162)
        return IViewVocabularyKind::catalogSets;
    switch (*fieldID) {
    case 161:
        return IViewVocabularyKind::dates;
    case 72:
        return IViewVocabularyKind::locations;
    case 3:
        return IViewVocabularyKind::fileTypes;
    case 630:
        return IViewVocabularyKind::people;
    case 537:
        return IViewVocabularyKind::keywords;
    default:
        break;
    }
    // 630 and 537 also lie in this range, so the switch has to take them first. Of the rest, 600
    // is an annotation and 800 is unknown.
    return *fieldID >= 512 && *fieldID <= 767 ? IViewVocabularyKind::annotation : IViewVocabularyKind::unknown;
}

// Only 1 and 5 have colour names; 3 gives "iView Label 3". An unset index or one below 1 gives no
// name.
std::optional<QString> IViewCatalogRecord::labelName() const
{
    if (!labelIndex || *labelIndex < 1)
        return std::nullopt;
    if (*labelIndex == 1)
        return QStringLiteral("Red");
    if (*labelIndex == 5)
        return QStringLiteral("Purple");
    return QStringLiteral("iView Label ") + QString::number(*labelIndex);
}

// The message is built from the case, version and length, so those members must be declared before
// what_: members are initialised in the order of declaration, not of this list.
IViewCatalogParserError::IViewCatalogParserError(Case errorCase, QString version, std::int64_t length)
    : case_(errorCase), version_(std::move(version)), length_(length), what_(errorDescription().toStdString())
{
}

IViewCatalogParserError IViewCatalogParserError::unsupportedVersion(QString version)
{
    return {Case::unsupportedVersion, std::move(version), 0};
}

IViewCatalogParserError IViewCatalogParserError::invalidFirstPathLength(std::int64_t length)
{
    return {Case::invalidFirstPathLength, {}, length};
}

IViewCatalogParserError IViewCatalogParserError::fileTooShort()
{
    return {Case::fileTooShort, {}, 0};
}

// The text for a short file stands after the switch, so each path returns a message.
QString IViewCatalogParserError::errorDescription() const
{
    switch (case_) {
    case Case::unsupportedVersion:
        return QStringLiteral("Unsupported iView catalog version: ") + version_ + QStringLiteral(".");
    case Case::invalidFirstPathLength:
        return QStringLiteral("The first iView path length is invalid: ") + QString::number(length_) +
               QStringLiteral(".");
    case Case::fileTooShort:
        break;
    }
    return QStringLiteral("The iView catalog is too short to contain a valid header.");
}

const QString &detail::IViewCatalogParserSteps::supportedVersion()
{
    static const QString version = QStringLiteral("025i");
    return version;
}

// Entries are lower case and without a dot, so an extension must be brought to that form before it
// is compared. The array size has to follow the list: too small does not compile, and too large
// leaves empty strings at the end.
const std::array<QString, 16> &detail::IViewCatalogParserSteps::mediaExtensions()
{
    static const std::array<QString, 16> extensions{
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("psd"),
        QStringLiteral("pdf"), QStringLiteral("ai"), QStringLiteral("ait"), QStringLiteral("eps"),
        QStringLiteral("epsf"), QStringLiteral("ps"), QStringLiteral("mov"), QStringLiteral("mp4")};
    return extensions;
}

// bytes_ is a view into data_ and owns nothing. data_ must therefore be declared first and must
// not be changed afterwards, or the view would point to a buffer that is gone.
detail::IViewCatalogParserSteps::IViewCatalogParserSteps(QByteArray data, std::optional<std::int64_t> inlineThumbnailLimit)
    : data_(std::move(data)), bytes_(data_), inlineThumbnailLimit_(inlineThumbnailLimit)
{
}

void detail::IViewCatalogParserSteps::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}

// Once the list is full, further messages are dropped without notice, so a damaged file cannot
// make it grow without end. Later notes, such as the one on too many records, may then be absent.
void detail::IViewCatalogParserSteps::addDiagnostic(Diagnostics &diagnostics, std::int64_t offset, const QString &message)
{
    if (diagnostics.size() < maximumDiagnostics)
        diagnostics.push_back({offset, message});
}

QString detail::IViewCatalogParserSteps::tooManyRecordsNote()
{
    return QStringLiteral("Catalog holds more records than can be read; the first ") +
           QString::number(maximumRecords) + QStringLiteral(" were read");
}

void detail::IViewCatalogParserSteps::readVersion() const
{
    checkHeader(bytes_);
}

// Needs no parser object, so fromFile can run it on the first bytes before it reads the rest. The
// length is tested first because the version is cut from bytes 4 to 7.
void detail::IViewCatalogParserSteps::checkHeader(QByteArrayView header)
{
    if (header.size() < headerSize)
        throw IViewCatalogParserError::fileTooShort();
    const QString version = QString::fromUtf8(header.sliced(4, 4));
    if (version != supportedVersion())
        throw IViewCatalogParserError::unsupportedVersion(version);
}

// Takes and returns offsets from the start of the file, not of the window. A hit 5 bytes into a
// window from 100 gives 105. A window outside the file, or smaller than the needle, gives no
// value.
std::optional<std::int64_t> detail::IViewCatalogParserSteps::find(QByteArrayView needle, std::int64_t from,
                                                     std::int64_t limit) const
{
    if (from < 0 || limit > size() || limit - from < needle.size())
        return std::nullopt;
    const qsizetype found = slice(from, limit).indexOf(needle);
    if (found < 0)
        return std::nullopt;
    return from + found;
}

std::optional<detail::IViewCatalogParserSteps::Trailer> detail::IViewCatalogParserSteps::trailerChunks() const
{
    // The last marker counts, because the same four bytes may also occur earlier inside record
    // data.
    const qsizetype marker = bytes_.lastIndexOf(QByteArrayView("FSM!"));
    if (marker < 0)
        return std::nullopt;
    Trailer trailer;
    trailer.markerOffset = marker;
    std::int64_t p = marker;
    // The marker is itself the tag of the first chunk. Each chunk is a tag of four bytes, a length
    // of four and the payload: at 1000 with length 4 the payload is 1008 to 1011 and the next
    // chunk starts at 1012. A bad tag or a length past the end of the file stops the walk, and the
    // chunks before it are kept.
    while (p + 8 <= size()) {
        const std::optional<QString> tag = printableTag(p);
        if (!tag)
            break;
        // Held in 64 bits, so that adding even the largest 32-bit length to the offset cannot
        // overflow.
        const std::int64_t length = readUInt32BE(slice(p + 4, p + 8));
        const std::int64_t end = p + 8 + length;
        if (end > size())
            break;
        trailer.chunks.push_back({*tag, {p + 8, end}});
        p = end;
    }
    return trailer;
}

// Accepts only the bytes 32 to 126, which is how the chunk walk notices that it has run into
// something other than a tag.
std::optional<QString> detail::IViewCatalogParserSteps::printableTag(std::int64_t offset) const
{
    if (offset < 0 || offset + 4 > size())
        return std::nullopt;
    for (std::int64_t i = offset; i < offset + 4; ++i)
        if (byteAt(i) < 32 || byteAt(i) > 126)
            return std::nullopt;
    return QString::fromLatin1(slice(offset, offset + 4));
}

std::optional<detail::IViewCatalogParserSteps::ByteRange>
detail::IViewCatalogParserSteps::trailerChunkPayload(const QString &tag, const std::vector<TrailerChunk> &chunks)
{
    // If a tag occurs more than once, its first chunk is used.
    for (const TrailerChunk &chunk : chunks)
        if (chunk.tag == tag)
            return chunk.payload;
    return std::nullopt;
}

CatalogTime detail::IViewCatalogParserSteps::dateFromHFSSeconds(std::uint64_t seconds)
{
    // Converted before the subtraction, so a time before the target epoch comes out negative
    // instead of wrapping round as an unsigned number. A double holds the 48-bit seconds of a
    // field date exactly.
    return static_cast<double>(seconds) - static_cast<double>(hfsEpochOffset);
}

// Stricter than containsDisallowedControl on tabs and line breaks, which count as controls here,
// but it lets 128 to 159 through.
bool detail::IViewCatalogParserSteps::containsControlOrReplacement(const QString &text)
{
    return containsScalar(text, [](char32_t s) { return s <= 31 || s == 127 || s == 0xFFFD; });
}

bool detail::IViewCatalogParserSteps::containsDisallowedControl(const QString &text)
{
    return containsScalar(text, isDisallowedControlScalar);
}

bool detail::IViewCatalogParserSteps::containsASCIIControl(const QString &text)
{
    return containsScalar(text, [](char32_t s) { return s < 32 || s == 127; });
}

bool detail::IViewCatalogParserSteps::containsNonPrintableASCII(const QString &text)
{
    return containsScalar(text, [](char32_t s) { return s < 32 || s > 126; });
}

// Returns whether a non-text scalar was found and how many UTF-8 bytes lie up to and including it.
// For "aé" and a line feed that is 1 + 2 + 1, so true and 4. Without a find the number is the
// length of the whole text. Tabs, lone surrogates and anything above U+FFFD count as non-text.
std::pair<bool, std::int64_t> detail::IViewCatalogParserSteps::firstNonTextScalar(const QString &text)
{
    std::int64_t offset = 0;
    bool found = false;
    forEachScalar(text, [&](char32_t s) {
        offset += utf8Length(s);
        found = !((s >= 0x20 && s <= 0xD7FF) || (s >= 0xE000 && s <= 0xFFFD));
        return !found;
    });
    return {found, offset};
}

// Trims both ends and leaves the inside alone, so blanks between words stay. Text made only of
// trimmed characters becomes empty.
QString detail::IViewCatalogParserSteps::trimmedText(const QString &text)
{
    const QChar *units = text.constData();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        char32_t scalar = units[begin].unicode();
        qsizetype width = 1;
        // A pair is judged and removed as one character, so trimming cannot leave half of it
        // behind.
        if (units[begin].isHighSurrogate() && begin + 1 < end && units[begin + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(units[begin], units[begin + 1]);
            width = 2;
        }
        if (!isTrimmedScalar(scalar))
            break;
        begin += width;
    }
    while (end > begin) {
        char32_t scalar = units[end - 1].unicode();
        qsizetype width = 1;
        // The bound on begin keeps the backward step from pairing with a unit that the first loop
        // has already trimmed.
        if (units[end - 1].isLowSurrogate() && end - 2 >= begin && units[end - 2].isHighSurrogate()) {
            scalar = QChar::surrogateToUcs4(units[end - 2], units[end - 1]);
            width = 2;
        }
        if (!isTrimmedScalar(scalar))
            break;
        end -= width;
    }
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

// An emoji outside the basic plane counts as one here but as two in size(), so limits set in
// characters use this count.
std::int64_t detail::IViewCatalogParserSteps::scalarCount(const QString &text)
{
    std::int64_t count = 0;
    forEachScalar(text, [&](char32_t) {
        ++count;
        return true;
    });
    return count;
}

} // namespace pondlark
