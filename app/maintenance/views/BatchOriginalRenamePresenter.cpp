// The window owns its model; Qt deletes both once the window has closed.
#include "maintenance/views/BatchOriginalRenamePresenter.h"

#include "maintenance/views/BatchOriginalRenameDialog.h"
#include "platform/Alert.h"
#include "platform/WindowPresenters.h"

#include <QPointer>

#include <algorithm>

namespace pondlark::BatchOriginalRenamePresenter {
namespace {

// The list lives as long as the process. A QPointer turns null when Qt deletes its window, and
// every call drops those entries first: after three windows are opened and one is destroyed, the
// next call returns two.
std::vector<QPointer<BatchOriginalRenameDialog>> &openWindows()
{
    static std::vector<QPointer<BatchOriginalRenameDialog>> windows;
    std::erase_if(windows, [](const QPointer<BatchOriginalRenameDialog> &window) { return window.isNull(); });
    return windows;
}

} // namespace

BatchOriginalRenameDialog *show(std::vector<BrowserItem> items, const QUrl &catalogURL,
                                std::shared_ptr<BatchOriginalRenameDialogModel::RenamePart> part)
{
    if (items.empty())
        return nullptr;
    std::shared_ptr<BatchOriginalRenameService> service;
    // The service comes before the model and the window, so when it throws there is nothing else
    // to undo.
    try {
        service = std::make_shared<BatchOriginalRenameService>();
    } catch (const std::exception &error) {
        AlertContent content;
        content.messageText = QStringLiteral("Rename Originals Unavailable");
        content.informativeText = renameErrorDescription(error);
        content.buttonTitles = {QStringLiteral("OK")};
        Alert::show(content, nullptr, [](int) {});
        return nullptr;
    }
    auto *model = new BatchOriginalRenameDialogModel(std::move(items), std::move(service), catalogURL,
                                                     std::move(part));
    auto *window = new BatchOriginalRenameDialog(*model);
    // The dialog's constructor needs the model, so the model is made first and becomes the
    // window's child afterwards.
    model->setParent(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Set only now because the closer is made from the finished window.
    model->close = windowCloser(*window);
    openWindows().push_back(window);
    // Always where the system centres a window, whichever window is key.
    presentWindow(*window, false);
    return window;
}

std::vector<BatchOriginalRenameDialog *> openDialogs()
{
    std::vector<BatchOriginalRenameDialog *> windows;
    // Null entries have just been dropped, so these pointers are all live, but each stays valid
    // only until its window is deleted.
    for (const QPointer<BatchOriginalRenameDialog> &window : openWindows())
        windows.push_back(window.data());
    return windows;
}

} // namespace pondlark::BatchOriginalRenamePresenter
