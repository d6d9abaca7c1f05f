// The Reset Paths window and its owner. Every Reset Paths command opens a new window over a new
// model; an open one is never reused. The window may always close: closing stops the model's
// work, and a registry keeps the presenter only until then.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QPointer>

#include "maintenance/CatalogMaintenanceRelink.h"
#include "export/ExportWindowPresenter.h"
#include "originals/OfflineOriginalsRelinkModel.h"

#include <memory>
#include <unordered_map>

namespace pondlark {

class OfflineOriginalsRelinkDialog;
class OfflineOriginalsRelinkPresenter;

class OfflineOriginalsRelinkWindow : public ExportWindow {
    Q_OBJECT
public:
    OfflineOriginalsRelinkWindow(OfflineOriginalsRelinkPresenter &presenter, OfflineOriginalsRelinkModel &model);
    OfflineOriginalsRelinkDialog &dialog() const { return *dialog_; }

private:
    OfflineOriginalsRelinkDialog *dialog_;
};

class OfflineOriginalsRelinkPresenter : public QObject, public ExportWindow::Owner {
    Q_OBJECT
public:
    // Makes the model over what the command captured, registers the presenter and shows its window.
    static OfflineOriginalsRelinkPresenter *open(CatalogMaintenanceRelink::OfflineRelinkWindowRequest request);
    static const std::unordered_map<Uuid, OfflineOriginalsRelinkPresenter *> &openPresenters();
    // The folder panel of every window from now on; none restores the standard one.
    static void setFolderChooser(std::function<void(QWidget *window, const OfflineOriginalsRelinkModel::FolderRequest &,
                                                    std::function<void(const QUrl &)>)>
                                     chooser);

    ~OfflineOriginalsRelinkPresenter() override;

    // Builds the window, centres it on the active screen, shows it and begins the model.
    void show();
    const Uuid &id() const { return id_; }
    OfflineOriginalsRelinkModel *model() const { return model_.get(); }
    OfflineOriginalsRelinkWindow *window() const { return window_; }

    bool windowShouldClose() override;
    void windowWillClose(const QWidget *window) override;

private:
    explicit OfflineOriginalsRelinkPresenter(std::unique_ptr<OfflineOriginalsRelinkModel> model);

    Uuid id_ = Uuid::random();
    std::unique_ptr<OfflineOriginalsRelinkModel> model_;
    QPointer<OfflineOriginalsRelinkWindow> window_;
};

} // namespace pondlark
