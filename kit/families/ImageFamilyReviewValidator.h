// The check every batch of image-family review decisions passes before it is written into a
// catalog, together with the decisions the catalog already stores: one decision per child, items
// that exist, a parent exactly when the status needs one, and no loop of accepted parents.
#pragma once

#include "records/ImageFamilyReviewDecision.h"
#include "records/Uuid.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace pondlark {

class ImageFamilyValidationError : public std::runtime_error {
public:
    enum class Kind {
        duplicateItemID,
        duplicateDecision,
        missingItem,
        missingParent,
        selfParent,
        unexpectedParent,
        cycle
    };

    // Every kind but cycle names one item; a cycle lists its items with the first repeated at the end.
    ImageFamilyValidationError(Kind kind, std::vector<Uuid> items);

    Kind kind() const { return kind_; }
    const std::vector<Uuid> &items() const { return items_; }
    // The text the review window shows; it names no item.
    std::string errorDescription() const { return what(); }

    friend bool operator==(const ImageFamilyValidationError &a, const ImageFamilyValidationError &b)
    {
        return a.kind_ == b.kind_ && a.items_ == b.items_;
    }

private:
    Kind kind_;
    std::vector<Uuid> items_;
};

namespace ImageFamilyReviewValidator {

// Throws the first error met: repeated item identifiers, then each decision in ascending order of
// its child's text, then loops. Stored decisions about items that left the catalog are tolerated;
// proposals must name items that are there.
void validate(const std::vector<Uuid> &itemIDs, const std::vector<ImageFamilyReviewDecision> &existing,
              const std::vector<ImageFamilyReviewDecision> &proposed);

} // namespace ImageFamilyReviewValidator

} // namespace pondlark
