// The state and the work behind the PDF and Print window: the page settings, the newest check and
// render of the chosen source, and saving that document. Lives on the main thread; checks,
// renders and saves run on the worker pool and come back by a queued call, and only the newest
// check's outcome is applied.
#pragma once

#include "export/PDFExportWriter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QPrinter;

namespace pondlark {

class PDFExportModel : public QObject {
    Q_OBJECT

public:
    // Where the user chose to save, and whether they confirmed replacing a file already there.
    struct SaveChoice {
        QString path;
        bool replacesExisting = false;
    };
    // Asked with the proposed file name; none when the user cancelled.
    using SaveChooser = std::function<std::optional<SaveChoice>(const QString &proposedName)>;
    // Shows the print dialog for the printer; false when the user cancelled.
    using PrintDialogRunner = std::function<bool(QPrinter &printer)>;

    // sources is never empty.
    explicit PDFExportModel(std::vector<CollectionExportSource> sources, QObject *parent = nullptr);
    ~PDFExportModel() override;

    const std::vector<CollectionExportSource> &sources() const { return sources_; }
    int sourceIndex() const { return sourceIndex_; }
    PDFExportRequest::Paper paper() const { return paper_; }
    PDFExportRequest::Layout layout() const { return layout_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool landscape() const { return landscape_; }
    double margins() const { return margins_; }
    PDFExportRequest::Caption caption() const { return caption_; }
    bool allowsCachedPreviews() const { return allowsCachedPreviews_; }

    // Each setter rechecks when the value changes, as the window does on every settings change.
    void setSourceIndex(int index);
    void setPaper(PDFExportRequest::Paper paper);
    void setLayout(PDFExportRequest::Layout layout);
    void setColumns(int columns);
    void setRows(int rows);
    void setLandscape(bool landscape);
    void setMargins(double margins);
    void setCaption(PDFExportRequest::Caption caption);
    void setAllowsCachedPreviews(bool allows);

    const std::optional<PDFExportPreflight> &plan() const { return plan_; }
    const std::optional<QByteArray> &data() const { return data_; }
    const QString &message() const { return message_; }
    // A check and render is under way; a save is under way; either.
    bool checking() const { return checking_; }
    bool saving() const { return saving_; }
    bool running() const { return checking_ || saving_; }
    // Save PDF… and Print… need a rendered document.
    bool canSave() const { return data_.has_value() && !saving_; }

    PDFExportRequest currentRequest() const;
    // The chosen source's name with ".pdf".
    QString proposedFileName() const;

    void setClose(std::function<void()> close) { close_ = std::move(close); }
    void setSaveChooser(SaveChooser chooser) { chooseSave_ = std::move(chooser); }
    void setPrintDialogRunner(PrintDialogRunner runner) { runPrintDialog_ = std::move(runner); }
    // The render's worker count (0: the physical cores).
    void setRenderWorkers(unsigned workers) { renderWorkers_ = workers; }

    // Starts a new check and render for the current settings, superseding any earlier one.
    void recheck();
    // Asks where to save the rendered document and installs it there; a file already there is
    // replaced only when the user confirmed it.
    void save();
    // Prints the rendered document as it is, each page scaled to fit the printable area, never
    // turned; nothing when there is no document or the bytes are not one.
    void printPDF();
    // The one printer of the process, so that its settings carry from one print to the next.
    static QPrinter &sharedPrinter();

    // Drops any outcome still to come, stops the check and closes the window. Called as well
    // when the window closes.
    void cancel();

Q_SIGNALS:
    void settingsChanged();
    void planChanged();
    void dataChanged();
    void messageChanged();
    void runningChanged();

private:
    struct CheckOutcome {
        PDFExportPreflight plan;
        std::optional<QByteArray> data;
    };
    template <class T> void change(T &field, const T &value);
    void setMessage(const QString &message);
    void setChecking(bool checking);
    void setSaving(bool saving);
    void finishCheck(const Uuid &token, std::optional<CheckOutcome> outcome, const QString &failure);
    void finishSave(const QString &message);

    std::vector<CollectionExportSource> sources_;
    int sourceIndex_ = 0;
    PDFExportRequest::Paper paper_ = PDFExportRequest::Paper::letter;
    PDFExportRequest::Layout layout_ = PDFExportRequest::Layout::contactSheet;
    int columns_ = 3;
    int rows_ = 4;
    bool landscape_ = false;
    double margins_ = 36;
    PDFExportRequest::Caption caption_ = PDFExportRequest::Caption::title;
    bool allowsCachedPreviews_ = false;

    std::optional<PDFExportPreflight> plan_;
    std::optional<QByteArray> data_;
    QString message_ = QStringLiteral("Checking images…");
    bool checking_ = false;
    bool saving_ = false;
    std::function<void()> close_ = [] {};
    SaveChooser chooseSave_;
    PrintDialogRunner runPrintDialog_;
    unsigned renderWorkers_ = 0;
    std::shared_ptr<std::stop_source> checkTask_;
    Uuid token_ = Uuid::random();
};

} // namespace pondlark
