// Write Rotation to Originals of a window, a maintenance part over its edit context: checking the
// selected files' facts off the main thread, the review of the plan in its window, the run off the
// main thread with progress and a stop, and the catalog side with the journal that waits for the
// save. The one command here that rewrites originals.
#pragma once

#include "editing/CatalogEditPart.h"

#include <functional>
#include <memory>
#include <vector>

namespace pondlark {

class WriteRotationReviewSheetModel;
struct WriteRotationCandidate;
struct WriteRotationCommand;

class CatalogMaintenanceWriteRotation : public CatalogEditPart {
public:
    explicit CatalogMaintenanceWriteRotation(EditContext &context) : CatalogEditPart(context) {}

    // Write Rotation to Originals…: reads the selected files' facts in the background, plans and
    // opens the review; files change only once the user confirms it.
    void writeRotationToOriginals();
    // Opens the write-rotation review window over the model; the window wires it.
    std::function<void(std::shared_ptr<WriteRotationReviewSheetModel>)> presentWriteRotationReview =
        [](std::shared_ptr<WriteRotationReviewSheetModel>) {};

private:
    void startWritingRotation(const std::shared_ptr<WriteRotationCommand> &command,
                              std::vector<WriteRotationCandidate> confirmed);
};

} // namespace pondlark
