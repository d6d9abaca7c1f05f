// Evidence lines, kind, status and fingerprint of the heuristic AI-origin verdict. Every decision
// is a substring test against fixed word lists; nothing is read from disk.
#include "metadata/HeuristicAIOriginAssessment.h"

#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/AIProvenanceImportRules.h"
#include "platform/SHA256.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace pondlark {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

void appendIfPresent(std::vector<std::string> &lines, const char *prefix, const std::optional<QString> &value)
{
    if (value)
        lines.push_back(prefix + utf8(*value));
}

// The line is the whole value in its original case, without a label; the words only decide whether
// it is added.
void appendIfMatching(std::vector<std::string> &lines, const std::optional<QString> &value,
                      std::initializer_list<const char *> words)
{
    if (containsAnyLowercased(value, words))
        lines.push_back(utf8(*value));
}

bool isPresentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool isEdgeCharacter(QChar character)
{
    return character == u' ' || character == u'-' || character == u'_' || character.isSpace();
}

// Inner characters stay: "-- red-fox _" becomes "red-fox". A text of edge characters only gives an
// empty string, since the second loop stops at start.
QString trimmedOfEdgeCharacters(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isEdgeCharacter(text[start]))
        ++start;
    while (end > start && isEdgeCharacter(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// Feeds the fingerprint, so changing the separator changes the fingerprint of every item with two
// or more lines in one list.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0)
            text += '|';
        text += lines[index];
    }
    return text;
}

} // namespace

// An absent text matches nothing. Words must be lower case, and they are read as UTF-8 because one
// path hint holds a non-ASCII middle dot.
bool containsAnyLowercased(const std::optional<QString> &text, std::initializer_list<const char *> words)
{
    if (!text)
        return false;
    const QString lowercased = text->toLower();
    return std::any_of(words.begin(), words.end(),
                       [&](const char *word) { return lowercased.contains(QString::fromUtf8(word)); });
}

// Observations on any other basis are left out, because a single line here is enough for
// heuristicAIOriginAssessment to set the status to verified.
std::vector<std::string> signedAIEvidence(const BrowserItemMetadata &metadata)
{
    std::vector<std::string> lines;
    if (!metadata.provenanceImport)
        return lines;
    for (const AIProvenanceImport::Observation &observation : metadata.provenanceImport->observations) {
        if (observation.basis == AIProvenanceImport::Basis::validatedClaim)
            lines.push_back(observation.source + ": " + observation.value);
    }
    return lines;
}

// Its word lists are wider than those of hasAIGeneratorHint: a user comment with "edited" adds a
// line here, but by itself leaves the kind unknown.
std::vector<std::string> metadataAIEvidence(const BrowserItemMetadata &metadata)
{
    std::vector<std::string> lines;
    appendIfPresent(lines, "Generator: ", metadata.aiGenerator);
    appendIfPresent(lines, "Prompt: ", metadata.aiPrompt);
    appendIfPresent(lines, "Generation ID: ", metadata.aiGenerationID);
    appendIfMatching(lines, metadata.digitalSourceType,
                     {"trainedalgorithmicmedia", "compositesynthetic", "synthetic", "generated"});
    appendIfMatching(lines, metadata.software,
                     {"openai", "midjourney", "imagen", "imagefx", "firefly", "stable diffusion",
                      "generative", "comfyui"});
    appendIfMatching(lines, metadata.userComment,
                     {"made with", "generated", "retouch", "edited", "converted", "prompt"});
    appendIfMatching(lines, metadata.makerNote,
                     {"openai--imagegeneration", "prompt", "parameters", "workflow"});
    return normalizedEvidenceLines(lines);
}

std::vector<std::string> filenameAIEvidence(const BrowserItemMetadata &metadata)
{
    std::vector<std::string> lines;
    if (!metadata.sourcePath)
        return lines;
    // Removes only the last extension, so "fox.v2.png" gives "fox.v2". The generator name is
    // looked up in the whole path instead, so a folder name can supply it.
    const QString stem = QFileInfo(*metadata.sourcePath).completeBaseName();
    appendIfPresent(lines, "Prompt-like filename: ", promptLikeFilename(stem));
    appendIfPresent(lines, "Filename/path mentions ", generatorNamedInPath(*metadata.sourcePath));
    appendIfPresent(lines, "Filename ID: ", filenameIdentifier(stem));
    return normalizedEvidenceLines(lines);
}

// The generator line also appears in metadataAIEvidence; the two lists fill separate fields of the
// evidence.
std::vector<std::string> generatorAIEvidence(const BrowserItemMetadata &metadata)
{
    std::vector<std::string> lines;
    appendIfPresent(lines, "Generator: ", metadata.aiGenerator);
    if (containsAnyLowercased(metadata.software, {"openai", "midjourney", "imagen", "imagefx", "firefly",
                                                  "stable diffusion", "gemini"}))
        lines.push_back("Software: " + utf8(*metadata.software));
    return normalizedEvidenceLines(lines);
}

// Decides between generated and unknown. Fields that are present but empty do not count. A source
// type with plain "synthetic" is evidence in metadataAIEvidence but no hint here.
bool hasAIGeneratorHint(const BrowserItemMetadata &metadata)
{
    return isPresentAndNotEmpty(metadata.aiGenerator) || isPresentAndNotEmpty(metadata.aiPrompt) ||
           isPresentAndNotEmpty(metadata.aiGenerationID) ||
           containsAnyLowercased(metadata.digitalSourceType,
                                 {"trainedalgorithmicmedia", "compositesynthetic", "generated"}) ||
           containsAnyLowercased(metadata.makerNote, {"openai--imagegeneration"}) ||
           containsAnyLowercased(metadata.software, {"openai", "midjourney", "imagen", "imagefx", "firefly",
                                                     "stable diffusion", "gemini", "comfyui"});
}

std::optional<QString> filenameIdentifier(const QString &name)
{
    // Compiled once per thread and not anchored, so the identifier may stand anywhere in the name.
    // Its letter case is returned as found.
    thread_local const QRegularExpression identifier(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    const QRegularExpressionMatch match = identifier.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(0);
}

// Two name shapes are understood. "2024-01-02 - a red fox (1)" keeps what follows the first " - "
// and loses the counter, giving "a red fox". Without that separator, "user_a_red_fox_" followed by
// an identifier is cut at the identifier and loses its first piece, giving the same text.
std::optional<QString> promptLikeFilename(const QString &stem)
{
    QString name = stem.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QLatin1String separator(" - ");
    const qsizetype separatorAt = name.indexOf(separator);
    if (separatorAt >= 0) {
        name = name.mid(separatorAt + separator.size());
    } else {
        thread_local const QRegularExpression identifier(
            QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
        const QRegularExpressionMatch match = identifier.match(name);
        if (match.hasMatch())
            name = name.left(match.capturedStart(0));
        QStringList pieces = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        // At least three pieces are needed, so "IMG_1234" is no prompt. A name that starts with
        // the identifier is cut to nothing and ends here too.
        if (pieces.size() < 3)
            return std::nullopt;
        pieces.removeFirst();
        name = pieces.join(QLatin1Char(' '));
    }
    // Has to come before the counter is removed: the pattern wants a space, so "a_fox_(2)" matches
    // only once it reads "a fox (2)".
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    thread_local const QRegularExpression counter(QStringLiteral(" \\(\\p{Nd}+\\)$"));
    name.remove(counter);
    name = trimmedOfEdgeCharacters(name);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> generatorNamedInPath(const QString &path)
{
    struct PathHint {
        std::initializer_list<const char *> words;
        const char *name;
    };
    // The first hint that matches wins, so order matters: a path with both "made with openai labs"
    // and "dall-e" is named OpenAI Labs.
    static const std::array<PathHint, 7> hints{{
        {{"made with openai labs"}, "OpenAI Labs"},
        {{"openai--imagegeneration", "dall-e", "dall\u00B7e"}, "DALL-E"},
        {{"midjourney"}, "Midjourney"},
        {{"imagefx", "image_fx"}, "Google ImageFX"},
        {{"made with google ai", "imagen", "gemini", "synthid"}, "Google AI"},
        {{"stable diffusion", "automatic1111", "comfyui"}, "Stable Diffusion"},
        {{"adobe firefly"}, "Adobe Firefly"},
    }};
    for (const PathHint &hint : hints) {
        if (containsAnyLowercased(path, hint.words))
            return QString::fromUtf8(hint.name);
    }
    return std::nullopt;
}

// Hashes the metadata and evidence texts, not the bytes of the file. The order of the fields is
// part of the result, so reordering or adding one changes existing fingerprints. Manual evidence
// is included, so a change to it gives a new value.
std::optional<std::string> heuristicSourceFingerprint(const BrowserItemMetadata &metadata,
                                                      const AIOriginAssessment::Evidence &evidence)
{
    std::vector<std::string> parts;
    for (const OptionalText *text :
         {&metadata.sourcePath, &metadata.aiGenerator, &metadata.aiGenerationID, &metadata.aiPrompt,
          &metadata.aiMetadataSource, &metadata.digitalSourceType, &metadata.software, &metadata.userComment,
          &metadata.makerNote, &metadata.exportTransformation}) {
        if (*text)
            parts.push_back(utf8(text->value().trimmed()));
    }
    for (const std::vector<std::string> *lines : {&evidence.signedEvidence, &evidence.unsignedEvidence,
                                                  &evidence.filename, &evidence.model, &evidence.manual})
        parts.push_back(utf8(QString::fromStdString(joined(*lines)).trimmed()));
    // A blank field hashes the same as an absent one, and if nothing is left there is no
    // fingerprint at all.
    std::erase_if(parts, [](const std::string &part) { return part.empty(); });
    if (parts.empty())
        return std::nullopt;
    // The separator marks where each part ends: without it "ab", "c" and "a", "bc" would hash
    // alike.
    std::string combined;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            combined += '\x1f';
        combined += parts[index];
    }
    return sha256Hex(QByteArrayView(combined.data(), qsizetype(combined.size()))).toStdString();
}

AIOriginAssessment heuristicAIOriginAssessment(const BrowserItemMetadata &metadata)
{
    using Kind = AIOriginAssessment::Kind;
    AIOriginAssessment::Evidence evidence;
    evidence.signedEvidence = signedAIEvidence(metadata);
    evidence.unsignedEvidence = metadataAIEvidence(metadata);
    evidence.filename = filenameAIEvidence(metadata);
    evidence.model = generatorAIEvidence(metadata);
    // Manual lines cannot be derived from the other metadata, so they are carried over while the
    // other lists are built anew.
    if (metadata.aiOriginAssessment)
        evidence.manual = metadata.aiOriginAssessment->evidence.manual;

    Kind kind = Kind::unknown;
    // Must be tested before the general hint: "compositewithtrainedalgorithmicmedia" contains
    // "trainedalgorithmicmedia", so hasAIGeneratorHint would also accept it and the kind would
    // become generated.
    if (containsAnyLowercased(metadata.digitalSourceType, {"compositewithtrainedalgorithmicmedia"}))
        kind = Kind::edited;
    else if (hasAIGeneratorHint(metadata))
        kind = Kind::generated;

    // Signed evidence gives verified even when the kind is unknown. With neither signed evidence
    // nor a known kind, the status stays unset.
    std::optional<AIOriginAssessment::ValidationStatus> status;
    if (!evidence.signedEvidence.empty())
        status = AIOriginAssessment::ValidationStatus::verified;
    else if (kind != Kind::unknown)
        status = AIOriginAssessment::ValidationStatus::unverified;

    return makeAIOriginAssessment(1, heuristicSourceFingerprint(metadata, evidence),
                                  std::string(heuristicDetectorVersion), status, kind, std::nullopt,
                                  evidence);
}

// A stored assessment wins unchanged, then the imported provenance, and the heuristic runs only
// when both are absent. Reached this way, the heuristic therefore never has manual evidence to
// carry over.
AIOriginAssessment effectiveAIOriginAssessment(const BrowserItemMetadata &metadata)
{
    if (metadata.aiOriginAssessment)
        return *metadata.aiOriginAssessment;
    if (metadata.provenanceImport)
        return assessment(*metadata.provenanceImport);
    return heuristicAIOriginAssessment(metadata);
}

// Nothing is cached: without a stored assessment, each call derives the verdict again, including
// the hash when the heuristic is used.
bool countsAsAIMedia(const BrowserItemMetadata &metadata)
{
    return countsAsAIMedia(effectiveAIOriginAssessment(metadata));
}

} // namespace pondlark
