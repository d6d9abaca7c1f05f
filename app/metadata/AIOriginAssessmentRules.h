// The derived values of an AI-origin verdict: normalised evidence, the effective kind and whether
// the item counts as AI media.
#pragma once

#include "records/AIOriginAssessment.h"

#include <optional>
#include <string>
#include <string_view>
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

std::string_view kindTitle(AIOriginAssessment::Kind kind);
std::string_view validationStatusTitle(AIOriginAssessment::ValidationStatus status);

// The one-line verdict shown to the user, and the evidence summary (one line per non-empty list).
std::string kindText(const AIOriginAssessment &assessment);
std::string evidenceText(const AIOriginAssessment &assessment);

// The user's correction (nothing clears it); every other field stays as it was.
AIOriginAssessment withManualOverride(const AIOriginAssessment &assessment,
                                      std::optional<AIOriginAssessment::Kind> kind);
// A copy that no longer claims to describe particular inputs, for writing outside the catalog.
AIOriginAssessment detachedFromSource(const AIOriginAssessment &assessment,
                                      std::optional<std::string> detectorVersion = std::nullopt);
// The newer assessment combined with an earlier one: an assessment of other inputs replaces the
// earlier evidence, one of the same inputs adds to it.
AIOriginAssessment mergedOnto(const AIOriginAssessment &newer, const std::optional<AIOriginAssessment> &base);
// The base's lines first, then the newer lines that do not repeat them.
AIOriginAssessment::Evidence mergedOnto(const AIOriginAssessment::Evidence &newer,
                                        const std::optional<AIOriginAssessment::Evidence> &base);

} // namespace pondlark
