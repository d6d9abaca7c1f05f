// The derived values of an AI-origin verdict: normalised evidence, the effective kind and whether
// the item counts as AI media.
#pragma once

#include "records/AIOriginAssessment.h"

#include <optional>
#include <string>
#include <vector>

namespace pondlark {

// Trimmed lines without blanks and without lines that repeat an earlier one ignoring letter case;
// the kept lines keep their order and their own case.
std::vector<std::string> normalizedEvidenceLines(const std::vector<std::string> &lines);
AIOriginAssessment::Evidence normalizedEvidence(const AIOriginAssessment::Evidence &evidence);

// Every producer builds its verdict here, so that stored evidence is always normalised.
AIOriginAssessment
makeAIOriginAssessment(std::optional<std::int64_t> version, std::optional<std::string> sourceFingerprint,
                       std::optional<std::string> detectorVersion,
                       std::optional<AIOriginAssessment::ValidationStatus> validationStatus,
                       AIOriginAssessment::Kind kind, std::optional<AIOriginAssessment::Kind> manualOverride,
                       const AIOriginAssessment::Evidence &evidence);

bool isFilenameHintOnly(const AIOriginAssessment::Evidence &evidence);
AIOriginAssessment::Kind effectiveKind(const AIOriginAssessment &assessment);
// A file-name hint alone never makes an item AI media; the user's correction always wins.
bool countsAsAIMedia(const AIOriginAssessment &assessment);

} // namespace pondlark
