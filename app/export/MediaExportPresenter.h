// The one Export Media window of the process: opened over a new model, only raised while its
// export runs, never closed during an export (the export is stopped instead), and a participant
// in quitting while it is open.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include "export/MediaExportDialog.h"
#include "export/MediaExportDialogModel.h"
#include "catalog/CatalogQuitCoordinator.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace pondlark {

class MediaExportPresenter;

class MediaExportWindow : public QWidget {
    Q_OBJECT
public:
    MediaExportWindow(MediaExportPresenter &presenter, MediaExportDialogModel &model);
    MediaExportDialog &dialog() const { return *dialog_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MediaExportPresenter &presenter_;
    MediaExportDialog *dialog_;
};

// Not a QObject: it owns its window and model by pointer and needs no signals of its own.
class MediaExportPresenter : public CatalogQuitParticipant, public std::enable_shared_from_this<MediaExportPresenter> {
public:
    explicit MediaExportPresenter(CatalogQuitCoordinator &quit = CatalogQuitCoordinator::shared());
    ~MediaExportPresenter() override;
    static MediaExportPresenter &shared();

    void show(const std::vector<BrowserItem> &items, const QString &sourceName);
    // The user's Desktop folder when it exists.
    static std::optional<QString> defaultDestination();
    // Tests choose the folder and the engine of the next window.
    void setDestinationForTesting(std::optional<QString> folder) { destinationForTesting_ = std::move(folder); }
    void setEngineForTesting(MediaExportEngine engine) { engine_ = std::move(engine); }

    MediaExportWindow *window() const { return window_; }
    MediaExportDialogModel *model() const { return model_.get(); }

    // Whether the window may close now; a running export is stopped instead.
    bool windowShouldClose();
    void windowWillClose(const QWidget *window);

    Uuid quitSessionID() const override { return quitSessionID_; }
    bool hasBusyWorkForQuit() const override { return false; }
    void prepareForQuit(std::function<void(bool)> completion) override;

private:
    CatalogQuitCoordinator &quit_;
    Uuid quitSessionID_ = Uuid::random();
    QPointer<MediaExportWindow> window_;
    std::unique_ptr<MediaExportDialogModel> model_;
    std::optional<std::optional<QString>> destinationForTesting_;
    MediaExportEngine engine_;
};

} // namespace pondlark
