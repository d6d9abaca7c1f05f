// The one Export Media window of the process: opened over a new model, only raised while its
// export runs, never closed during an export (the export is stopped instead), and a participant
// in quitting while it is open.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include "export/MediaExportDialog.h"
#include "export/MediaExportDialogModel.h"
#include "export/ExportWindowPresenter.h"

#include <memory>
#include <optional>

namespace pondlark {

class MediaExportWindow : public ExportWindow {
    Q_OBJECT
public:
    MediaExportWindow(Owner &owner, MediaExportDialogModel &model);
    MediaExportDialog &dialog() const { return *dialog_; }

private:
    MediaExportDialog *dialog_;
};

// Not a QObject: it owns its window and model by pointer and needs no signals of its own.
class MediaExportPresenter : public ExportWindowPresenter<MediaExportDialogModel, MediaExportWindow>,
                             public std::enable_shared_from_this<MediaExportPresenter> {
public:
    explicit MediaExportPresenter(CatalogQuitCoordinator &quit = CatalogQuitCoordinator::shared());
    static MediaExportPresenter &shared();

    void show(const std::vector<BrowserItem> &items, const QString &sourceName);
    // The user's Desktop folder when it exists.
    static std::optional<QString> defaultDestination();
    // Tests choose the folder and the engine of the next window.
    void setDestinationForTesting(std::optional<QString> folder) { destinationForTesting_ = std::move(folder); }
    void setEngineForTesting(MediaExportEngine engine) { engine_ = std::move(engine); }

protected:
    void stopRun(MediaExportDialogModel &model) override { model.stop(); }

private:
    std::optional<std::optional<QString>> destinationForTesting_;
    MediaExportEngine engine_;
};

} // namespace pondlark
