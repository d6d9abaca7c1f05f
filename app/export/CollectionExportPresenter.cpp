#include "export/CollectionExportPresenter.h"

#include "export/ExportDialogParts.h"
#include "export/MediaExportPresenter.h"
#include "platform/Alert.h"

#include <QCloseEvent>
#include <QDir>
#include <QVBoxLayout>

namespace pondlark {

CollectionExportWindow::CollectionExportWindow(CollectionExportPresenter &presenter,
                                               CollectionExportDialogModel &model,
                                               CollectionExportDialog::OpenPDF openPDF)
    : QWidget(nullptr, Qt::Window), presenter_(presenter),
      dialog_(new CollectionExportDialog(model, std::move(openPDF), this))
{
    setObjectName(QStringLiteral("collection-export"));
    setWindowTitle(QStringLiteral("Export"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog_);
    resize(820, 740);
}

void CollectionExportWindow::closeEvent(QCloseEvent *event)
{
    if (!presenter_.windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    presenter_.windowWillClose(this);
}

CollectionExportPresenter::CollectionExportPresenter(CatalogQuitCoordinator &quit) : quit_(quit) {}

CollectionExportPresenter::~CollectionExportPresenter()
{
    quit_.unregisterParticipant(this);
    delete window_.data();
}

CollectionExportPresenter &CollectionExportPresenter::shared()
{
    // Lives until the process ends; the quit coordinator holds it weakly.
    static const std::shared_ptr<CollectionExportPresenter> presenter = std::make_shared<CollectionExportPresenter>();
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
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    model_ = std::make_unique<CollectionExportDialogModel>(
        std::move(sources), destinationForTesting_.value_or(defaultDestination()), engine_);
    quit_.registerParticipant(shared_from_this());
    auto *window = new CollectionExportWindow(*this, *model_, openPDF_);
    window_ = window;
    centreOnActiveScreen(*window);
    QPointer<CollectionExportWindow> weak(window);
    model_->setClose([weak] {
        if (weak)
            weak->close();
    });
    window->show();
    window->raise();
    window->activateWindow();
}

bool CollectionExportPresenter::windowShouldClose()
{
    if (model_ && model_->running()) {
        model_->cancelOrClose();
        return false;
    }
    return true;
}

void CollectionExportPresenter::windowWillClose(const QWidget *window)
{
    if (window != window_.data())
        return;
    quit_.unregisterParticipant(this);
    window_->deleteLater();
    window_ = nullptr;
    // The close comes from inside the model (Cancel or Close), so it goes at the next turn.
    if (model_)
        model_.release()->deleteLater();
}

void CollectionExportPresenter::prepareForQuit(std::function<void(bool)> completion)
{
    if (!model_ || !model_->running()) {
        completion(true);
        return;
    }
    AlertContent content;
    content.messageText = QStringLiteral("An export is still running.");
    content.informativeText = QStringLiteral("Finish or cancel the export before quitting.");
    Alert::show(content, window_, [completion = std::move(completion)](int) { completion(false); });
}

} // namespace pondlark
