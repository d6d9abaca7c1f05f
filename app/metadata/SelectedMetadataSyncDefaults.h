// Where the choice of the Sync Selected dialog starts: the dialog's state takes a producer of the
// default and runs it once, when the state is first made for a review; redraws of the window keep
// the user's choice, and the next review's dialog starts afresh.
#pragma once

#include "metadata/SelectedMetadataSync.h"
#include "records/Uuid.h"

#include <functional>
#include <optional>

namespace pondlark {

namespace SelectedMetadataSyncDefaults {
// All four switches off, keywords added.
SelectedMetadataSync::Fields defaultFields();
} // namespace SelectedMetadataSyncDefaults

// The view state of one dialog: the user's choice and whether the review went stale.
class SelectedMetadataSyncDialogState {
public:
    using Producer = std::function<SelectedMetadataSync::Fields()>;

    explicit SelectedMetadataSyncDialogState(Producer producer) : fields_(producer()) {}

    SelectedMetadataSync::Fields &fields() { return fields_; }
    bool &stale() { return stale_; }

private:
    SelectedMetadataSync::Fields fields_;
    bool stale_ = false;
};

// The region's sheet: the state of the dialog shown for the current review, made when the
// dialog for that review first appears and dropped when it closes.
class SelectedMetadataSyncSheet {
public:
    // The dialog's state for the review (made once per review shown).
    SelectedMetadataSyncDialogState &show(const Uuid &reviewID,
                                          const SelectedMetadataSyncDialogState::Producer &producer =
                                              SelectedMetadataSyncDefaults::defaultFields);
    void close();
    bool isShown() const { return state_.has_value(); }
    const std::optional<Uuid> &reviewID() const { return reviewID_; }

private:
    std::optional<Uuid> reviewID_;
    std::optional<SelectedMetadataSyncDialogState> state_;
};

} // namespace pondlark
