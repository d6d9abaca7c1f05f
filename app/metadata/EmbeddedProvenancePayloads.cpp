// The bounded walk of an image property tree, the embedded text scan, and the look-ups that the
// metadata reader makes in the gathered texts.
#include "metadata/EmbeddedProvenancePayloads.h"

#include "metadata/MetadataText.h"
#include "metadata/XMPNamespacePrefixes.h"
#include "platform/ImageProperties.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pondlark {

namespace {

using Payload = AIProvenanceParser::Payload;

// Words are matched against lower-cased runs, so an entry containing a capital letter would never
// match. One hit anywhere in a run is enough: "Seedling" counts through "seed". The list is
// deliberately looser than the test in assembledPayloads, which passes on far fewer segments.
constexpr std::array<std::string_view, 27> markerWords{"\"prompt\"",
                                                       "prompt",
                                                       "workflow",
                                                       "xmpmeta",
                                                       "software",
                                                       "openai",
                                                       "google ai",
                                                       "imagefx",
                                                       "image_fx",
                                                       "imagen",
                                                       "gemini",
                                                       "dall",
                                                       "midjourney",
                                                       "stable diffusion",
                                                       "generation",
                                                       "digital source",
                                                       "digitalsourcetype",
                                                       "trainedalgorithmicmedia",
                                                       "compositesynthetic",
                                                       "c2pa",
                                                       "synthid",
                                                       "parameters",
                                                       "seed",
                                                       "model",
                                                       "creator",
                                                       "comment",
                                                       "made with"};

// Checked on entry to a node and again before each child, so a full budget stops the loops at
// every level of the recursion. Reaching either count is enough: the 256th payload ends the walk
// even if few nodes were visited.
bool walkLimitReached(const ImageIOTextPayloadBudget &budget)
{
    return budget.nodesVisited >= imageIOMaximumNodes || budget.payloads.size() >= imageIOMaximumPayloads;
}

// One shared text for the depth, node and payload limits; the diagnostics are a set, so a walk
// that hits several of them reports it once.
const QString traversalLimit = QStringLiteral("Image metadata traversal limit reached");

// A property-tree text is named by its field as the user knows it ("Model", "Keywords/0"): the
// braced dictionary names of the property layer ("{TIFF}") name no field and stay out.
QString childPath(const QString &path, const QString &key)
{
    // The size test comes first because front() and back() need a non-empty string. With "{IPTC}"
    // at the root the path stays empty, then "Keywords" and index 0 give "Keywords/0".
    if (key.size() >= 2 && key.front() == u'{' && key.back() == u'}')
        return path;
    return path.isEmpty() ? key : path + QLatin1Char('/') + key;
}

bool isPrintableASCII(unsigned char byte)
{
    // One comparison covers both ends of the range because unsigned subtraction wraps: 0x1f
    // becomes a huge number and fails, 0x7e gives 0x5e and passes, 0x7f gives 0x5f and fails.
    return unsigned(byte) - 0x20u <= 0x7eu - 0x20u;
}

// Few data-dependent branches: in compressed image data printable and other bytes alternate at
// random, so a branch per byte would be mispredicted every few bytes.
template <class Visit> void forEachPrintableRunByByte(QByteArrayView bytes, int minimumLength, Visit &visit)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype length = 0;
    for (qsizetype index = 0; index < size; ++index) {
        const bool printable = isPrintableASCII(data[index]);
        // At an unprintable byte, length still counts the printable bytes directly before index,
        // so the run starts at index - length. The single & evaluates both sides without a branch
        // between them.
        if (int(!printable) & int(length >= minimumLength))
            visit(bytes.sliced(index - length, length));
        // Negating 1 gives a mask of all ones, which keeps length + 1; negating 0 gives zero,
        // which resets the count. After "ab", a zero byte and "c", length goes 1, 2, 0, 1.
        length = (length + 1) & -qsizetype(printable);
    }
    // A run that reaches the end of the data has no unprintable byte after it to trigger the visit
    // in the loop.
    if (length >= minimumLength)
        visit(bytes.sliced(size - length, length));
}

// The maximal runs of printable ASCII of at least minimumLength bytes, in order. Every run of 7
// bytes or more holds a whole group of 4 printable bytes at a position divisible by 4, so only
// such groups, found 16 bytes at a time, lead to a look at the bytes around them: in image data
// few do, and the scan reads a 4 MiB prefix of every imported original.
template <class Visit> void forEachPrintableRun(QByteArrayView bytes, int minimumLength, Visit visit)
{
    // Shorter runs can slip between the groups: 6 bytes at positions 1 to 6 fill neither 0-3 nor
    // 4-7, while 7 bytes at 1 to 7 fill 4-7.
    if (minimumLength < 7) {
        forEachPrintableRunByByte(bytes, minimumLength, visit);
        return;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // Everything before it belongs to a run already looked at, or to none.
    qsizetype settled = 0;
    // Grows one printable group in both directions to the full run. The caller must pass a group
    // at or after settled whose four bytes are printable.
    const auto runAround = [&](qsizetype group) {
        qsizetype start = group;
        while (start > settled && isPrintableASCII(data[start - 1]))
            --start;
        qsizetype end = group + 4;
        while (end < size && isPrintableASCII(data[end]))
            ++end;
        if (end - start >= minimumLength)
            visit(bytes.sliced(start, end - start));
        // Set even when the run was too short, so its other groups are not examined again and no
        // run is visited twice.
        settled = end;
    };
    qsizetype block = 0;
#if defined(__SSE2__)
    const __m128i offset = _mm_set1_epi8(0x20);
    const __m128i span = _mm_set1_epi8(0x7e - 0x20);
    for (; block + 16 <= size; block += 16) {
        // A long run may cover many blocks. If it ended at 40, the block at 16 is skipped, but the
        // one at 32 is still read because bytes 40 to 47 are new.
        if (block + 16 <= settled)
            continue;
        // The vector form of isPrintableASCII: the byte subtraction wraps, and a shifted byte
        // equals its minimum with the span only if it lies in range. SSE2 has an unsigned byte
        // minimum but no unsigned byte comparison. The load needs no alignment.
        const __m128i shifted =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + block)), offset);
        const auto printable =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(shifted, span), shifted)));
        // Bit i survives the shifts only if bytes i to i + 3 are all printable, and 0x1111 keeps i
        // = 0, 4, 8 and 12. With bytes 1 to 8 printable the mask is 0x01fe, the shifts leave 0x3e,
        // and 0x10 remains: the group at 4.
        unsigned groups = printable & (printable >> 1) & (printable >> 2) & (printable >> 3) & 0x1111u;
        while (groups != 0) {
            // The lowest set bit is taken first, which keeps the visits in file order. The test
            // against settled has to be made for each group, since the previous one may have moved
            // it past this one.
            const qsizetype group = block + std::countr_zero(groups);
            groups &= groups - 1;
            if (group >= settled)
                runAround(group);
        }
    }
#endif
    // Takes the bytes after the last whole block, or all of them without SSE2. block is a multiple
    // of 16, so the groups stay at positions divisible by 4. Up to three bytes after the last
    // group are reached only by runAround extending a run.
    for (qsizetype group = block; group + 4 <= size; group += 4) {
        if (group >= settled && isPrintableASCII(data[group]) && isPrintableASCII(data[group + 1]) &&
            isPrintableASCII(data[group + 2]) && isPrintableASCII(data[group + 3]))
            runAround(group);
    }
}

// Whether the segment carries IPTC extension values or names that namespace, under whatever
// prefix the file's segments bind it to.
bool namesIPTCExtension(const QString &segment, const XMPNamespacePrefixes &prefixes)
{
    // The first test finds the segment that declares the namespace, the second those that merely
    // use a bound prefix.
    return segment.contains(iptcExtensionNamespace) || prefixes.qualifiesANameIn(segment);
}

// The pattern must have a group named "value". Only the first match in each text is considered,
// and a match that is blank after trimming ends the search with no value instead of moving on to
// later texts.
std::optional<QString> firstAttributeValue(const QRegularExpression &pattern, const QStringList &texts)
{
    if (!pattern.isValid())
        return std::nullopt;
    for (const QString &text : texts) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch())
            continue;
        QString value = match.captured(QStringLiteral("value")).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

// Requires at least one character between double quotes, so key="" is no match and the search goes
// on to the next text.
const QLatin1StringView quotedAttributeValue("=\"(?<value>[^\"]+)\"");

// Replaces each character by one space without collapsing them: CR LF becomes two spaces. Texts
// that differ only in CR against LF become equal, which matters to the repeat test in lookupTexts.
QString cleanedText(const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QChar(u'\0'), QChar(u' '))
        .replace(QChar(u'\r'), QChar(u' '))
        .replace(QChar(u'\n'), QChar(u' '));
    return cleaned.trimmed();
}

} // namespace

// Walks depth first and adds to the caller's budget, which all levels share. The root has depth 0,
// so values down to depth 11 are read and one at depth 12 is only reported. Limits never raise an
// error: what was gathered so far stays, with a diagnostic.
void collectImageIOTextPayloads(const QVariant &value, const QString &path, int depth,
                                ImageIOTextPayloadBudget &budget)
{
    if (walkLimitReached(budget) || depth >= imageIOMaximumDepth) {
        budget.diagnostics.insert(traversalLimit);
        return;
    }
    ++budget.nodesVisited;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        const qsizetype length = utf8Length(text, imageIOMaximumTextBytes);
        // Two limits apply: 1 MiB for one text and 4 MiB for all together, both inclusive, so four
        // texts of exactly 1 MiB fit. A skipped text uses none of the budget, and a smaller one
        // later can still be taken.
        if (length <= imageIOMaximumTextBytes && budget.textBytes + length <= imageIOTextBudget) {
            budget.textBytes += length;
            budget.payloads.push_back({path, text});
        } else {
            budget.diagnostics.insert(QStringLiteral("Skipped oversized image metadata text"));
        }
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap dictionary = value.toMap();
        qsizetype taken = 0;
        // QVariantMap iterates in ascending key order, so an oversized dictionary keeps its 256
        // smallest keys. Keys are cut to 128 characters to bound the path, which grows with each
        // level.
        for (auto entry = dictionary.cbegin(); entry != dictionary.cend() && taken < imageIOMaximumEntries;
             ++entry, ++taken) {
            if (walkLimitReached(budget)) {
                budget.diagnostics.insert(traversalLimit);
                break;
            }
            collectImageIOTextPayloads(entry.value(),
                                       childPath(path, entry.key().left(imageIOMaximumKeyCharacters)),
                                       depth + 1, budget);
        }
        // Compares the full size, not taken: exactly 256 entries are all offered to the walk and
        // give no diagnostic.
        if (dictionary.size() > imageIOMaximumEntries)
            budget.diagnostics.insert(QStringLiteral("Image metadata dictionary limit reached"));
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // toList turns a string list into a list of string variants, so both types share this loop
        // and each element goes back through the text limits.
        const QVariantList list = value.toList();
        for (qsizetype index = 0; index < std::min(list.size(), imageIOMaximumEntries); ++index) {
            if (walkLimitReached(budget)) {
                budget.diagnostics.insert(traversalLimit);
                break;
            }
            collectImageIOTextPayloads(list[index], childPath(path, QString::number(index)), depth + 1,
                                       budget);
        }
        if (list.size() > imageIOMaximumEntries)
            budget.diagnostics.insert(QStringLiteral("Image metadata array limit reached"));
        break;
    }
    // Numbers, dates and raw bytes yield no text, but they have already been counted as visited
    // nodes.
    default:
        break;
    }
}

// Starts with an empty path, so top-level keys become paths without a leading slash. The set of
// diagnostics gives each message once, in ascending order.
ImageIOTextPayloads imageIOTextPayloads(const QVariantMap &properties)
{
    ImageIOTextPayloadBudget budget;
    collectImageIOTextPayloads(properties, QString(), 0, budget);
    ImageIOTextPayloads result{std::move(budget.payloads), {}};
    for (const QString &diagnostic : budget.diagnostics)
        result.diagnostics.append(diagnostic);
    return result;
}

// Latin-1 maps each byte to one character, which is exact here because a run holds only ASCII.
QStringList printableASCIIRuns(QByteArrayView bytes, int minimumLength)
{
    QStringList runs;
    forEachPrintableRun(bytes, minimumLength,
                        [&](QByteArrayView run) { runs.append(QString::fromLatin1(run)); });
    return runs;
}

// A file that cannot be opened and one without marked runs both give an empty list; callers cannot
// tell them apart.
QStringList embeddedTextSegments(const QString &path)
{
    QFile file;
    if (!RegularFile::openInto(path, file))
        return {};
    const bool raw = ImageProperties::isRawCameraExtension(QFileInfo(path).suffix().toLower());
    // read returns fewer bytes for a shorter file. A run that crosses the end of the prefix is cut
    // there and judged by the part that was read.
    const QByteArray bytes = file.read(raw ? embeddedScanBytesOfRawFiles : embeddedScanBytes);
    // A failed read discards the bytes that did arrive, so a partial scan is never reported as a
    // result.
    if (file.error() != QFile::NoError)
        return {};
    // The line of a packet that binds the IPTC extension namespace to a prefix holds no marker
    // word, yet the lines that use the prefix are read by it.
    const QByteArray iptcExtensionNamespaceLowercased = QByteArray(iptcExtensionNamespace.data(), iptcExtensionNamespace.size()).toLower();
    QStringList segments;
    forEachPrintableRun(bytes, embeddedMinimumRunLength, [&](QByteArrayView run) {
        const QByteArray lowercased = run.toByteArray().toLower();
        const bool marked = std::any_of(markerWords.begin(), markerWords.end(), [&](std::string_view word) {
            return lowercased.contains(QByteArrayView(word.data(), qsizetype(word.size())));
        }) || lowercased.contains(iptcExtensionNamespaceLowercased);
        if (marked) {
            // The original run is stored, not its lower-cased copy, since values and XMP names are
            // later read from it with their case intact.
            const QString segment = QString::fromLatin1(run).trimmed();
            if (!segment.isEmpty())
                segments.append(segment);
        }
    });
    return segments;
}

std::vector<Payload> assembledPayloads(const std::vector<Payload> &imageIOPayloads,
                                       const std::vector<Payload> &pngPayloads,
                                       const QStringList &embeddedSegments)
{
    std::vector<Payload> payloads = imageIOPayloads;
    payloads.insert(payloads.end(), pngPayloads.begin(), pngPayloads.end());
    // Prefixes are gathered from all segments before any is judged, because the line that binds a
    // prefix and the lines that use it are often separate runs.
    const XMPNamespacePrefixes iptcExtension =
        XMPNamespacePrefixes::boundIn(embeddedSegments, iptcExtensionNamespace, iptcExtensionPrefix);
    std::size_t kept = 0;
    for (const QString &segment : embeddedSegments) {
        // Only embedded segments count towards the 64; property-tree and PNG payloads are copied
        // in full before them.
        if (kept == embeddedMaximumPayloadSegments)
            break;
        if (segment.contains(QLatin1String("xmpmeta")) || segment.contains(QLatin1String("Iptc4xmpExt:")) ||
            segment.contains(QLatin1String("OpenAI--ImageGeneration--")) ||
            namesIPTCExtension(segment, iptcExtension)) {
            // The number is the position among kept segments: if the first and fourth qualify,
            // they are named [0] and [1].
            payloads.push_back({QStringLiteral("Embedded text scan[%1]").arg(kept), segment});
            ++kept;
        }
    }
    return payloads;
}

// Repeats are compared after cleaning, so texts that differ only in outer blanks or kind of line
// break count as one; the first keeps its place.
QStringList lookupTexts(const QStringList &texts)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &text : texts) {
        const QString cleaned = cleanedText(text);
        if (cleaned.isEmpty() || seen.contains(cleaned))
            continue;
        seen.insert(cleaned);
        result.append(cleaned);
    }
    return result;
}

// The order sets priority, since the look-ups return the first hit. All embedded segments go in,
// beyond the 64 given to the parser, and PNG texts already among the payloads drop out as repeats.
QStringList lookupTexts(const std::vector<Payload> &payloads, const std::vector<Payload> &pngPayloads,
                        const QStringList &embeddedSegments)
{
    QStringList texts;
    for (const Payload &payload : payloads)
        texts.append(payload.text);
    for (const Payload &payload : pngPayloads)
        texts.append(payload.text);
    texts.append(embeddedSegments);
    return lookupTexts(texts);
}

std::optional<QString> xmpAttributeValue(const QString &key, const QStringList &texts)
{
    // Escaping makes the key literal, so a dot in it matches only a dot.
    return firstAttributeValue(QRegularExpression(QRegularExpression::escape(key) + quotedAttributeValue), texts);
}

std::optional<QString> xmpAttributeValue(const XMPNamespacePrefixes &prefixes, QStringView localName,
                                         const QStringList &texts)
{
    // Without a bound prefix no attribute name can be formed, so no pattern is built.
    if (prefixes.isEmpty())
        return std::nullopt;
    return firstAttributeValue(QRegularExpression(prefixes.qualifiedNamePattern(localName) + quotedAttributeValue),
                               texts);
}

// Only the text is lower-cased, so the words must already be lower case. The text is returned in
// its original case; order of texts decides, not order of words.
std::optional<QString> firstTextMentioning(const QStringList &texts,
                                           std::initializer_list<const char *> words)
{
    for (const QString &text : texts) {
        const QString lowercased = text.toLower();
        if (std::any_of(words.begin(), words.end(),
                        [&](const char *word) { return lowercased.contains(QLatin1String(word)); }))
            return text;
    }
    return std::nullopt;
}

} // namespace pondlark
