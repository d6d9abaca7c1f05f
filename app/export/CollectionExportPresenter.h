// The one collection export window of the process, whichever catalog window asks for it: a
// second request only brings it forward, it never closes during an export (the export is
// cancelled instead), and while it is open it takes part in quitting.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include "export/CollectionExportDialog.h"
#include "export/CollectionExportDialogModel.h"
#include "export/ExportWindowPresenter.h"

#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class CollectionExportWindow : public ExportWindow {
    Q_OBJECT
public:
    CollectionExportWindow(Owner &owner, CollectionExportDialogModel &model,
                           CollectionExportDialog::OpenPDF openPDF);
    CollectionExportDialog &dialog() const { return *dialog_; }

private:
    CollectionExportDialog *dialog_;
};

// Not a QObject: it owns its window and model by pointer and needs no signals of its own.
class CollectionExportPresenter
    : public ExportWindowPresenter<CollectionExportDialogModel, CollectionExportWindow>,
      public std::enable_shared_from_this<CollectionExportPresenter> {
public:
    explicit CollectionExportPresenter(CatalogQuitCoordinator &quit = CatalogQuitCoordinator::shared());
    static CollectionExportPresenter &shared();

    // Opens the window over the sources, or brings the open one forward with its own sources.
    // An empty list is ignored.
    void show(std::vector<CollectionExportSource> sources);
    // Opens PDF and Print with a window's sources; the window's "PDF / Print…" button is disabled
    // while none is set. Applies to windows opened afterwards.
    void setOpenPDF(CollectionExportDialog::OpenPDF openPDF) { openPDF_ = std::move(openPDF); }
    // The user's Desktop folder, or the home folder when there is none.
    static QString defaultDestination();
    // Tests choose the folder and the engine of the next window.
    void setDestinationForTesting(std::optional<QString> folder)
    {
        destinationForTesting_ = std::move(folder);
    }
    void setEngineForTesting(CollectionExportEngine engine) { engine_ = std::move(engine); }

protected:
    void stopRun(CollectionExportDialogModel &model) override { model.cancelOrClose(); }

private:
    std::optional<QString> destinationForTesting_;
    CollectionExportEngine engine_;
    CollectionExportDialog::OpenPDF openPDF_;
};

} // namespace pondlark
