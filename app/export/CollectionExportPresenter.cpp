/*
 * Connects export requests to a single reusable window: the shared presenter is built on first
 * use, and each accepted request gets a fresh dialog model, which the window's dialog then works
 * on.
 */
#include "export/CollectionExportPresenter.h"

#include "export/MediaExportPresenter.h"
#include "export/PDFExportPresenter.h"

#include <QDir>

namespace pondlark {

namespace {

AlertContent busyAlert()
{
    AlertContent content;
    content.messageText = QStringLiteral("An export is still running.");
    content.informativeText = QStringLiteral("Finish or cancel the export before quitting.");
    return content;
}

} // namespace

CollectionExportWindow::CollectionExportWindow(Owner &owner, CollectionExportDialogModel &model,
                                               CollectionExportDialog::OpenPDF openPDF)
    : ExportWindow(owner, QStringLiteral("collection-export"), QStringLiteral("Export"), QSize(820, 740)),
      dialog_(new CollectionExportDialog(model, std::move(openPDF), this))
{
    setContent(dialog_);
}

CollectionExportPresenter::CollectionExportPresenter(CatalogQuitCoordinator &quit)
    : ExportWindowPresenter(quit, busyAlert())
{
}

CollectionExportPresenter &CollectionExportPresenter::shared()
{
    // Lives until the process ends; the quit coordinator holds it weakly.
    static const std::shared_ptr<CollectionExportPresenter> presenter = [] {
        // Has to be owned by a shared_ptr, because show() calls shared_from_this(), which throws
        // std::bad_weak_ptr on a presenter held any other way. The PDF opener is set before the
        // presenter is handed out, so even the first window has it.
        auto made = std::make_shared<CollectionExportPresenter>();
        made->setOpenPDF([](std::vector<CollectionExportSource> sources) { PDFExportPresenter::open(std::move(sources)); });
        return made;
    }();
    return *presenter;
}

QString CollectionExportPresenter::defaultDestination()
{
    return MediaExportPresenter::defaultDestination().value_or(QDir::homePath());
}

void CollectionExportPresenter::show(std::vector<CollectionExportSource> sources)
{
    if (sources.empty())
        return;
    // The sources passed in are dropped here; the open window's model is left untouched.
    if (window()) {
        bringForward();
        return;
    }
    // value_or evaluates its argument first, so the default folder is looked up even when a test
    // folder is set. engine_ is passed as an lvalue and stays here for later windows.
    open(std::make_unique<CollectionExportDialogModel>(
             std::move(sources), destinationForTesting_.value_or(defaultDestination()), engine_),
         shared_from_this(), [this](CollectionExportDialogModel &model) {
             return new CollectionExportWindow(*this, model, openPDF_);
         });
}

} // namespace pondlark
