// The entry point, the per-payload dispatch, the Stable Diffusion grammar, the key table, the
// marker scans and the recording rule of the provenance parser.
#include "metadata/AIProvenanceParser.h"

#include "metadata/MetadataText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <string_view>

namespace pondlark::AIProvenanceParser {

namespace {

using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;

// ICU's \s, written out: PCRE's own \s is narrower than ICU's.
#define PONDLARK_ICU_SPACE "[\\t\\n\\f\\r\\p{Z}]"

void addDiagnostic(AIProvenanceImport &import, const QString &text)
{
    import.diagnostics.push_back(text.toStdString());
}

// The first `maximum` user-perceived characters of the text.
QString firstCharacters(const QString &text, qsizetype maximum, bool &wasCut)
{
    wasCut = false;
    // A text never has more graphemes than UTF-16 units, so a short one is returned without
    // running the boundary finder.
    if (text.size() <= maximum)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (finder.toNextBoundary() != -1) {
        // With a maximum of 3, "abcd" reaches the third boundary at position 3 and is cut to
        // "abc". If that boundary is the end of the text, it had exactly the maximum and nothing
        // was cut. The maximum must be at least 1, since a count that starts at 1 never equals 0.
        if (++characters == maximum) {
            const qsizetype end = finder.position();
            if (end < text.size()) {
                wasCut = true;
                return text.left(end);
            }
            return text;
        }
    }
    return text;
}

// The search respects letter case, so the caller lower-cases the text and gives the words in lower
// case.
bool containsAny(const QString &lowercased, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char *word) { return lowercased.contains(QLatin1String(word)); });
}

std::optional<QString> firstCapture(const QRegularExpression &pattern, const QString &text)
{
    if (!pattern.isValid())
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(text);
    // A negative start means that the group took no part in the match, which is different from a
    // group that matched an empty text.
    if (!match.hasMatch() || match.capturedStart(1) < 0)
        return std::nullopt;
    return match.captured(1);
}

// Expects "Steps:" somewhere in the text, which parsePayload checks first. From "a cat Negative
// prompt: blurry Steps: 20, Seed: 7, Model: m1" come the prompt "a cat", the negative prompt
// "blurry", the seed "7" and the model "m1", besides the fixed generator name.
void readStableDiffusionParameters(const QString &source, const QString &text, AIProvenanceImport &import)
{
    appendObservation(Field::generator, QStringLiteral("Stable Diffusion parameters"), source,
                      Basis::embedded, Scope::currentImage, import);
    // The first "Steps:" splits the text: prompts are looked for only before it and settings only
    // from it onwards, so a "Seed:" written inside the prompt is not taken for the setting.
    const qsizetype settingsStart = text.indexOf(QLatin1String("Steps:"));
    const QString head = text.left(settingsStart);
    const QString settings = text.mid(settingsStart);

    const QLatin1String negativeMarker("Negative prompt:");
    const qsizetype firstNegative = head.indexOf(negativeMarker);
    appendObservation(Field::prompt, firstNegative < 0 ? head : head.left(firstNegative), source + "/prompt",
                      Basis::embedded, Scope::currentImage, import);
    if (firstNegative >= 0) {
        const qsizetype pieceStart = firstNegative + negativeMarker.size();
        const qsizetype secondNegative = head.indexOf(negativeMarker, pieceStart);
        // The negative prompt ends at a second marker if there is one, and the text after that
        // marker is not recorded.
        const QString piece =
            secondNegative < 0 ? head.mid(pieceStart) : head.mid(pieceStart, secondNegative - pieceStart);
        appendObservation(Field::negativePrompt, piece, source + "/negativePrompt", Basis::embedded,
                          Scope::currentImage, import);
    }

    // The pattern is built from the key as the grammar states it, the key taken literally.
    const auto settingPattern = [](const char *key) {
        // The key must open the settings or follow a comma, so "Base Model: x" does not pass for
        // "Model". The value runs to the next comma or line break; spaces left at its end are
        // trimmed by appendObservation.
        return QRegularExpression(QStringLiteral("(?:^|," PONDLARK_ICU_SPACE "*)") +
                                  QRegularExpression::escape(QLatin1String(key)) +
                                  QStringLiteral(":" PONDLARK_ICU_SPACE "*([^,\\r\\n]+)"));
    };
    // Compiled once per thread and then reused, as the two keys never change between payloads.
    thread_local const QRegularExpression seedPattern = settingPattern("Seed");
    thread_local const QRegularExpression modelPattern = settingPattern("Model");
    const std::array<std::tuple<const QRegularExpression *, const char *, Field>, 2> settingsKeys{
        {{&seedPattern, "Seed", Field::seed}, {&modelPattern, "Model", Field::model}}};
    for (const auto &[pattern, key, field] : settingsKeys) {
        if (const auto value = firstCapture(*pattern, settings))
            appendObservation(field, *value, source + "/" + QLatin1String(key), Basis::embedded,
                              Scope::currentImage, import);
    }
}

// The digital source type under a prefix other than the literal one that the payloads bind to the
// IPTC extension namespace, written as an attribute or an element.
void scanNamespacedDigitalSource(const QString &source, const QString &text,
                                 const XMPNamespacePrefixes &iptcExtension, AIProvenanceImport &import)
{
    const auto &prefixes = iptcExtension.prefixes();
    // Cheap text search before any pattern is built. With no bound prefixes the function also ends
    // here.
    if (std::none_of(prefixes.begin(), prefixes.end(), [&](const QString &prefix) {
            return text.contains(prefix + QLatin1String(":DigitalSource"));
        }))
        return;
    // The prefix is the first group, the value the second.
    const QRegularExpression attribute(iptcExtension.qualifiedNamePattern(u"DigitalSource") +
                                       QStringLiteral("(?:Type|FileType)=[\"']([^\"']+)"));
    // The \1 makes the closing tag carry the same prefix as the opening one. It relies on the
    // prefix being the first group of qualifiedNamePattern, as does reading the value from group
    // 2.
    const QRegularExpression element(QStringLiteral("<") + iptcExtension.qualifiedNamePattern(u"DigitalSourceType") +
                                     QStringLiteral("[^>]*>([^<]+)</\\1:DigitalSourceType>"));
    // Each pattern contributes its first match at most. These patterns depend on the prefixes of
    // the current file, so they can't be kept per thread like the fixed ones.
    for (const QRegularExpression *pattern : {&attribute, &element}) {
        const QRegularExpressionMatch match = pattern->match(text);
        if (match.hasMatch())
            appendObservation(Field::digitalSourceType, match.captured(2), source, Basis::embedded,
                              Scope::currentImage, import);
    }
}

// The scans are independent of each other, so one payload can give a generator, an ID, source
// types and a credential claim together.
void scanMarkers(const QString &source, const QString &text, const XMPNamespacePrefixes &iptcExtension,
                 AIProvenanceImport &import)
{
    const QLatin1String openAIMarker("OpenAI--ImageGeneration--generation-");
    if (text.contains(openAIMarker)) {
        appendObservation(Field::generator, QStringLiteral("OpenAI"), source, Basis::embedded,
                          Scope::currentImage, import);
        thread_local const QRegularExpression identifier(
            QStringLiteral("OpenAI--ImageGeneration--generation-([A-Za-z0-9-]+)"));
        // The marker alone is enough for the generator; the ID is added only when at least one
        // letter, digit or hyphen follows it.
        if (const auto value = firstCapture(identifier, text))
            appendObservation(Field::generationID, *value, source, Basis::embedded, Scope::currentImage,
                              import);
    }

    // This shared beginning covers both attribute names as well as the element, so one search
    // spares most payloads the two patterns.
    if (text.contains(QLatin1String("Iptc4xmpExt:DigitalSource"))) {
        thread_local const QRegularExpression attribute(QStringLiteral(
            "(?:Iptc4xmpExt:DigitalSourceType|Iptc4xmpExt:DigitalSourceFileType)=[\"']([^\"']+)"));
        if (const auto value = firstCapture(attribute, text))
            appendObservation(Field::digitalSourceType, *value, source, Basis::embedded, Scope::currentImage,
                              import);
        thread_local const QRegularExpression element(
            QStringLiteral("<Iptc4xmpExt:DigitalSourceType[^>]*>([^<]+)</Iptc4xmpExt:DigitalSourceType>"));
        // Attribute and element are both recorded. If they differ, both values stay and conflicts
        // can report them; if they agree, appendObservation drops the second.
        if (const auto value = firstCapture(element, text))
            appendObservation(Field::digitalSourceType, *value, source, Basis::embedded, Scope::currentImage,
                              import);
    }
    scanNamespacedDigitalSource(source, text, iptcExtension, import);

    // Lower-casing a whole payload is dear; a case-insensitive search finds every candidate first
    // (a character whose lower case holds one of these ASCII letters folds to it too), and the
    // lower-cased text decides.
    const auto credentialWords = {"c2pa", "content credentials", "synthid"};
    const bool mayMention = std::any_of(credentialWords.begin(), credentialWords.end(), [&](const char *word) {
        return text.contains(QLatin1String(word), Qt::CaseInsensitive);
    });
    // The value is the whole payload, cut to the usual length. Its basis is an unverified claim,
    // so it appears among the unsigned evidence but has no influence on importedKind.
    if (mayMention && containsAny(text.toLower(), credentialWords))
        appendObservation(Field::credential, text, source, Basis::unverifiedClaim, Scope::currentImage,
                          import);
}

} // namespace

// Matches whole names exactly and expects a lower-cased key; parsePayload and the JSON walk both
// lower-case before calling. An empty key matches nothing.
std::optional<Field> fieldForKey(const QString &key)
{
    static constexpr std::array<std::pair<std::string_view, Field>, 18> table{{
        {"prompt", Field::prompt},
        {"positive_prompt", Field::prompt},
        {"negative_prompt", Field::negativePrompt},
        {"negativeprompt", Field::negativePrompt},
        {"seed", Field::seed},
        {"noise_seed", Field::seed},
        {"model", Field::model},
        {"model_name", Field::model},
        {"ckpt_name", Field::model},
        {"checkpoint", Field::model},
        {"sd_model_name", Field::model},
        {"generator", Field::generator},
        {"generator_name", Field::generator},
        {"workflow", Field::workflow},
        {"generation_id", Field::generationID},
        {"digitalsourcetype", Field::digitalSourceType},
        {"iptc4xmpext:digitalsourcetype", Field::digitalSourceType},
        {"software", Field::software},
    }};
    for (const auto &[name, field] : table) {
        if (key == QLatin1String(name.data(), qsizetype(name.size())))
            return field;
    }
    return std::nullopt;
}

// The parser's single way of adding observations: trimming, the count limit, the length limits and
// the duplicate check are applied here, so callers may pass raw captures. Pushing to the list
// directly would bypass all of them.
void appendObservation(Field field, const QString &value, const QString &source, Basis basis, Scope scope,
                       AIProvenanceImport &import)
{
    const QString trimmedValue = value.trimmed();
    if (trimmedValue.isEmpty())
        return;
    // The limit is tested before the duplicate check, so once the list is full even a repeat of a
    // stored observation adds the diagnostic.
    if (import.observations.size() >= maximumObservations) {
        addDiagnostic(import, QStringLiteral("Observation limit reached"));
        return;
    }
    bool valueCut = false;
    const QString keptValue = firstCharacters(trimmedValue, maximumValueCharacters, valueCut);
    if (valueCut) {
        addDiagnostic(import, QStringLiteral("Truncated ") + QLatin1String(storedText(field).data()) +
                                  QStringLiteral(" at ") + source);
    }
    // A shortened source is not reported, unlike a shortened value; the flag exists only because
    // firstCharacters requires one.
    bool sourceCut = false;
    AIProvenanceImport::Observation observation{
        field, keptValue.toStdString(),
        firstCharacters(source, maximumSourceCharacters, sourceCut).toStdString(), basis, scope};
    // The comparison sees the values after cutting, so long texts that differ only beyond the
    // limit count as the same value. The linear search stays bounded by the observation limit.
    if (std::find(import.observations.begin(), import.observations.end(), observation) ==
        import.observations.end())
        import.observations.push_back(std::move(observation));
}

void parsePayload(const QString &source, const QString &text, AIProvenanceImport &import,
                  const XMPNamespacePrefixes &iptcExtension)
{
    const QString trimmedText = text.trimmed();
    const QStringList components = source.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The last path segment serves as the key: a source "a/b/Prompt" gives "prompt". A source
    // without segments gives an empty key, which no rule matches.
    const QString key = components.isEmpty() ? QString() : components.last().toLower();

    // The first character alone decides. Such a payload goes to readJSON and nowhere else, so
    // neither the key rule nor the marker scan runs on it, even when the JSON turns out to be
    // malformed.
    if (trimmedText.startsWith(QLatin1Char('{')) || trimmedText.startsWith(QLatin1Char('['))) {
        readJSON(source, trimmedText, key, import);
        return;
    }
    // The settings grammar takes precedence over the key: under the key "prompt", such a text is
    // split into its parts instead of being stored whole as the prompt.
    if (trimmedText.contains(QLatin1String("Steps:")) && trimmedText.contains(QLatin1String("Seed:"))) {
        readStableDiffusionParameters(source, trimmedText, import);
    } else if (const auto field = fieldForKey(key)) {
        appendObservation(*field, trimmedText, source, Basis::embedded, Scope::currentImage, import);
    }
    // Runs in addition to the branch above, so a recognised prompt or settings text is still
    // searched for markers.
    scanMarkers(source, trimmedText, iptcExtension, import);
}

// Sorting brings equal texts together, which std::unique needs to remove them all. The messages
// lose their order of arrival, and one that was raised many times remains once.
void finishDiagnostics(AIProvenanceImport &import)
{
    // UTF-8 byte order is code-point order.
    std::sort(import.diagnostics.begin(), import.diagnostics.end());
    import.diagnostics.erase(std::unique(import.diagnostics.begin(), import.diagnostics.end()),
                             import.diagnostics.end());
}

AIProvenanceImport parseObservations(const std::vector<Payload> &payloads,
                                     const std::optional<QString> &filename)
{
    AIProvenanceImport import;
    import.version = 1;
    // The byte budget is shared by all payloads, on top of the limit for each one.
    qsizetype budget = payloadByteBudget;
    const std::size_t readCount = std::min(payloads.size(), std::size_t(maximumPayloads));
    // One file's payloads together: an XMP packet cut into lines binds a prefix on one of them.
    QStringList texts;
    // The texts are gathered before the size checks, so a payload skipped below can still supply a
    // prefix binding for the others.
    for (std::size_t index = 0; index < readCount; ++index)
        texts.append(payloads[index].text);
    const XMPNamespacePrefixes iptcExtension =
        XMPNamespacePrefixes::boundIn(texts, iptcExtensionNamespace, iptcExtensionPrefix);
    for (std::size_t index = 0; index < readCount; ++index) {
        const Payload &payload = payloads[index];
        const qsizetype size = utf8Length(payload.text, maximumPayloadBytes);
        // A payload that doesn't fit is skipped whole and costs nothing, so a later, smaller one
        // may still be read. With 10 bytes left, sizes 6, 5 and 4 lead to read, skipped, read.
        if (size <= maximumPayloadBytes && size <= budget) {
            budget -= size;
            parsePayload(payload.source, payload.text, import, iptcExtension);
        } else {
            addDiagnostic(import, QStringLiteral("Skipped oversized metadata: ") + payload.source);
        }
    }
    if (payloads.size() > std::size_t(maximumPayloads))
        addDiagnostic(import, QStringLiteral("Metadata payload count limit reached"));

    // The name is added after the payloads, so it can't take a place in the limited list from
    // embedded data. Its basis keeps it out of agreement, conflicts and the derived kind.
    if (filename) {
        const QString name = filename->trimmed();
        if (containsAny(name.toLower(), {"midjourney", "dall-e", "comfyui", "stable diffusion", "imagefx"}))
            appendObservation(Field::generator, name, QStringLiteral("Filename"), Basis::filenameHint,
                              Scope::currentImage, import);
    }
    // Has to stay last, since every step before it, the file name included, may add diagnostics.
    finishDiagnostics(import);
    return import;
}

} // namespace pondlark::AIProvenanceParser
