/*
 * Exports a saved presentation as a PowerPoint deck, from the choice of a file to the closing
 * alert. The command's run function checks the presentation, asks the panel for a path and options
 * and hands a finished request to the one shared presenter, which has the deck written on a pool
 * thread. The worker reaches the interface only through queued progress reports and the future's
 * result; in the other direction there is one atomic flag, set by cancel. The finished handler
 * calls finish before it shows any result, so the presenter is ready for another export by then.
 */
#include "export/PowerPointExportCommand.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/Alert.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CancellationError.h"
#include "platform/SavePanel.h"
#include "platform/UserDefaults.h"
#include "platform/WindowPresenters.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace pondlark {

namespace {

const QString matrixOrderKey = QStringLiteral("powerPointExportMatrixOrder");

QString plural(std::int64_t count, const QString &singular, const QString &pluralForm)
{
    return QString::number(count) + u' ' + (count == 1 ? singular : pluralForm);
}

// How the worker ended, read in this order: a result means success, else cancelled, else failure
// holds the text to show. The worker fills in just one of them.
struct Outcome {
    std::optional<PowerPointExportResult> result;
    bool cancelled = false;
    QString failure;
};

} // namespace

// Pointers to widgets that the view owns as their Qt parent. matrixOrder stays null for a
// presentation that is not a matrix, and matrixOrder() relies on that.
struct PowerPointExportOptionsView::Controls {
    QButtonGroup *matrixOrder = nullptr;
    QComboBox *imageSize = nullptr;
    QButtonGroup *background = nullptr;
    QCheckBox *captionLine = nullptr;
};

// Builds the form with one choice made in each group, so exportOptions and matrixOrder can read it
// before the user touches anything. The order question is added only for a matrix; order then says
// which of its buttons starts out checked.
PowerPointExportOptionsView::PowerPointExportOptionsView(bool isMatrix, MatrixExportOrder order, QWidget *parent)
    : QWidget(parent), controls_(std::make_shared<Controls>())
{
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 12);
    if (isMatrix) {
        layout->addWidget(new QLabel(QStringLiteral("This is a matrix presentation. How should the slides be ordered?"), this));
        auto *orderForm = new QFormLayout;
        auto *orderBox = new QVBoxLayout;
        controls_->matrixOrder = new QButtonGroup(this);
        auto *columns = new QRadioButton(QStringLiteral("Down each column, left to right"), this);
        auto *rows = new QRadioButton(QStringLiteral("Across each row, top to bottom"), this);
        // The enum value serves as the button's id, which matrixOrder() turns back into the enum.
        // No case may have the value −1, which Qt uses for "no button checked" and for "choose an
        // id". For a matrix with the rows A B and C D, the first choice reads A C B D and the
        // second A B C D.
        controls_->matrixOrder->addButton(columns, int(MatrixExportOrder::columnMajor));
        controls_->matrixOrder->addButton(rows, int(MatrixExportOrder::rowMajor));
        (order == MatrixExportOrder::rowMajor ? rows : columns)->setChecked(true);
        orderBox->addWidget(columns);
        orderBox->addWidget(rows);
        orderForm->addRow(QStringLiteral("Matrix order:"), orderBox);
        layout->addLayout(orderForm);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
    }
    auto *form = new QFormLayout;
    controls_->imageSize = new QComboBox(this);
    // Each entry carries its enum value as data, and exportOptions reads that instead of the
    // position, so the entries can be reordered without changing what they mean.
    controls_->imageSize->addItem(QStringLiteral("Original"), int(PowerPointExportOptions::ImageSize::original));
    controls_->imageSize->addItem(QStringLiteral("Fit 3840 px"), int(PowerPointExportOptions::ImageSize::fit3840));
    controls_->imageSize->addItem(QStringLiteral("Fit 1920 px"), int(PowerPointExportOptions::ImageSize::fit1920));
    // A position, not an enum value: it preselects "Fit 3840 px" and has to follow if the entries
    // are reordered.
    controls_->imageSize->setCurrentIndex(1);
    form->addRow(QStringLiteral("Image size:"), controls_->imageSize);
    auto *backgroundRow = new QHBoxLayout;
    controls_->background = new QButtonGroup(this);
    auto *black = new QRadioButton(QStringLiteral("Black"), this);
    auto *white = new QRadioButton(QStringLiteral("White"), this);
    controls_->background->addButton(black, int(PowerPointExportOptions::Background::black));
    controls_->background->addButton(white, int(PowerPointExportOptions::Background::white));
    black->setChecked(true);
    backgroundRow->addWidget(black);
    backgroundRow->addWidget(white);
    backgroundRow->addStretch();
    form->addRow(QStringLiteral("Background:"), backgroundRow);
    layout->addLayout(form);
    controls_->captionLine = new QCheckBox(QStringLiteral("Caption line under each picture"), this);
    layout->addWidget(controls_->captionLine);
    auto *note = new QLabel(
        QStringLiteral("Title, caption, notes, rating, label and file name go into each slide's speaker notes."), this);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    QFont small = note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    note->setFont(small);
    layout->addWidget(note);
}

// Needs a checked background button and a current image size, both set by the constructor. The
// JPEG quality is fixed here and has no control in the form.
PowerPointExportOptions PowerPointExportOptionsView::exportOptions() const
{
    PowerPointExportOptions options;
    options.imageSize = PowerPointExportOptions::ImageSize(controls_->imageSize->currentData().toInt());
    options.background = PowerPointExportOptions::Background(controls_->background->checkedId());
    options.includesCaptionLine = controls_->captionLine->isChecked();
    options.jpegQuality = 0.9;
    return options;
}

MatrixExportOrder PowerPointExportOptionsView::matrixOrder() const
{
    // Without the question the answer is column order, which says nothing about the user's
    // preference; run therefore stores the order only for a matrix.
    if (!controls_->matrixOrder)
        return MatrixExportOrder::columnMajor;
    return MatrixExportOrder(controls_->matrixOrder->checkedId());
}

// Created at first use and never deleted, so it outlives each export and is not torn down among
// the static objects at exit.
PowerPointExportPresenter &PowerPointExportPresenter::shared()
{
    static auto *presenter = new PowerPointExportPresenter;
    return *presenter;
}

// Only raises the flag: the worker sees it the next time the export asks, and the progress window
// stays up until the worker has returned. When no export is running there is no flag and nothing
// happens.
void PowerPointExportPresenter::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
}

// Names the slide being worked on, not the number finished: 0 of 12 written reads "slide 1 of 12".
// The minimum keeps 12 of 12 from reading "slide 13 of 12".
QString PowerPointExportPresenter::progressText(std::int64_t written, std::int64_t total)
{
    return QStringLiteral("Exporting slide ") + QString::number(std::min(written + 1, total)) + QStringLiteral(" of ") +
           QString::number(total);
}

QString PowerPointExportPresenter::successStatus(const PowerPointExportResult &result)
{
    return QStringLiteral("Exported ") + plural(result.slideCount, QStringLiteral("slide"), QStringLiteral("slides")) +
           QStringLiteral(" (") + ByteCountFormatter::fileStyleText(result.fileSize) + QStringLiteral(") to ") +
           QFileInfo(result.path).fileName();
}

// Empty when each slide came from a readable original, and the alert then shows the status line
// alone.
QStringList PowerPointExportPresenter::successDetails(const PowerPointExportResult &result)
{
    QStringList lines;
    if (result.previewFallbackCount > 0)
        lines << plural(result.previewFallbackCount, QStringLiteral("slide"), QStringLiteral("slides")) +
                     QStringLiteral(" used the catalog preview because the original was unavailable.");
    if (result.unreadableCount > 0)
        lines << plural(result.unreadableCount, QStringLiteral("item"), QStringLiteral("items")) +
                     QStringLiteral(" could not be read and became a file-name slide.");
    return lines;
}

void PowerPointExportPresenter::showProgressWindow(const QString &displayName)
{
    // Only a title bar is asked for, without a close button: the user's way out is Cancel or
    // Escape, and finish closes the window.
    auto *window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Export as PowerPoint"));
    window->setFixedWidth(420);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Exporting ") + displayName, window);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    // Presentation names are the user's text; as plain text, a name containing markup is shown as
    // typed.
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto *bar = new QProgressBar(window);
    // This name and the label's below are how report finds the two widgets again. Renaming one
    // here alone would stop its updates without any error.
    bar->setObjectName(QStringLiteral("progress"));
    // An empty range shows a busy bar until the first report sets a real one.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(QStringLiteral("Preparing export…"), window);
    text->setObjectName(QStringLiteral("progressText"));
    text->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(text);
    row->addStretch();
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), window);
    cancelButton->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancelButton, &QPushButton::clicked, this, &PowerPointExportPresenter::cancel);
    row->addWidget(cancelButton);
    layout->addLayout(row);
    window->adjustSize();
    presentWindow(*window);
    window_ = window;
}

// Runs on the presenter's thread, queued there by the worker. A report can arrive after finish,
// when running_ is false, or even during the next export, when only the generation tells it apart.
// Rejecting a total of zero also protects the division.
void PowerPointExportPresenter::report(std::int64_t generation, std::int64_t written, std::int64_t total)
{
    // A report from an export that has ended is dropped.
    if (!running_ || generation != generation_ || total <= 0)
        return;
    const QString text = progressText(written, total);
    const double fraction = double(written) / double(total);
    if (window_) {
        if (auto *label = window_->findChild<QLabel *>(QStringLiteral("progressText")))
            label->setText(text);
        if (auto *bar = window_->findChild<QProgressBar *>(QStringLiteral("progress"))) {
            bar->setRange(0, 1000);
            // The bar counts in thousandths: 3 of 12 slides is 0.25 and sets it to 250.
            bar->setValue(int(fraction * 1000));
        }
    }
    if (status_) {
        status_->setWorkProgressText(text);
        status_->setProgressFraction(fraction);
    }
}

// Takes the status model as an argument because it may have been destroyed during the export; the
// caller passes null in that case. The progress text and fraction are cleared along with the
// working state, so the window does not keep showing the last slide.
void PowerPointExportPresenter::finish(WindowStatusModel *status)
{
    if (window_)
        window_->close();
    window_ = nullptr;
    running_ = false;
    cancelled_.reset();
    status_ = nullptr;
    if (status) {
        status->setWorkProgressText(std::nullopt);
        status->setProgressFraction(std::nullopt);
        status->setIsWorking(false);
    }
}

// The caller must have made sure that no export is running: the flag, the generation and the
// status model are replaced without a look at the old ones.
void PowerPointExportPresenter::start(PowerPointExportService::Request request, const QString &displayName,
                                      WindowStatusModel &status)
{
    running_ = true;
    const std::int64_t generation = ++generation_;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    status_ = &status;
    // Counted before the request is moved into the worker.
    const auto total = std::int64_t(request.inputs.size());
    status.setWorkActivityName(QStringLiteral("PowerPoint export"));
    status.setIsWorking(true);
    status.setWorkProgressText(progressText(0, total));
    status.setProgressFraction(0.0);
    showProgressWindow(displayName);

    // The worker shares ownership of the flag, since finish drops the presenter's own reference.
    const std::shared_ptr<std::atomic<bool>> cancelled = cancelled_;
    QPointer<PowerPointExportPresenter> self(this);
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture, so that an export which ends at once cannot finish unnoticed.
    // The status model is held weakly because its window may close in the meantime.
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, statusModel = QPointer(&status)] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        // Comes before the alerts: it closes the progress window, which could otherwise be the
        // active window and become the alert's parent, although it deletes itself on closing.
        finish(statusModel);
        if (outcome.result) {
            const QString text = successStatus(*outcome.result);
            const QStringList details = successDetails(*outcome.result);
            if (statusModel)
                statusModel->setStatusText(text);
            AlertContent content;
            content.style = AlertStyle::informational;
            content.messageText = QStringLiteral("PowerPoint export finished");
            content.informativeText = details.isEmpty() ? text : text + u'\n' + details.join(u'\n');
            content.buttonTitles = {QStringLiteral("Show in File Manager"), QStringLiteral("OK")};
            // Copied for the button's callback, so that it does not depend on the outcome, a local
            // of this handler.
            const QString path = outcome.result->path;
            Alert::show(content, QApplication::activeWindow(), [path](int response) {
                if (response == alertFirstButtonReturn)
                    Workspace::revealFiles({QUrl::fromLocalFile(path)});
            });
        } else if (outcome.cancelled) {
            if (statusModel)
                statusModel->setStatusText(QStringLiteral("PowerPoint export cancelled; no file was written"));
        } else {
            if (statusModel)
                statusModel->setStatusText(QStringLiteral("Could not export PowerPoint: ") + outcome.failure);
            AlertContent content;
            content.style = AlertStyle::warning;
            content.messageText = QStringLiteral("Could not export PowerPoint");
            content.informativeText = outcome.failure;
            Alert::show(content, QApplication::activeWindow(), [](int) {});
        }
        Q_EMIT finished();
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [request = std::move(request), cancelled,
                                                                          self, generation] {
        Outcome outcome;
        // Called on the worker's thread. The queued call moves the update to the thread that owns
        // the widgets, and the worker does not wait for it.
        const auto progress = [self, generation](std::int64_t written, std::int64_t total) {
            QMetaObject::invokeMethod(
                self, [self, generation, written, total] {
                    if (self)
                        self->report(generation, written, total);
                },
                Qt::QueuedConnection);
        };
        // Failures become part of the outcome instead of leaving through the future, where
        // result() would throw them again inside the finished handler. Handlers are tried in
        // order, so cancellation comes first and std::exception, the widest, comes last.
        try {
            outcome.result = PowerPointExportService::exportDeck(request, progress, [cancelled] { return cancelled->load(); });
        } catch (const CancellationError &) {
            outcome.cancelled = true;
        } catch (const ExportFailure &failure) {
            outcome.failure = failure.message();
        } catch (const std::exception &failure) {
            outcome.failure = QString::fromUtf8(failure.what());
        }
        return outcome;
    }));
}

namespace PowerPointExportCommand {

// Missing entries are mentioned only when there are some. With 12 slides and 1 missing entry the
// text reads "… as a PowerPoint deck: 12 slides. 1 entry missing from the catalog will be
// skipped."
QString panelMessage(const QString &displayName, std::int64_t slideCount, std::int64_t missingCount)
{
    QString message = QStringLiteral("Export ") + displayName + QStringLiteral(" as a PowerPoint deck: ") +
                      plural(slideCount, QStringLiteral("slide"), QStringLiteral("slides")) + u'.';
    if (missingCount > 0)
        message += u' ' + QString::number(missingCount) + (missingCount == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries")) +
                   QStringLiteral(" missing from the catalog will be skipped.");
    return message;
}

std::optional<PowerPointExportPanelAnswer> runSavePanel(const PowerPointExportPanelRequest &request)
{
    auto *options = new PowerPointExportOptionsView(request.isMatrix, request.matrixOrder);
    SavePanelContent content;
    content.title = QStringLiteral("Export as PowerPoint");
    content.prompt = QStringLiteral("Export");
    content.message = request.message;
    content.nameFilter = QStringLiteral("PowerPoint decks (*.pptx)");
    content.defaultSuffix = QStringLiteral("pptx");
    content.proposedName = request.suggestedFileName;
    content.directory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    content.accessory = options;
    std::unique_ptr<QFileDialog> panel(makeSavePanel(content, QApplication::activeWindow()));
    // exec runs an event loop of its own, so the rest of the application keeps working while the
    // panel is open. An accepted panel without a usable path counts as cancelled.
    if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty() || panel->selectedFiles().front().isEmpty())
        return std::nullopt;
    // The options are read while the panel still exists; it is destroyed when the function
    // returns.
    return PowerPointExportPanelAnswer{panel->selectedFiles().front(), options->exportOptions(), options->matrixOrder()};
}

// Checks everything that can fail before it shows the panel, and tells the status line why it
// stopped. The panel is passed in as a function; a null session is treated like a presentation
// that is gone.
void run(const Uuid &presentationID, const CatalogDocumentSession *session, WindowStatusModel &status,
         const PowerPointExportPanel &panel)
{
    const SavedSlideshow *presentation = nullptr;
    if (session)
        for (const SavedSlideshow &candidate : session->savedSlideshows())
            if (candidate.id == presentationID)
                presentation = &candidate;
    if (!presentation) {
        status.setStatusText(QStringLiteral("That presentation no longer exists"));
        return;
    }
    PowerPointExportPresenter &presenter = PowerPointExportPresenter::shared();
    if (presenter.isRunning()) {
        status.setStatusText(QStringLiteral("A PowerPoint export is already running"));
        return;
    }
    // Copied: the session may change while the panel is up.
    const SavedSlideshow copy = *presentation;
    const QString displayName = copy.qualifiedTitle();
    // Only the counts are used here, for the empty check and the panel's message, so the order
    // passed does not matter yet.
    const PresentationSlideSources counted =
        presentationSlideSources(copy, session->items(), MatrixExportOrder::columnMajor);
    if (counted.sources.empty()) {
        status.setStatusText(displayName + QStringLiteral(" has no slides to export"));
        return;
    }
    PowerPointExportPanelRequest request;
    request.displayName = displayName;
    request.suggestedFileName = PowerPointExportService::suggestedFileName(displayName);
    request.message = panelMessage(displayName, std::int64_t(counted.sources.size()), counted.missingCount);
    request.isMatrix = copy.layout == SavedSlideshowLayout::matrix;
    request.matrixOrder = currentMatrixExportOrder();
    const std::optional<PowerPointExportPanelAnswer> answer = panel(request);
    // A cancelled panel ends the command quietly: the status text and the remembered matrix order
    // stay as they were.
    if (!answer || answer->path.isEmpty())
        return;
    // For other presentations the answer is just the view's fallback and would overwrite the order
    // the user last chose for a matrix.
    if (request.isMatrix)
    {
        const std::string_view text = storedText(answer->matrixOrder);
        UserDefaults::shared().setString(matrixOrderKey, QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    // Asked again because another export may have been started while the panel was open, and start
    // would take over its state.
    if (presenter.isRunning())
        return;
    PowerPointExportService::Request export_;
    // The slides are gathered a second time because their order is known only from the panel's
    // answer. The saved presentation is the copy made before the panel, while the items are the
    // session's current ones.
    for (const PresentationBrowserItem &source :
         presentationSlideSources(copy, session->items(), answer->matrixOrder).sources)
        export_.inputs.push_back(PowerPointSlideInput::make(source.slideshowItem, source.item));
    export_.title = displayName;
    export_.options = answer->options;
    export_.destination = answer->path;
    presenter.start(std::move(export_), displayName, status);
}

} // namespace PowerPointExportCommand

} // namespace pondlark
