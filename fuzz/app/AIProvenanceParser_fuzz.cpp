// Texts of media files go to the provenance parser and the property-tree walk unchecked: any text
// must parse within the limits, and the diagnostics must come back sorted and distinct.
#include "metadata/AIProvenanceParser.h"
#include "metadata/EmbeddedProvenancePayloads.h"
#include "metadata/XMPNamespacePrefixes.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    static const std::array<const char *, 8> keys{"PNG[1]/parameters",
                                                  "PNG[2]/prompt",
                                                  "PNG[3]/workflow",
                                                  "ImageIO/{Exif}/UserComment",
                                                  "x/seed",
                                                  "Embedded text scan[0]",
                                                  "ImageIO/{TIFF}/Software",
                                                  ""};
    std::vector<AIProvenanceParser::Payload> payloads;
    // Records are separated by a zero byte; the first byte of each picks its source.
    std::size_t start = 0;
    for (std::size_t index = 0; index <= size; ++index) {
        if (index == size || data[index] == 0) {
            if (index > start) {
                const char *source = keys[data[start] % keys.size()];
                payloads.push_back({QString::fromUtf8(source),
                                    QString::fromUtf8(reinterpret_cast<const char *>(data + start + 1),
                                                      qsizetype(index - start - 1))});
            }
            start = index + 1;
        }
    }
    const AIProvenanceImport import = AIProvenanceParser::parseObservations(
        payloads, payloads.empty() ? std::nullopt : std::optional(payloads.front().text));
    if (import.observations.size() > AIProvenanceParser::maximumObservations ||
        !std::is_sorted(import.diagnostics.begin(), import.diagnostics.end()) ||
        std::adjacent_find(import.diagnostics.begin(), import.diagnostics.end()) != import.diagnostics.end())
        __builtin_trap();

    // The same texts as a nested property tree: every payload one level deeper than the last.
    QVariant tree;
    for (auto payload = payloads.rbegin(); payload != payloads.rend(); ++payload)
        tree = QVariantMap{{payload->source, payload->text}, {QStringLiteral("child"), tree}};
    const ImageIOTextPayloads walked = imageIOTextPayloads(tree.toMap());
    if (walked.payloads.size() > imageIOMaximumPayloads)
        __builtin_trap();
    QStringList texts;
    for (const auto &payload : payloads)
        texts.append(payload.text);
    const QStringList cleaned = lookupTexts(texts);
    (void)xmpAttributeValue(QStringLiteral("photoshop:Credit"), cleaned);
    // Prefixes the texts bind to the IPTC extension namespace, and the look-up and the payload
    // marking they steer.
    const XMPNamespacePrefixes prefixes =
        XMPNamespacePrefixes::boundIn(cleaned, iptcExtensionNamespace, iptcExtensionPrefix);
    if (prefixes.prefixes().size() > XMPNamespacePrefixes::maximumPrefixes)
        __builtin_trap();
    (void)xmpAttributeValue(prefixes, u"DigitalSourceType", cleaned);
    (void)assembledPayloads({}, {}, cleaned);
    return 0;
}
