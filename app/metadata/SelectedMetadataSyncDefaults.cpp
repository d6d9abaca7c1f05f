// The Sync Selected dialog's starting choice and its lifetime.
#include "metadata/SelectedMetadataSyncDefaults.h"

namespace pondlark {

// Supplies the dialog's initial field choice and keeps a single review's state until another
// review is shown or the sheet closes.
SelectedMetadataSync::Fields SelectedMetadataSyncDefaults::defaultFields()
{
    return SelectedMetadataSync::Fields{};
}

SelectedMetadataSyncDialogState &
SelectedMetadataSyncSheet::show(const Uuid &reviewID,
                                const SelectedMetadataSyncDialogState::Producer &producer)
{
    // With the same review still open, the producer passed in is ignored.
    if (!state_ || reviewID_ != reviewID) {
        reviewID_ = reviewID;
        state_.emplace(producer);
    }
    return *state_;
}

void SelectedMetadataSyncSheet::close()
{
    reviewID_.reset();
    state_.reset();
}

} // namespace pondlark
