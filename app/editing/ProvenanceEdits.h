// The provenance results a window writes into its catalog: each run's results as one write of the
// session's items and one undo step named after its command.
#pragma once

#include "metadata/C2PAOriginalChecks.h"
#include "metadata/ImageProvenanceRefreshModel.h"
#include "records/ImageFamilyReviewDecision.h"
#include "records/Uuid.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pondlark {

class EditContext;

// Writes the usable checks into the items they were made for (same identifier and file), leaving
// the change marks alone: a verdict is no edit of the catalog's own metadata. One undo step
// "Verify C2PA Provenance" when anything changed; then the shown metadata is read again either
// way. Returns how many items changed.
std::int64_t applyC2PAChecks(EditContext &edit, const std::vector<C2PAItemCheck> &checks,
                             const std::string &cacheVersion);

// Stores re-read provenance in the items it still applies to (same item, file and metadata as when
// the reading began), each marked changed, as one undo step "Import Provenance". Results for
// another session change nothing. Returns how many items changed; the caller reports it.
std::int64_t importProvenance(EditContext &edit, const std::vector<ImageProvenanceRefreshResult> &results,
                              const Uuid &sessionID);

// Speed switch, on by default: finding the results' items in a large catalog first tests each
// item's identifier against a small bit table of the wanted ones, so that the catalog's other
// items skip the lookup. Process-wide; benchmarks turn it off to measure what it gains.
void setFiltersItemLookups(bool on);
// Speed switch, on by default: a result whose input tells where its item stood is looked for
// there first, and the pass over the catalog's items is left out when every result's item is
// found so. Process-wide; benchmarks turn it off to measure what it gains.
void setTriesPositionHints(bool on);

// Why decisions prepared for a review are refused; what() is the text the review window shows.
class CatalogReviewEditError : public std::runtime_error {
public:
    enum class Kind { changedSession, staleReview };
    explicit CatalogReviewEditError(Kind kind);
    Kind kind() const { return kind_; }
    QString errorDescription() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
};

// Stores the decisions in their children, each marked changed, as one undo step "Review Image
// Families", and says how many changed. Throws CatalogReviewEditError when the window shows
// another catalog or the catalog changed after the review was prepared, and
// ImageFamilyValidationError when the decisions do not fit the catalog; nothing changes then.
void recordFamilyReviewDecisions(EditContext &edit, const std::vector<ImageFamilyReviewDecision> &decisions,
                                 const Uuid &sessionID, std::int64_t changeRevision);

} // namespace pondlark
