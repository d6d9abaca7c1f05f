// Normalising evidence and reading the effective verdict of an AI-origin assessment.
#include "metadata/AIOriginAssessmentRules.h"

#include "records/UnicodeText.h"

#include <unordered_set>

namespace pondlark {

// Trims each line, drops the blank ones and keeps the first of those that differ only in case, in
// their original order. From " Made with AI ", "" and "made with ai" only "Made with AI" is left.
// A second pass changes nothing, so callers may normalise again freely.
std::vector<std::string> normalizedEvidenceLines(const std::vector<std::string> &lines)
{
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const std::string &line : lines) {
        std::string trimmedLine = text::trimmed(line);
        if (trimmedLine.empty())
            continue;
        // The set keeps a lowercased copy only for comparing, so the line is kept in its own
        // spelling and can be moved out afterwards.
        if (seen.insert(text::lowercased(trimmedLine)).second)
            kept.push_back(std::move(trimmedLine));
    }
    return kept;
}

// Each list is normalised by itself, so the same line may stand in two of them. The values are
// filled in by position, so their order must be that of the fields in Evidence.
AIOriginAssessment::Evidence normalizedEvidence(const AIOriginAssessment::Evidence &evidence)
{
    return {normalizedEvidenceLines(evidence.signedEvidence),
            normalizedEvidenceLines(evidence.unsignedEvidence), normalizedEvidenceLines(evidence.filename),
            normalizedEvidenceLines(evidence.model), normalizedEvidenceLines(evidence.manual)};
}

// Stores the values as given, missing ones included; only the evidence is normalised. In
// particular no version is filled in here, unlike in withManualOverride and detachedFromSource.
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

// True only if there is a file-name line and no other evidence at all. Without any evidence it is
// false, so "no evidence" and "only a hint" remain different cases.
bool isFilenameHintOnly(const AIOriginAssessment::Evidence &evidence)
{
    return !evidence.filename.empty() && evidence.signedEvidence.empty() &&
           evidence.unsignedEvidence.empty() && evidence.model.empty() && evidence.manual.empty();
}

// The user's correction wins over the detected kind. File-name hints are not weighed here;
// countsAsAIMedia and kindText do that.
AIOriginAssessment::Kind effectiveKind(const AIOriginAssessment &assessment)
{
    return assessment.manualOverride.value_or(assessment.kind);
}

bool countsAsAIMedia(const AIOriginAssessment &assessment)
{
    using Kind = AIOriginAssessment::Kind;
    // A correction decides alone, in both directions: nonAI excludes a file detected as generated,
    // and generated includes one that has only a file-name hint.
    if (assessment.manualOverride)
        return *assessment.manualOverride == Kind::generated || *assessment.manualOverride == Kind::edited;
    if (assessment.kind != Kind::generated && assessment.kind != Kind::edited)
        return false;
    // A detected kind resting on the file name alone does not count, while a generated kind with
    // no evidence lines at all does.
    return !isFilenameHintOnly(assessment.evidence);
}

std::string_view kindTitle(AIOriginAssessment::Kind kind)
{
    using Kind = AIOriginAssessment::Kind;
    switch (kind) {
    case Kind::generated:
        return "Generated";
    case Kind::edited:
        return "Edited";
    case Kind::nonAI:
        return "Not AI";
    // Leaves the switch for the shared return below, which also serves a value outside the
    // enumeration. With no default label, compilers can warn when a new kind is not handled.
    case Kind::unknown:
        break;
    }
    return "Unknown";
}

std::string_view validationStatusTitle(AIOriginAssessment::ValidationStatus status)
{
    using Status = AIOriginAssessment::ValidationStatus;
    switch (status) {
    case Status::verified:
        return "Verified";
    case Status::unverified:
        return "Unverified";
    case Status::rejected:
        break;
    }
    return "Rejected";
}

// Words the verdict by precedence: the user's correction first, then the hint-only case, then the
// detected kind. The hint test comes before the kind, so even a detected "generated" reads as
// unknown when only the file name speaks for it.
std::string kindText(const AIOriginAssessment &assessment)
{
    using Kind = AIOriginAssessment::Kind;
    const AIOriginAssessment::Evidence &evidence = assessment.evidence;
    if (assessment.manualOverride)
        return std::string(kindTitle(*assessment.manualOverride)) + " (user classification)";
    if (isFilenameHintOnly(evidence))
        return "Unknown (filename hint only)";
    switch (assessment.kind) {
    case Kind::nonAI:
        return "Not AI (recorded classification)";
    case Kind::unknown:
        return evidence.model.empty() ? "Unknown" : "Unknown (experimental model estimate available)";
    case Kind::generated:
    case Kind::edited:
        break;
    }
    // Only generated and edited get this far; the ending tells how well the claim is supported. An
    // edited file with verified status, no signed lines and one unsigned line reads "AI-edited
    // declared in metadata".
    std::string text = assessment.kind == Kind::generated ? "AI-generated" : "AI-edited";
    // Signed lines read as verified only when the check itself says so.
    if (assessment.validationStatus == AIOriginAssessment::ValidationStatus::verified &&
        !evidence.signedEvidence.empty())
        text += " declared in verified provenance";
    else if (!evidence.unsignedEvidence.empty())
        text += " declared in metadata";
    else
        text += " (unverified)";
    return text;
}

// Gives one line of text for each list that has entries. Signed lines "a" and "b" with the user
// line "c" become "Provenance: a; b" and, on the next line, "User evidence: c".
std::string evidenceText(const AIOriginAssessment &assessment)
{
    const AIOriginAssessment::Evidence &evidence = assessment.evidence;
    // Model estimates come before file-name hints: a hint is the weakest line.
    const std::pair<const char *, const std::vector<std::string> *> lists[] = {
        {"Provenance: ", &evidence.signedEvidence}, {"Unsigned metadata: ", &evidence.unsignedEvidence},
        {"Model estimates: ", &evidence.model},     {"Filename hints: ", &evidence.filename},
        {"User evidence: ", &evidence.manual}};
    std::string text;
    for (const auto &[label, lines] : lists) {
        if (lines->empty())
            continue;
        // The break goes before a later list and not after each one, so the text neither starts
        // nor ends with an empty line.
        if (!text.empty())
            text += '\n';
        text += label;
        for (std::size_t index = 0; index < lines->size(); ++index) {
            if (index > 0)
                text += "; ";
            text += (*lines)[index];
        }
    }
    return text.empty() ? "No AI evidence" : text;
}

// Returns a changed copy; passing no kind removes the correction, and the detected kind applies
// again.
AIOriginAssessment withManualOverride(const AIOriginAssessment &assessment,
                                      std::optional<AIOriginAssessment::Kind> kind)
{
    AIOriginAssessment result = assessment;
    result.manualOverride = kind;
    // A missing version becomes 1; one that is there is kept.
    result.version = assessment.version.value_or(1);
    result.evidence = normalizedEvidence(assessment.evidence);
    return result;
}

// Drops what was tied to the particular input, its fingerprint and validation status, but keeps
// the kind, the user's correction and the evidence. The detector version is replaced only when a
// new one is given.
AIOriginAssessment detachedFromSource(const AIOriginAssessment &assessment,
                                      std::optional<std::string> detectorVersion)
{
    AIOriginAssessment result = assessment;
    result.sourceFingerprint.reset();
    result.validationStatus.reset();
    if (detectorVersion)
        result.detectorVersion = std::move(detectorVersion);
    result.version = assessment.version.value_or(1);
    result.evidence = normalizedEvidence(assessment.evidence);
    return result;
}

AIOriginAssessment::Evidence mergedOnto(const AIOriginAssessment::Evidence &newer,
                                        const std::optional<AIOriginAssessment::Evidence> &base)
{
    if (!base)
        return normalizedEvidence(newer);
    // The base's lines go first, so where both have the same line in different case, the base's
    // spelling and place are kept.
    const auto joined = [](const std::vector<std::string> &first, const std::vector<std::string> &second) {
        std::vector<std::string> lines = first;
        lines.insert(lines.end(), second.begin(), second.end());
        return normalizedEvidenceLines(lines);
    };
    return {joined(base->signedEvidence, newer.signedEvidence),
            joined(base->unsignedEvidence, newer.unsignedEvidence), joined(base->filename, newer.filename),
            joined(base->model, newer.model), joined(base->manual, newer.manual)};
}

// Lays the newer assessment over an older one: values the newer has win, and gaps are filled from
// the base as long as both can be about the same input. Without a base the newer one is only
// normalised and given a version.
AIOriginAssessment mergedOnto(const AIOriginAssessment &newer, const std::optional<AIOriginAssessment> &base)
{
    if (!base)
        return withManualOverride(newer, newer.manualOverride);
    AIOriginAssessment result = newer;
    // Set before the fingerprints are compared, so it holds on both paths: newer 3 over base 2
    // gives 3, none over 2 gives 2, and none over none gives 1.
    result.version = newer.version ? newer.version : base->version ? base->version : 1;
    result.manualOverride = newer.manualOverride ? newer.manualOverride : base->manualOverride;
    // Assessments of different inputs share nothing but the user's correction.
    if (newer.sourceFingerprint && base->sourceFingerprint && *newer.sourceFingerprint != *base->sourceFingerprint) {
        // Returns before the gaps are filled, so the base's kind, status and evidence do not pass
        // to a different input.
        result.evidence = normalizedEvidence(newer.evidence);
        return result;
    }
    // Reached when the fingerprints are equal or one is missing; a missing one does not count as a
    // difference.
    if (!result.sourceFingerprint)
        result.sourceFingerprint = base->sourceFingerprint;
    if (!result.detectorVersion)
        result.detectorVersion = base->detectorVersion;
    if (!result.validationStatus)
        result.validationStatus = base->validationStatus;
    // Unknown is treated as a gap like a missing value, so a newer run without a result does not
    // erase an earlier kind.
    if (newer.kind == AIOriginAssessment::Kind::unknown)
        result.kind = base->kind;
    result.evidence = mergedOnto(newer.evidence, base->evidence);
    return result;
}

} // namespace pondlark
