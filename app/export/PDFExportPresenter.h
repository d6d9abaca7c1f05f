// The PDF and Print windows: a new window and model for every request, several open at once, each
// kept alive by the process-wide table of open presenters until its window closes. A window never
// asks before closing and takes no part in quitting; work still running when it closes is dropped.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "export/ExportWindowPresenter.h"
#include "export/PDFExportModel.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace pondlark {

class PDFExportDialog;
class PDFExportPresenter;

class PDFExportWindow : public ExportWindow {
    Q_OBJECT
public:
    PDFExportWindow(PDFExportPresenter &presenter, PDFExportModel &model);
    PDFExportDialog &dialog() const { return *dialog_; }

private:
    PDFExportDialog *dialog_;
};

class PDFExportPresenter : public QObject, public ExportWindow::Owner {
    Q_OBJECT
public:
    // Opens a new window over the sources, showing the first; nothing for an empty list. Main
    // thread only. The presenter answered stays valid until its window closes.
    static PDFExportPresenter *open(std::vector<CollectionExportSource> sources);
    // Every presenter whose window is open, by id.
    static const std::unordered_map<Uuid, PDFExportPresenter *> &openPresenters();

    ~PDFExportPresenter() override;

    const Uuid &id() const { return id_; }
    PDFExportModel &model() const { return *model_; }
    // None once the window closed.
    PDFExportWindow *window() const { return window_; }

    // The window's close button: drops any outcome still to come and stops the check; the window
    // always closes.
    bool windowShouldClose() override;
    void windowWillClose(const QWidget *window) override;

private:
    explicit PDFExportPresenter(std::vector<CollectionExportSource> sources);
    void show();

    Uuid id_ = Uuid::random();
    std::unique_ptr<PDFExportModel> model_;
    QPointer<PDFExportWindow> window_;
};

} // namespace pondlark
