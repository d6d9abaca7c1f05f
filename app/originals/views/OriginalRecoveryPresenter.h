// The Recover Missing Originals windows: a new window and model for every use of the command,
// several open at once, each kept alive by the process-wide table of open presenters until its
// window closes. A window never asks before closing; work still running when it closes is dropped,
// and choices not applied are forgotten.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "export/ExportWindowPresenter.h"
#include "originals/OriginalRecoveryDialogModel.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace pondlark {

class OriginalRecoveryDialog;
class OriginalRecoveryPresenter;

class OriginalRecoveryWindow : public ExportWindow {
    Q_OBJECT
public:
    OriginalRecoveryWindow(OriginalRecoveryPresenter &presenter, OriginalRecoveryDialogModel &model);
    OriginalRecoveryDialog &dialog() const { return *dialog_; }

private:
    OriginalRecoveryDialog *dialog_;
};

class OriginalRecoveryPresenter : public QObject, public ExportWindow::Owner {
    Q_OBJECT
public:
    // Opens a new window over the items, in catalog order, and starts the check of the recorded
    // locations. Main thread only. The presenter answered stays valid until its window closes.
    static OriginalRecoveryPresenter *show(std::vector<BrowserItem> items,
                                           OriginalRecoveryDialogModel::ApplyHandler onApply);
    // Every presenter whose window is open, by id.
    static const std::unordered_map<Uuid, OriginalRecoveryPresenter *> &openPresenters();

    ~OriginalRecoveryPresenter() override;

    const Uuid &id() const { return id_; }
    // None once the window closed.
    OriginalRecoveryDialogModel *model() const { return model_.get(); }
    OriginalRecoveryWindow *window() const { return window_; }

    // Stops the model's work; the window always closes.
    bool windowShouldClose() override;
    void windowWillClose(const QWidget *window) override;

private:
    OriginalRecoveryPresenter(std::vector<BrowserItem> items, OriginalRecoveryDialogModel::ApplyHandler onApply);
    void presentWindow();

    Uuid id_ = Uuid::random();
    std::unique_ptr<OriginalRecoveryDialogModel> model_;
    QPointer<OriginalRecoveryWindow> window_;
};

} // namespace pondlark
