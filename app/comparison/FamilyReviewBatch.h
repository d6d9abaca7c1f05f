// A batch of accepted family decisions, prepared from the ranked suggestions of a review and
// applied later against the catalog revision it was prepared at.
#pragma once

#include "records/ImageFamilyReviewDecision.h"
#include "records/Uuid.h"

#include <cstdint>
#include <vector>

namespace pondlark {

struct FamilyReviewBatch {
    // New for every preparation, so that a new batch is a new sheet.
    Uuid id;
    // One accepted decision per child, in list order.
    std::vector<ImageFamilyReviewDecision> decisions;
    // The session's change revision when the batch was prepared; applying refuses once it moved.
    std::int64_t revision = 0;
    friend bool operator==(const FamilyReviewBatch &, const FamilyReviewBatch &) = default;
};

} // namespace pondlark
