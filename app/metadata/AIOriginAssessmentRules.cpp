// Normalising evidence and reading the effective verdict of an AI-origin assessment.
#include "metadata/AIOriginAssessmentRules.h"

#include "records/UnicodeText.h"

#include <unordered_set>

namespace pondlark {

std::vector<std::string> normalizedEvidenceLines(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const std::string &line : lines) {
        std::string trimmedLine = text::trimmed(line);
        if (trimmedLine.empty())
            continue;
        if (seen.insert(text::lowercased(trimmedLine)).second)
            kept.push_back(std::move(trimmedLine));
    }
    return kept;
}

AIOriginAssessment::Evidence normalizedEvidence(const AIOriginAssessment::Evidence &evidence)
{
    return {normalizedEvidenceLines(evidence.signedEvidence),
            normalizedEvidenceLines(evidence.unsignedEvidence), normalizedEvidenceLines(evidence.filename),
            normalizedEvidenceLines(evidence.model), normalizedEvidenceLines(evidence.manual)};
}

AIOriginAssessment
makeAIOriginAssessment(std::optional<std::int64_t> version, std::optional<std::string> sourceFingerprint,
                       std::optional<std::string> detectorVersion,
                       std::optional<AIOriginAssessment::ValidationStatus> validationStatus,
                       AIOriginAssessment::Kind kind, std::optional<AIOriginAssessment::Kind> manualOverride,
                       const AIOriginAssessment::Evidence &evidence)
{
    AIOriginAssessment assessment;
    assessment.version = version;
    assessment.sourceFingerprint = std::move(sourceFingerprint);
    assessment.detectorVersion = std::move(detectorVersion);
    assessment.validationStatus = validationStatus;
    assessment.kind = kind;
    assessment.manualOverride = manualOverride;
    assessment.evidence = normalizedEvidence(evidence);
    return assessment;
}

bool isFilenameHintOnly(const AIOriginAssessment::Evidence &evidence)
{
    return !evidence.filename.empty() && evidence.signedEvidence.empty() &&
           evidence.unsignedEvidence.empty() && evidence.model.empty() && evidence.manual.empty();
}

AIOriginAssessment::Kind effectiveKind(const AIOriginAssessment &assessment)
{
    return assessment.manualOverride.value_or(assessment.kind);
}

bool countsAsAIMedia(const AIOriginAssessment &assessment)
{
    using Kind = AIOriginAssessment::Kind;
    if (assessment.manualOverride)
        return *assessment.manualOverride == Kind::generated || *assessment.manualOverride == Kind::edited;
    if (assessment.kind != Kind::generated && assessment.kind != Kind::edited)
        return false;
    return !isFilenameHintOnly(assessment.evidence);
}

} // namespace pondlark
