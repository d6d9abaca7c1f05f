// The road to a deck: the command that checks the presentation, asks where to write it with the
// deck's options, shows the progress window while the deck is written in the background, and
// reports the end in the window's status and an alert. One deck export runs at a time in the
// whole process.
#pragma once

#include "export/PowerPointExportService.h"
#include "presentations/PresentationExportOrder.h"
#include "presentations/SavedSlideshow.h"
#include "records/Uuid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class CatalogDocumentSession;
class WindowStatusModel;

// What the panel asks and what it gives back.
struct PowerPointExportPanelRequest {
    QString displayName;
    QString suggestedFileName;
    QString message;
    bool isMatrix = false;
    MatrixExportOrder matrixOrder = MatrixExportOrder::columnMajor;
};
struct PowerPointExportPanelAnswer {
    QString path;
    PowerPointExportOptions options;
    MatrixExportOrder matrixOrder = MatrixExportOrder::columnMajor;
};
// Modal; none when the user did not confirm.
using PowerPointExportPanel = std::function<std::optional<PowerPointExportPanelAnswer>(const PowerPointExportPanelRequest &)>;

// The options under the file list: matrix order (matrix presentations only), image size,
// background and caption line; JPEG quality is always 0.9.
class PowerPointExportOptionsView : public QWidget {
    Q_OBJECT

public:
    PowerPointExportOptionsView(bool isMatrix, MatrixExportOrder order, QWidget *parent = nullptr);
    PowerPointExportOptions exportOptions() const;
    MatrixExportOrder matrixOrder() const;

private:
    struct Controls;
    std::shared_ptr<Controls> controls_;
};

// The process's one deck export: its progress window and the cancel flag of its task.
class PowerPointExportPresenter : public QObject {
    Q_OBJECT

public:
    static PowerPointExportPresenter &shared();
    bool isRunning() const { return running_; }
    // Cancels the running export at its next check; nothing when none runs.
    void cancel();
    QWidget *progressWindow() const { return window_; }

    // Starts the export in the background; the end comes back on the main thread.
    void start(PowerPointExportService::Request request, const QString &displayName, WindowStatusModel &status);

    // The texts of the progress and of the end, shared by the window and the status bar.
    static QString progressText(std::int64_t written, std::int64_t total);
    static QString successStatus(const PowerPointExportResult &result);
    static QStringList successDetails(const PowerPointExportResult &result);

Q_SIGNALS:
    // After the end has been reported.
    void finished();

private:
    void showProgressWindow(const QString &displayName);
    void report(std::int64_t generation, std::int64_t written, std::int64_t total);
    void finish(WindowStatusModel *status);

    bool running_ = false;
    std::int64_t generation_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QPointer<QWidget> window_;
    QPointer<WindowStatusModel> status_;
};

namespace PowerPointExportCommand {

// "Export <name> as a PowerPoint deck: N slides." and the count of entries to be skipped.
QString panelMessage(const QString &displayName, std::int64_t slideCount, std::int64_t missingCount);

// The save panel with the options view, over the active window.
std::optional<PowerPointExportPanelAnswer> runSavePanel(const PowerPointExportPanelRequest &request);

// The command: refuses with a status text, or asks and starts the export.
void run(const Uuid &presentationID, const CatalogDocumentSession *session, WindowStatusModel &status,
         const PowerPointExportPanel &panel = runSavePanel);

} // namespace PowerPointExportCommand

} // namespace pondlark
