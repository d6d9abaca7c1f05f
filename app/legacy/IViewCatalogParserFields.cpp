// Turning the catalog's byte runs into numbers and cleaned texts, and numbered datasets into
// record fields. Nothing here fails loudly: a run that does not read gives no value.
#include "legacy/IViewCatalogParser.h"

#include "items/BrowserText.h"
#include "platform/MacOSRoman.h"

#include <QStringDecoder>

namespace pondlark {

namespace {

// Gives text only if the whole run is valid in the encoding. UTF-16 goes through strictUTF16,
// which keeps a byte order mark as U+FEFF. trimmedText removes it later, as it is a format
// character.
std::optional<QString> strictlyDecoded(QStringConverter::Encoding encoding, QByteArrayView run)
{
    if (encoding == QStringConverter::Utf16BE || encoding == QStringConverter::Utf16LE)
        return detail::IViewCatalogParserSteps::strictUTF16(run, encoding == QStringConverter::Utf16BE);
    // Stateless: a sequence cut off at the end of the run is an error, not text still to come.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(run);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The limit counts scalars, not UTF-16 units, so a character outside the basic plane counts once.
// Tabs and line breaks pass, as captions may need them.
bool acceptsDatasetText(const QString &text)
{
    return !text.isEmpty() && detail::IViewCatalogParserSteps::scalarCount(text) <= 4096 &&
           !detail::IViewCatalogParserSteps::containsDisallowedControl(text);
}

} // namespace

// Reads at most four bytes and accepts fewer: 00 00 01 2C gives 300, 01 2C alone gives 300 too,
// and an empty run gives 0. Callers that need all four bytes check the length themselves.
std::uint32_t detail::IViewCatalogParserSteps::readUInt32BE(QByteArrayView run)
{
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(4, run.size()); ++i)
        value = (value << 8) | static_cast<std::uint8_t>(run[i]);
    return value;
}

std::uint16_t detail::IViewCatalogParserSteps::readUInt16BE(QByteArrayView run)
{
    std::uint16_t value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, run.size()); ++i)
        value = static_cast<std::uint16_t>((value << 8) | static_cast<std::uint8_t>(run[i]));
    return value;
}

// An odd length or a lone surrogate refuses the whole run. The bytes 00 41 give "A" in big-endian
// order and U+4100 in little-endian order.
std::optional<QString> detail::IViewCatalogParserSteps::strictUTF16(QByteArrayView run, bool bigEndian)
{
    if (run.size() % 2 != 0)
        return std::nullopt;
    QString text(run.size() / 2, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = static_cast<std::uint8_t>(run[2 * i]);
        const auto second = static_cast<std::uint8_t>(run[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate with its low one is stepped over as a pair, so any surrogate met on its
        // own in the next test is unpaired.
        if (QChar::isHighSurrogate(units[i]) && i + 1 < text.size() && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(units[i]))
            return std::nullopt;
    }
    return text;
}

// The first two bytes count UTF-16 units, not bytes: 00 02 00 41 00 42 gives "AB". Bytes after the
// counted text are ignored. A count of zero, or one larger than the run, gives no value, while
// text of blanks alone gives an empty string.
std::optional<QString> detail::IViewCatalogParserSteps::decodeCountedUTF16BE(QByteArrayView run)
{
    if (run.size() < 2)
        return std::nullopt;
    const std::int64_t units = readUInt16BE(run);
    if (units == 0 || run.size() - 2 < 2 * units)
        return std::nullopt;
    const std::optional<QString> text = strictlyDecoded(QStringConverter::Utf16BE, run.sliced(2, 2 * units));
    if (!text)
        return std::nullopt;
    return trimmedText(*text);
}

// Tries strict UTF-8 first, because Mac OS Roman can read nearly any bytes and would hide valid
// UTF-8. The lone byte 8E is not valid UTF-8 and reads as "é" in Roman. Text that already holds
// U+FFFD also goes to Roman. There is always a value, though it may be empty.
std::optional<QString> detail::IViewCatalogParserSteps::decodePathText(QByteArrayView run)
{
    if (const std::optional<QString> text = strictlyDecoded(QStringConverter::Utf8, run);
        text && !text->contains(QChar(0xFFFD)))
        return trimmedText(*text);
    return trimmedText(decodeMacOSRoman(run));
}

std::optional<QString> detail::IViewCatalogParserSteps::decodeDatasetText(QByteArrayView run)
{
    // A failed decode becomes an empty string, which acceptsDatasetText refuses, so Roman gets its
    // turn.
    const QString utf8 = trimmedText(strictlyDecoded(QStringConverter::Utf8, run).value_or(QString()));
    if (acceptsDatasetText(utf8))
        return utf8;
    const QString roman = trimmedText(decodeMacOSRoman(run));
    if (acceptsDatasetText(roman))
        return roman;
    return std::nullopt;
}

QString detail::IViewCatalogParserSteps::lenientUTF8Text(QByteArrayView run)
{
    return trimmedText(QString::fromUtf8(run));
}

// Reads one decimal digit, stored as a raw byte, as a character or as longer text. The bytes 05
// and 35 and the text "+005" all give 5. "12" and "-3" give no value, and "-0" gives 0.
std::optional<std::int64_t> detail::IViewCatalogParserSteps::decodeDatasetDigit(QByteArrayView run)
{
    // Raw values come before the text path, where trimming would drop them as control characters:
    // byte 09 is 9 here, not a tab.
    if (run.size() == 1) {
        const auto byte = static_cast<std::uint8_t>(run[0]);
        if (byte <= 9)
            return byte;
        if (byte >= 0x30 && byte <= 0x39)
            return byte - 0x30;
    }
    QString text = lenientUTF8Text(run);
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.front() == u'-';
        text.remove(0, 1);
    }
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    qsizetype first = 0;
    // Stops before the last character, so "000" still leaves one zero to read.
    while (first + 1 < text.size() && text[first] == u'0')
        ++first;
    if (text.size() - first > 1)
        return std::nullopt;
    const std::int64_t value = text[first].unicode() - u'0';
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

void detail::IViewCatalogParserSteps::appendCandidate(const std::optional<QString> &text, QStringList &list)
{
    if (!text)
        return;
    const QString trimmed = trimmedText(*text);
    if (!trimmed.isEmpty() && !list.contains(trimmed))
        list.append(trimmed);
}

// Collects each reading of a run whose encoding is not known, in fixed order and without
// duplicates. The bytes 00 41 give "A" and U+4100. UTF-8 then gives "A" again once the zero byte
// is trimmed, and that is dropped.
QStringList detail::IViewCatalogParserSteps::textCandidates(QByteArrayView run)
{
    QStringList candidates;
    if (run.size() >= 2) {
        const std::int64_t units = readUInt16BE(run);
        if (units != 0 && run.size() - 2 >= 2 * units)
            appendCandidate(strictlyDecoded(QStringConverter::Utf16BE, run.sliced(2, 2 * units)), candidates);
    }
    // Without a count the whole run is taken as UTF-16, which needs an even length. Both byte
    // orders are tried, since nothing in the run settles which one holds.
    if (run.size() % 2 == 0) {
        appendCandidate(strictlyDecoded(QStringConverter::Utf16BE, run), candidates);
        appendCandidate(strictlyDecoded(QStringConverter::Utf16LE, run), candidates);
    }
    appendCandidate(strictlyDecoded(QStringConverter::Utf8, run), candidates);
    appendCandidate(decodeMacOSRoman(run), candidates);
    return candidates;
}

// Number 10 passes here but has no case in applyDataset, whose default branch leaves the record as
// it is.
bool detail::IViewCatalogParserSteps::isDatasetNumber(int number)
{
    switch (number) {
    case 5:
    case 10:
    case 15:
    case 20:
    case 25:
    case 80:
    case 90:
    case 92:
    case 95:
    case 101:
    case 105:
    case 110:
    case 116:
    case 118:
    case 120:
    case 122:
        return true;
    default:
        return false;
    }
}

// Single fields take the last value given, while lists gather values and keep the first spelling:
// "Paris" and then "PARIS" leaves "Paris". Numbers 15 and 20 share one list.
void detail::IViewCatalogParserSteps::applyDataset(int number, const QString &text, IViewCatalogRecord &record)
{
    switch (number) {
    case 5:
        record.title = text;
        break;
    case 15:
    case 20:
        appendUniqueIgnoringCase(text, record.categories);
        break;
    case 25:
        appendUniqueIgnoringCase(text, record.keywords);
        break;
    case 80:
        record.creator = text;
        break;
    case 90:
        record.city = text;
        break;
    case 92:
        record.location = text;
        break;
    case 95:
        record.state = text;
        break;
    case 101:
        record.country = text;
        break;
    case 105:
        record.headline = text;
        break;
    case 110:
        record.credit = text;
        break;
    case 116:
        record.copyright = text;
        break;
    case 118:
        appendUniqueIgnoringCase(text, record.people);
        break;
    case 120:
        record.caption = text;
        break;
    case 122:
        record.captionWriter = text;
        break;
    default:
        break;
    }
}

void detail::IViewCatalogParserSteps::appendUniqueIgnoringCase(const QString &text, QStringList &list)
{
    for (const QString &present : list)
        if (equalIgnoringCase(present, text))
            return;
    list.append(text);
}

std::optional<CatalogTime> detail::IViewCatalogParserSteps::decodeFieldDate(QByteArrayView payload)
{
    std::uint64_t seconds = 0;
    // The long form has 48 bits of seconds, the upper 16 first; the last two bytes are not read.
    // The bytes 00 01 00 00 00 02 at its start give 4294967298.
    if (payload.size() == 8)
        seconds = (std::uint64_t(readUInt16BE(payload)) << 32) | readUInt32BE(payload.sliced(2, 4));
    else if (payload.size() == 4)
        seconds = readUInt32BE(payload);
    // Zero stands for no date, and a payload of any other length ends here too.
    if (seconds == 0)
        return std::nullopt;
    return dateFromHFSSeconds(seconds);
}

} // namespace pondlark
