// Gathers the texts of a media file that may carry generation metadata: every text of its image
// property tree, and runs of printable text in its first megabytes. Every source is bounded.
#pragma once

#include "metadata/AIProvenanceParser.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <set>
#include <vector>

namespace pondlark {

class XMPNamespacePrefixes;

struct ImageIOTextPayloadBudget {
    int nodesVisited = 0;
    qsizetype textBytes = 0;
    std::vector<AIProvenanceParser::Payload> payloads;
    std::set<QString> diagnostics;
};

struct ImageIOTextPayloads {
    std::vector<AIProvenanceParser::Payload> payloads; // in walk order
    QStringList diagnostics;                           // ascending
};

inline constexpr int imageIOMaximumNodes = 4'096;
inline constexpr int imageIOMaximumDepth = 12;
inline constexpr std::size_t imageIOMaximumPayloads = 256;
inline constexpr qsizetype imageIOMaximumTextBytes = 1'048'576;
inline constexpr qsizetype imageIOTextBudget = 4'194'304;
inline constexpr qsizetype imageIOMaximumEntries = 256;
inline constexpr qsizetype imageIOMaximumKeyCharacters = 128;
inline constexpr qint64 embeddedScanBytes = 4'194'304;
inline constexpr qint64 embeddedScanBytesOfRawFiles = 1'048'576;
inline constexpr int embeddedMinimumRunLength = 8;
inline constexpr std::size_t embeddedMaximumPayloadSegments = 64;

ImageIOTextPayloads imageIOTextPayloads(const QVariantMap &properties);
void collectImageIOTextPayloads(const QVariant &value, const QString &path, int depth,
                                ImageIOTextPayloadBudget &budget);

// The printable runs of the file's first megabytes that hold a marker word or name the IPTC
// extension namespace, in file order.
QStringList embeddedTextSegments(const QString &path);
QStringList printableASCIIRuns(QByteArrayView bytes, int minimumLength);

// The parser's input: the property-tree texts, the PNG text chunks, then at most 64 embedded
// segments that carry an XMP packet, IPTC extension values under any prefix the segments bind to
// that namespace, or a generation identifier.
std::vector<AIProvenanceParser::Payload>
assembledPayloads(const std::vector<AIProvenanceParser::Payload> &imageIOPayloads,
                  const std::vector<AIProvenanceParser::Payload> &pngPayloads,
                  const QStringList &embeddedSegments);

// The texts values are looked up in: cleaned, without blanks and exact repeats, in order.
QStringList lookupTexts(const QStringList &texts);
QStringList lookupTexts(const std::vector<AIProvenanceParser::Payload> &payloads,
                        const std::vector<AIProvenanceParser::Payload> &pngPayloads,
                        const QStringList &embeddedSegments);
// The value of an XMP attribute written as key="value", from the first text that has one.
std::optional<QString> xmpAttributeValue(const QString &key, const QStringList &texts);
// The same look-up for the attribute's local name under any of the prefixes.
std::optional<QString> xmpAttributeValue(const XMPNamespacePrefixes &prefixes, QStringView localName,
                                         const QStringList &texts);
// The first whole text that mentions any of the lower-case words.
std::optional<QString> firstTextMentioning(const QStringList &texts,
                                           std::initializer_list<const char *> words);

} // namespace pondlark
