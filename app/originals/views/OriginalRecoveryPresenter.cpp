/*
 * Opens one recovery window per call of show() and ties its lifetime to a presenter and a model.
 * show() places the presenter in the shared window table, then presentWindow() builds the window
 * over the model, installs the close action and the two choosers, and starts the first search.
 * Closing runs the other way: windowShouldClose() cancels the model's work, and windowWillClose()
 * retires the presenter with its model and table entry.
 */
#include "originals/views/OriginalRecoveryPresenter.h"

#include "originals/views/OriginalRecoveryDialog.h"

#include <QFileDialog>

namespace pondlark {

namespace {

// A window-modal panel over the window that answers once it ends; a panel that goes with its
// window answers nothing.
void choose(QWidget *window, QFileDialog::FileMode mode, const QString &prompt, const QString &message,
            const OriginalRecoveryDialogModel::Answer &answer)
{
    auto *panel = new QFileDialog(window);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(mode);
    if (mode == QFileDialog::Directory)
        panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, prompt);
    if (!message.isEmpty())
        panel->setWindowTitle(message);
    // finished comes for both accept and reject, so Cancel answers with nullopt. The result is
    // tested as well as the list, because selectedUrls() can name an entry even after Cancel.
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, answer](int result) {
        const QList<QUrl> chosen = panel->selectedUrls();
        answer(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.first()) : std::nullopt);
    });
    // Returns at once; the answer arrives later from the event loop.
    panel->open();
}

} // namespace

OriginalRecoveryWindow::OriginalRecoveryWindow(OriginalRecoveryPresenter &presenter, OriginalRecoveryDialogModel &model)
    : ExportWindow(presenter, QStringLiteral("original-recovery"), QStringLiteral("Recover Missing Originals"),
                   {900, 650}),
      dialog_(new OriginalRecoveryDialog(model, this))
{
    setContent(dialog_);
}

OriginalRecoveryPresenter::OriginalRecoveryPresenter(std::vector<BrowserItem> items,
                                                     OriginalRecoveryDialogModel::ApplyHandler onApply)
    : model_(std::make_unique<OriginalRecoveryDialogModel>(std::move(items), std::move(onApply)))
{
}

// Members are destroyed after this body, so model_ is still alive while the window is deleted. If
// the window is already gone, the QPointer is null and the delete does nothing.
OriginalRecoveryPresenter::~OriginalRecoveryPresenter()
{
    // The window's dialog shows the model: it goes first.
    delete window_.data();
}

OriginalRecoveryPresenter *OriginalRecoveryPresenter::show(std::vector<BrowserItem> items,
                                                           OriginalRecoveryDialogModel::ApplyHandler onApply)
{
    // The constructor is private, so std::make_unique cannot reach it.
    OriginalRecoveryPresenter &presenter =
        keepWindowPresenter(windowPresenterTable<OriginalRecoveryPresenter>(),
                            std::unique_ptr<OriginalRecoveryPresenter>(
                                new OriginalRecoveryPresenter(std::move(items), std::move(onApply))));
    presenter.presentWindow();
    return &presenter;
}

const std::unordered_map<Uuid, OriginalRecoveryPresenter *> &OriginalRecoveryPresenter::openPresenters()
{
    return windowPresenterTable<OriginalRecoveryPresenter>();
}

void OriginalRecoveryPresenter::presentWindow()
{
    if (!model_)
        return;
    auto *window = new OriginalRecoveryWindow(*this, *model_);
    window_ = window;
    model_->setClose(window->closeAction());
    // The model stores the choosers, so they hold a guarded pointer: once the window is destroyed,
    // a request opens no panel and gets no answer.
    const QPointer<QWidget> owner(window);
    model_->setFolderChooser([owner](OriginalRecoveryDialogModel::Answer answer) {
        if (owner)
            choose(owner, QFileDialog::Directory, QStringLiteral("Search"), {}, answer);
    });
    model_->setFileChooser([owner](const QString &message, OriginalRecoveryDialogModel::Answer answer) {
        if (owner)
            choose(owner, QFileDialog::ExistingFile, QStringLiteral("Choose Original"), message, answer);
    });
    window->present();
    // Comes last, so the close action and choosers are in place before the model starts work.
    model_->search(std::nullopt);
}

bool OriginalRecoveryPresenter::windowShouldClose()
{
    if (model_)
        model_->cancel();
    return true;
}

void OriginalRecoveryPresenter::windowWillClose(const QWidget *window)
{
    // Ignores a window that is not this presenter's own, or a call after window_ was cleared.
    if (!window_ || window != window_.data())
        return;
    // The close may come from inside the model (its Cancel button or an accepted apply).
    retireClosedWindow(*this, *model_, window_, windowPresenterTable<OriginalRecoveryPresenter>());
}

} // namespace pondlark
