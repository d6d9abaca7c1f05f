// What a provenance import's observations agree on, where they disagree, and the AI-origin
// verdict derived from them.
#pragma once

#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"

#include <optional>
#include <string>
#include <vector>

namespace pondlark {

inline constexpr const char *provenanceImportDetectorVersion = "pondlark-provenance-import-v1";

struct AIProvenanceConflict {
    AIProvenanceImport::Field field = AIProvenanceImport::Field::generator;
    std::vector<AIProvenanceImport::Observation> observations;
    friend bool operator==(const AIProvenanceConflict &, const AIProvenanceConflict &) = default;
};

// A fresh import of version 1.
AIProvenanceImport makeAIProvenanceImport(std::vector<AIProvenanceImport::Observation> observations,
                                          std::vector<std::string> diagnostics,
                                          std::optional<std::string> verificationState = std::nullopt,
                                          std::optional<std::string> signerTrust = std::nullopt);

// The single value the observations about this image (file-name hints left out) agree on.
std::optional<std::string> agreedValue(AIProvenanceImport::Field field, const AIProvenanceImport &import);
std::vector<AIProvenanceConflict> conflicts(const AIProvenanceImport &import);
AIOriginAssessment assessment(const AIProvenanceImport &import);
// The kind that assessment gives, without its evidence.
AIOriginAssessment::Kind importedKind(const AIProvenanceImport &import);

std::string_view scopeTitle(AIProvenanceImport::Scope scope);

} // namespace pondlark
