/*
 * Opens a window with its own model for a request and keeps the presenter in a shared table until
 * that window closes. open() turns the request into a model setup, registers the presenter and
 * calls show(), which builds the window, gives the model its close action and then starts the
 * model. Folder requests travel back from the model through a callback that finds the window by
 * way of the presenter. On closing, the model's work is cancelled first and the presenter is
 * retired from the table after.
 */
#include "originals/views/OfflineOriginalsRelinkPresenter.h"

#include "catalog/CatalogDocumentSession.h"
#include "export/ExportDialogParts.h"
#include "originals/views/OfflineOriginalsRelinkDialog.h"
#include "platform/UserDefaults.h"

namespace pondlark {

namespace {

using Chooser = std::function<void(QWidget *, const OfflineOriginalsRelinkModel::FolderRequest &,
                                   std::function<void(const QUrl &)>)>;

Chooser &chooserOverride()
{
    // Allocated once and not deleted, so it stays usable while other statics are destroyed at
    // exit. It starts as an empty function, which means the standard panel.
    static auto *chooser = new Chooser;
    return *chooser;
}

void standardChooser(QWidget *window, const OfflineOriginalsRelinkModel::FolderRequest &request,
                     std::function<void(const QUrl &)> chosen)
{
    const QString start = request.start ? request.start->toLocalFile() : QString();
    presentExportFolderPanel(
        window, start, [chosen = std::move(chosen)](const QString &folder) { chosen(QUrl::fromLocalFile(folder)); },
        request.prompt, request.message);
}

} // namespace

OfflineOriginalsRelinkWindow::OfflineOriginalsRelinkWindow(OfflineOriginalsRelinkPresenter &presenter,
                                                           OfflineOriginalsRelinkModel &model)
    : ExportWindow(presenter, QStringLiteral("offline-originals-relink"), model.windowTitle(), {980, 700}),
      dialog_(new OfflineOriginalsRelinkDialog(model, this))
{
    setContent(dialog_);
}

OfflineOriginalsRelinkPresenter::OfflineOriginalsRelinkPresenter(std::unique_ptr<OfflineOriginalsRelinkModel> model)
    : model_(std::move(model))
{
}

OfflineOriginalsRelinkPresenter::~OfflineOriginalsRelinkPresenter()
{
    // The window's dialog shows the model: it goes first.
    delete window_.data();
}

OfflineOriginalsRelinkPresenter *OfflineOriginalsRelinkPresenter::open(
    CatalogMaintenanceRelink::OfflineRelinkWindowRequest request)
{
    // Stays null when the session has already ended. The lock lasts for the if statement alone, so
    // this pointer does not keep the session alive.
    QPointer<AdaptiveRelinkLearning> learning;
    if (const std::shared_ptr<CatalogDocumentSession> session = request.session.lock())
        learning = &session->adaptiveRelinkLearning();
    // The model needs its folder callback before the presenter that owns the model exists. The
    // callback shares this slot, which is filled after construction and reads as null again once
    // the presenter is destroyed; the chooser then gets a null window.
    auto presenterSlot = std::make_shared<QPointer<OfflineOriginalsRelinkPresenter>>();
    OfflineOriginalsRelinkModel::Setup setup{
        std::move(request.snapshot),
        std::move(request.catalogURL),
        std::move(request.oldRoot),
        RelinkVolumeRootStore(UserDefaults::shared()),
        std::move(request.onApply),
        learning,
        [presenterSlot](const OfflineOriginalsRelinkModel::FolderRequest &folder, auto chosen) {
            QWidget *window = *presenterSlot ? (*presenterSlot)->window() : nullptr;
            if (chooserOverride())
                chooserOverride()(window, folder, std::move(chosen));
            else
                standardChooser(window, folder, std::move(chosen));
        },
        {}};
    // The constructor is private, so make_unique could not call it from outside the class.
    OfflineOriginalsRelinkPresenter &presenter = keepWindowPresenter(
        windowPresenterTable<OfflineOriginalsRelinkPresenter>(),
        std::unique_ptr<OfflineOriginalsRelinkPresenter>(new OfflineOriginalsRelinkPresenter(
            std::make_unique<OfflineOriginalsRelinkModel>(std::move(setup)))));
    *presenterSlot = &presenter;
    // The slot has to be filled by now: show() begins the model, and a folder request made from
    // there looks the window up through it.
    presenter.show();
    return &presenter;
}

const std::unordered_map<Uuid, OfflineOriginalsRelinkPresenter *> &OfflineOriginalsRelinkPresenter::openPresenters()
{
    return windowPresenterTable<OfflineOriginalsRelinkPresenter>();
}

void OfflineOriginalsRelinkPresenter::setFolderChooser(Chooser chooser)
{
    chooserOverride() = std::move(chooser);
}

void OfflineOriginalsRelinkPresenter::show()
{
    // A second call while the window exists does nothing, so the model is not begun twice over one
    // window.
    if (!model_ || window_)
        return;
    auto *window = new OfflineOriginalsRelinkWindow(*this, *model_);
    window_ = window;
    model_->setClose(window->closeAction());
    window->present();
    model_->begin();
}

bool OfflineOriginalsRelinkPresenter::windowShouldClose()
{
    // Closing is never refused: the work stops instead.
    if (model_)
        model_->cancel();
    return true;
}

void OfflineOriginalsRelinkPresenter::windowWillClose(const QWidget *window)
{
    if (!window_ || window != window_.data())
        return;
    retireClosedWindow(*this, *model_, window_, windowPresenterTable<OfflineOriginalsRelinkPresenter>());
}

} // namespace pondlark
