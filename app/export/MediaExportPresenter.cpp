#include "export/MediaExportPresenter.h"

#include "items/BrowserItem.h"

#include <QDir>
#include <QStandardPaths>

namespace pondlark {

namespace {

AlertContent busyAlert()
{
    AlertContent content;
    content.messageText = QStringLiteral("A media export is still running.");
    content.informativeText = QStringLiteral("Wait for it to finish or click Stop before quitting.");
    return content;
}

} // namespace

MediaExportWindow::MediaExportWindow(Owner &owner, MediaExportDialogModel &model)
    : ExportWindow(owner, QStringLiteral("media-export"), QStringLiteral("Export Media"), QSize(680, 700)),
      dialog_(new MediaExportDialog(model, this))
{
    setContent(dialog_);
}

MediaExportPresenter::MediaExportPresenter(CatalogQuitCoordinator &quit) : ExportWindowPresenter(quit, busyAlert()) {}

MediaExportPresenter &MediaExportPresenter::shared()
{
    // Lives until the process ends; the quit coordinator holds it weakly.
    static const std::shared_ptr<MediaExportPresenter> presenter = std::make_shared<MediaExportPresenter>();
    return *presenter;
}

std::optional<QString> MediaExportPresenter::defaultDestination()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QDir(desktop).exists())
        return std::nullopt;
    return desktop;
}

void MediaExportPresenter::show(const std::vector<BrowserItem> &items, const QString &sourceName)
{
    if (window() && model()) {
        if (model()->running()) {
            bringForward();
            return;
        }
        // An idle, checking or finished window gives way to the new request.
        MediaExportWindow *previous = window();
        windowWillClose(previous);
        previous->hide();
    }
    const std::optional<QString> destination =
        destinationForTesting_ ? *destinationForTesting_ : defaultDestination();
    open(std::make_unique<MediaExportDialogModel>(items, sourceName, destination, engine_), shared_from_this(),
         [this](MediaExportDialogModel &model) { return new MediaExportWindow(*this, model); });
}

} // namespace pondlark
