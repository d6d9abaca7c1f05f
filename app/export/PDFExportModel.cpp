/*
 * Checks, renders, saves and prints the document for the current settings. A changed setting leads
 * to recheck, which drops the old plan and data, draws a new token and hands a copy of the
 * settings to the thread pool; the result comes back to finishCheck, which ignores it unless its
 * token is still the current one. save and printPDF work from a copy of the rendered bytes, the
 * first on the pool, the second on the calling thread. The pool's work does not touch the model's
 * fields, so these need no lock.
 */
#include "export/PDFExportModel.h"

#include "platform/CancellationError.h"
#include "platform/MainThread.h"
#include "platform/SavePanel.h"
#include "platform/UtilityPriority.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace pondlark {

namespace {

// The save panel in save mode; Qt's dialog asks before an existing file is chosen, so a chosen
// file that exists is one the user agreed to replace.
std::optional<PDFExportModel::SaveChoice> chooseWithSavePanel(const QString &proposedName)
{
    SavePanelContent content;
    content.title = QStringLiteral("Save PDF");
    content.nameFilter = QStringLiteral("PDF (*.pdf)");
    content.defaultSuffix = QStringLiteral("pdf");
    content.proposedName = proposedName;
    std::unique_ptr<QFileDialog> panel(makeSavePanel(content, QApplication::activeWindow()));
    if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty())
        return std::nullopt;
    // Whether the file exists is looked up after the panel closes. A file that appears later is
    // not covered by the user's consent, and replacesExisting stays false for it.
    const QString path = panel->selectedFiles().constFirst();
    return PDFExportModel::SaveChoice{path, QFileInfo::exists(path)};
}

// The dialog writes the user's choices into the printer itself, so they are in force when printing
// starts.
bool runModalPrintDialog(QPrinter &printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

// A page is rendered at the printer's resolution, but at most this, so that a 1200 dpi printer
// does not take half a gigabyte a page; photographs on the page hold no more than this anyway.
constexpr double maximumPrintDotsPerInch = 300;

} // namespace

// Starts no check; the owner calls recheck once its window is ready. The two dialog functions are
// defaults that setSaveChooser and setPrintDialogRunner can replace.
PDFExportModel::PDFExportModel(std::vector<CollectionExportSource> sources, QObject *parent)
    : QObject(parent), sources_(std::move(sources)), chooseSave_(chooseWithSavePanel), runPrintDialog_(runModalPrintDialog)
{
}

PDFExportModel::~PDFExportModel()
{
    // Asks the check to stop but does not wait for it. The work on the pool holds its own request
    // and stop token, and its QPointer to the model turns null.
    if (checkTask_)
        checkTask_->request_stop();
}

// An equal value returns early, so it neither signals nor restarts a check. Otherwise
// settingsChanged goes out first, and the controls show the new value before the check begins.
template <class T> void PDFExportModel::change(T &field, const T &value)
{
    // Margins compare by bits, so that typing a NaN still rechecks and shows the bounds.
    if constexpr (std::is_floating_point_v<T>) {
        // NaN is not equal to itself, so the second test is needed to treat NaN over NaN as no
        // change.
        if (field == value || (std::isnan(field) && std::isnan(value)))
            return;
    } else if (field == value) {
        return;
    }
    field = value;
    Q_EMIT settingsChanged();
    recheck();
}

// The index must lie within sources(); it is not tested here, and at() in currentRequest throws
// for any other.
void PDFExportModel::setSourceIndex(int index) { change(sourceIndex_, index); }
void PDFExportModel::setPaper(PDFExportRequest::Paper paper) { change(paper_, paper); }
void PDFExportModel::setLayout(PDFExportRequest::Layout layout) { change(layout_, layout); }
void PDFExportModel::setColumns(int columns) { change(columns_, columns); }
void PDFExportModel::setRows(int rows) { change(rows_, rows); }
void PDFExportModel::setLandscape(bool landscape) { change(landscape_, landscape); }
void PDFExportModel::setMargins(double margins) { change(margins_, margins); }
void PDFExportModel::setCaption(PDFExportRequest::Caption caption) { change(caption_, caption); }
void PDFExportModel::setAllowsCachedPreviews(bool allows) { change(allowsCachedPreviews_, allows); }

// A full copy, so a setting changed later cannot reach a check that is already running.
PDFExportRequest PDFExportModel::currentRequest() const
{
    PDFExportRequest request;
    request.source = sources_.at(std::size_t(sourceIndex_));
    request.paper = paper_;
    request.layout = layout_;
    request.columns = columns_;
    request.rows = rows_;
    request.landscape = landscape_;
    request.margins = margins_;
    request.caption = caption_;
    request.allowsCachedPreviews = allowsCachedPreviews_;
    return request;
}

QString PDFExportModel::proposedFileName() const
{
    return sources_.at(std::size_t(sourceIndex_)).name + QStringLiteral(".pdf");
}

void PDFExportModel::setMessage(const QString &message)
{
    if (message_ == message)
        return;
    message_ = message;
    Q_EMIT messageChanged();
}

// Signals when this flag changes, even if running() as a whole stays true because a save is still
// under way. setSaving does the same for its flag.
void PDFExportModel::setChecking(bool checking)
{
    if (checking_ == checking)
        return;
    checking_ = checking;
    Q_EMIT runningChanged();
}

void PDFExportModel::setSaving(bool saving)
{
    if (saving_ == saving)
        return;
    saving_ = saving;
    Q_EMIT runningChanged();
}

void PDFExportModel::recheck()
{
    if (checkTask_)
        checkTask_->request_stop();
    // The stop request may come too late, with the old outcome already queued; the new token is
    // what makes finishCheck drop it.
    token_ = Uuid::random();
    const Uuid token = token_;
    PDFExportRequest request = currentRequest();
    // Dropped before the new check starts, so that Save and Print cannot use a document made with
    // earlier settings.
    if (data_) {
        data_.reset();
        Q_EMIT dataChanged();
    }
    if (plan_) {
        plan_.reset();
        Q_EMIT planChanged();
    }
    setChecking(true);
    setMessage(QStringLiteral("Preparing preview…"));

    // A stop source cannot be taken back once stopped, so each check gets its own.
    checkTask_ = std::make_shared<std::stop_source>();
    QPointer<PDFExportModel> receiver(this);
    startOnPool(
        *QThreadPool::globalInstance(), [receiver, token, request = std::move(request),
                                         stop = checkTask_->get_token(), workers = renderWorkers_] {
            const auto shouldStop = [stop] { return stop.stop_requested(); };
            std::optional<CheckOutcome> outcome;
            QString failure;
            try {
                PDFExportPreflight plan = PDFExportWriter::preflight(request, shouldStop);
                std::optional<QByteArray> data;
                // Renders only a complete document: no blocked record, no unresolved entry and at
                // least one record. With 1 of 12 records blocked there is no data, but the plan is
                // still reported, so the window can name the entry.
                if (plan.blockedRecords().empty() && request.source.unresolvedEntryCount == 0 && !plan.records.empty()) {
                    try {
                        data = PDFExportWriter::renderPDF(plan, shouldStop, workers);
                    } catch (const PDFExportWriter::UndrawableRecord &undrawable) {
                        // A damaged original is one more unavailable entry, not a failed preview.
                        plan.records.at(undrawable.index).issue = PDFExportWriter::unavailableIssue;
                    }
                }
                outcome = CheckOutcome{std::move(plan), std::move(data)};
            } catch (const CancellationError &) {
                // Superseded or closed: its outcome would be dropped.
                return;
            } catch (const CollectionExportFailure &error) {
                failure = error.message();
            }
            postToMainThread(receiver, [token, outcome = std::move(outcome), failure](PDFExportModel &model) mutable {
                model.finishCheck(token, std::move(outcome), failure);
            });
        });
}

void PDFExportModel::finishCheck(const Uuid &token, std::optional<CheckOutcome> outcome, const QString &failure)
{
    // Comes from a check that was superseded or cancelled; its state was already replaced.
    if (token != token_)
        return;
    checkTask_.reset();
    if (outcome) {
        const PDFExportPreflight &plan = outcome->plan;
        const std::size_t unavailable =
            plan.blockedRecords().size() + std::size_t(plan.request.source.unresolvedEntryCount);
        // Built before the plan is moved out below, as plan refers into the outcome. Ten records
        // with one blocked and none from previews, in a source with 2 unresolved entries, give "10
        // entries; 0 cached previews; 3 unavailable."
        const QString summary = QStringLiteral("%1 entries; %2 cached previews; %3 unavailable.")
                                    .arg(plan.records.size())
                                    .arg(plan.previewRecords().size())
                                    .arg(unavailable);
        plan_ = std::move(outcome->plan);
        Q_EMIT planChanged();
        if (outcome->data) {
            data_ = std::move(outcome->data);
            Q_EMIT dataChanged();
        }
        setChecking(false);
        setMessage(summary);
        return;
    }
    // The plan and data stay empty, as recheck left them; the failure text is all there is to
    // show.
    setChecking(false);
    setMessage(failure);
}

void PDFExportModel::save()
{
    if (!data_ || saving_)
        return;
    // Copied before the panel opens: its event loop lets a check finish or a setting change, and
    // data_ may then be replaced or gone.
    const QByteArray bytes = *data_;
    // Without a chooser the save ends as if the user had cancelled.
    const std::optional<SaveChoice> choice = chooseSave_ ? chooseSave_(proposedFileName()) : std::nullopt;
    if (!choice || choice->path.isEmpty())
        return;
    setSaving(true);
    QPointer<PDFExportModel> receiver(this);
    startOnPool(*QThreadPool::globalInstance(), [receiver, bytes, choice = *choice] {
        QString message;
        try {
            PDFExportWriter::installPDF(bytes, choice.path, choice.replacesExisting);
            message = QStringLiteral("Created ") + QFileInfo(choice.path).fileName() + QStringLiteral(".");
        } catch (const CollectionExportFailure &error) {
            message = error.message();
        }
        postToMainThread(receiver, [message](PDFExportModel &model) { model.finishSave(message); });
    });
}

void PDFExportModel::finishSave(const QString &message)
{
    // Not tied to the token: a save always reports, whatever was rechecked meanwhile.
    setMessage(message);
    setSaving(false);
}

// Created at the first call and not at program start, when there would be no QApplication for it
// yet.
QPrinter &PDFExportModel::sharedPrinter()
{
    static QPrinter printer;
    return printer;
}

void PDFExportModel::printPDF()
{
    if (!data_)
        return;
    // The buffer reads from this copy and the document from the buffer, so both must outlive the
    // document; declared in this order, they are destroyed after it. The copy also survives a
    // recheck during the print dialog.
    QByteArray bytes = *data_;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return;
    QPrinter &printer = sharedPrinter();
    if (!runPrintDialog_ || !runPrintDialog_(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // pageRect is measured from the paper's corner, while the painter's origin is the corner of
    // the printable area, so the rectangle is moved to 0, 0.
    const QRectF area = printer.pageRect(QPrinter::DevicePixel).translated(-printer.pageRect(QPrinter::DevicePixel).topLeft());
    const double dotsPerInch = std::min<double>(printer.resolution(), maximumPrintDotsPerInch);
    for (int page = 0; page < document.pageCount(); ++page) {
        // begin has already opened the first page, so newPage is called from the second on.
        if (page > 0 && !printer.newPage())
            break;
        const QSizeF points = document.pagePointSize(page);
        // The scale divides by both sides, so a page without a size is left undrawn.
        if (points.isEmpty())
            continue;
        // The smaller ratio fits both sides. A Letter page of 612 x 792 points in an area of 4800
        // x 6300 pixels gives min(7.84, 7.95), so it prints about 4800 x 6212.
        const double scale = std::min(area.width() / points.width(), area.height() / points.height());
        const QSizeF target = points * scale;
        // Never more pixels than the page covers on paper. At 600 dpi the example is rendered at
        // the cap of 300, as 2550 x 3300, and enlarged by drawImage; on a coarse printer the
        // target size is the limit.
        const QSize pixels = (points * (dotsPerInch / 72.0)).toSize().boundedTo(target.toSize().expandedTo({1, 1}));
        // Qt PDF renders pages transparent: printed as they are previewed, on white.
        QImage rendered(pixels, QImage::Format_RGB32);
        rendered.fill(Qt::white);
        // The temporary painter ends with this statement, before the image is drawn on the
        // printer.
        QPainter(&rendered).drawImage(0, 0, document.render(page, pixels));
        // Centres the page in the space left over: in the example 0 at the left and about 44
        // pixels at the top.
        const QPointF origin(area.left() + (area.width() - target.width()) / 2, area.top() + (area.height() - target.height()) / 2);
        painter.drawImage(QRectF(origin, target), rendered);
    }
    painter.end();
}

// The new token comes without a new check, so an outcome still on its way finds no match. A save
// under way is not stopped and still reports through finishSave.
void PDFExportModel::cancel()
{
    token_ = Uuid::random();
    if (checkTask_)
        checkTask_->request_stop();
    checkTask_.reset();
    setChecking(false);
    // Closing the window replaces the close action while it runs: it is called from a copy.
    if (const std::function<void()> close = close_)
        close();
}

} // namespace pondlark
