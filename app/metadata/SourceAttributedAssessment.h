// Writes a fresh provenance import into an item's metadata: the agreed AI values, the derived
// verdict, and what the user decided by hand kept from the earlier verdict.
#pragma once

#include "items/BrowserItemMetadata.h"

#include <optional>
#include <string>

namespace pondlark {

// The record's generator, generation identifier, prompt and metadata source, as the import's
// observations agree on them; an absent agreement clears the field.
void applyAgreedProvenanceValues(BrowserItemMetadata &metadata, const AIProvenanceImport &import);

// A given detector version replaces the import's own.
void sourceAttributedAssessment(BrowserItemMetadata &metadata, const AIProvenanceImport &import,
                                const std::optional<std::string> &sourceFingerprint,
                                const std::optional<std::string> &detectorVersion);

} // namespace pondlark
