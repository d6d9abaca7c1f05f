// Provenance imports written into item metadata.
#include "metadata/SourceAttributedAssessment.h"

#include "metadata/AIProvenanceImportRules.h"
#include "metadata/BrowserItemMetadataLoading.h"

namespace pondlark {

namespace {

// Replaces an item's AI values and origin verdict with what a provenance import supports. A text
// is stored only where the import yields an agreed value. The verdict is computed from the import,
// then the manual parts of the verdict already in the metadata are carried over before it is
// overwritten.
std::optional<QString> agreedText(AIProvenanceImport::Field field, const AIProvenanceImport &import)
{
    const auto value = agreedValue(field, import);
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

} // namespace

void applyAgreedProvenanceValues(BrowserItemMetadata &metadata, const AIProvenanceImport &import)
{
    using Field = AIProvenanceImport::Field;
    metadata.aiGenerator = agreedText(Field::generator, import);
    metadata.aiGenerationID = agreedText(Field::generationID, import);
    metadata.aiPrompt = agreedText(Field::prompt, import);
    // Depends on observations being present, not on their agreeing: the source is named even when
    // all three texts above come out absent.
    metadata.aiMetadataSource =
        import.observations.empty()
            ? std::nullopt
            : std::optional<QString>(QString::fromLatin1(sourceAttributedMetadataSource));
}

void sourceAttributedAssessment(BrowserItemMetadata &metadata, const AIProvenanceImport &import,
                                const std::optional<std::string> &sourceFingerprint,
                                const std::optional<std::string> &detectorVersion)
{
    metadata.provenanceImport = import;
    applyAgreedProvenanceValues(metadata, import);
    AIOriginAssessment derived = assessment(import);
    // Set even when absent, unlike the detector version below, which keeps the derived value when
    // none is given.
    derived.sourceFingerprint = sourceFingerprint;
    if (detectorVersion)
        derived.detectorVersion = detectorVersion;
    if (metadata.aiOriginAssessment) {
        derived.manualOverride = metadata.aiOriginAssessment->manualOverride;
        derived.evidence.manual = metadata.aiOriginAssessment->evidence.manual;
    } else {
        // With no earlier verdict there is no manual decision to keep, so whatever the derived one
        // holds in these places is emptied.
        derived.manualOverride.reset();
        derived.evidence.manual.clear();
    }
    metadata.aiOriginAssessment = std::move(derived);
}

} // namespace pondlark
