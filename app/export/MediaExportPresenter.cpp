/*
 * Builds, replaces and tears down the export window together with the model it shows. show()
 * retires an idle pair, then creates a model, registers for quitting and presents a new window. A
 * close passes from closeEvent through windowShouldClose to windowWillClose, and both closing and
 * quitting depend on whether the model is running.
 */
#include "export/MediaExportPresenter.h"

#include "export/ExportWindowFrame.h"
#include "items/BrowserItem.h"
#include "platform/Alert.h"

#include <QCloseEvent>
#include <QDir>
#include <QStandardPaths>

namespace pondlark {

MediaExportWindow::MediaExportWindow(MediaExportPresenter &presenter, MediaExportDialogModel &model)
    : QWidget(nullptr, Qt::Window), presenter_(presenter), dialog_(new MediaExportDialog(model, this))
{
    frameExportWindow(*this, QStringLiteral("media-export"), QStringLiteral("Export Media"), dialog_, {680, 700});
}

void MediaExportWindow::closeEvent(QCloseEvent *event)
{
    if (!presenter_.windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    presenter_.windowWillClose(this);
}

MediaExportPresenter::MediaExportPresenter(CatalogQuitCoordinator &quit) : quit_(quit) {}

MediaExportPresenter::~MediaExportPresenter()
{
    quit_.unregisterParticipant(this);
    // Deleted at once, while model_, the base class member its dialog was built on, still exists.
    delete window_.data();
}

MediaExportPresenter &MediaExportPresenter::shared()
{
    // Lives until the process ends; the quit coordinator holds it weakly.
    static const std::shared_ptr<MediaExportPresenter> presenter = std::make_shared<MediaExportPresenter>();
    return *presenter;
}

std::optional<QString> MediaExportPresenter::defaultDestination()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // writableLocation can name a folder that does not exist.
    if (desktop.isEmpty() || !QDir(desktop).exists())
        return std::nullopt;
    return desktop;
}

void MediaExportPresenter::show(const std::vector<BrowserItem> &items, const QString &sourceName)
{
    if (window_ && model_) {
        if (model_->running()) {
            window_->raise();
            window_->activateWindow();
            return;
        }
        // An idle, checking or finished window gives way to the new request.
        MediaExportWindow *previous = window_;
        // Has to run while window_ is still this window, since it ignores any other; it also
        // empties model_.
        windowWillClose(previous);
        previous->hide();
        previous->deleteLater();
    }
    // The outer value overrides the Desktop even when the inner one is empty, so a test can ask
    // for no destination.
    const std::optional<QString> destination =
        destinationForTesting_ ? *destinationForTesting_ : defaultDestination();
    model_ = std::make_unique<MediaExportDialogModel>(items, sourceName, destination, engine_);
    // shared_from_this() throws unless a shared_ptr owns the presenter, as in shared().
    quit_.registerParticipant(shared_from_this());
    auto *window = new MediaExportWindow(*this, *model_);
    window_ = window;
    model_->setClose(closeActionFor(*window));
    presentExportWindow(*window);
}

bool MediaExportPresenter::windowShouldClose()
{
    if (model_ && model_->running()) {
        // A close during an export asks the run to stop and leaves the window open.
        model_->stop();
        return false;
    }
    return true;
}

void MediaExportPresenter::windowWillClose(const QWidget *window)
{
    // A window already replaced must not tear down its successor's model.
    if (window != window_.data())
        return;
    quit_.unregisterParticipant(this);
    if (window_)
        window_->deleteLater();
    window_ = nullptr;
    // The close may come from inside the model (the sheet's Done), so it goes at the next turn.
    if (model_)
        model_.release()->deleteLater();
}

void MediaExportPresenter::prepareForQuit(std::function<void(bool)> completion)
{
    // Idle, the quit is answered before returning; otherwise completion(false) waits for the
    // alert's answer.
    if (!model_ || !model_->running()) {
        completion(true);
        return;
    }
    AlertContent content;
    content.messageText = QStringLiteral("A media export is still running.");
    content.informativeText = QStringLiteral("Wait for it to finish or click Stop before quitting.");
    Alert::show(content, window_, [completion = std::move(completion)](int) { completion(false); });
}

} // namespace pondlark
