// Opens a batch rename window of its own for each rename the catalog window starts, keeping it
// and its model alive until the window closes.
#pragma once

#include "maintenance/BatchOriginalRenameDialogModel.h"

#include <QUrl>

#include <vector>

namespace pondlark {

class BatchOriginalRenameDialog;

namespace BatchOriginalRenamePresenter {

// Nothing with no items; an alert when the journal folder cannot be made. Returns the window.
BatchOriginalRenameDialog *show(std::vector<BrowserItem> items, const QUrl &catalogURL,
                                std::shared_ptr<BatchOriginalRenameDialogModel::RenamePart> part);
// The windows open now, for tests.
std::vector<BatchOriginalRenameDialog *> openDialogs();

} // namespace BatchOriginalRenamePresenter

} // namespace pondlark
