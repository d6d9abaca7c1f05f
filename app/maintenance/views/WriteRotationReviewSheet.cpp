/*
 * Shows a rotation write from review to report in one window, with the model holding the state.
 * Clicks are passed to the model, and its changed signal leads to refresh, which picks the page,
 * buttons and texts for the current phase: reviewing, writing or finished. While the model is
 * confirming, refresh also opens a message box whose answer goes back to the model. The window
 * turns down closing during a write. The presenter makes window and sheet together, and once the
 * window has finished it cancels the model and retires.
 */
#include "maintenance/views/WriteRotationReviewSheet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pondlark {
namespace {

using Model = WriteRotationReviewSheetModel;

// The values are the page indexes in body_. The constructor inserts the pages in this same order,
// because an index past the end would only append; a new page needs its place in both.
enum BodyPage { listPage, nothingPage, writingPage, finishedPage };

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Puts the planned backup place into words for the confirmation; the folders themselves are listed
// below it by the model's own text.
QString backupSentence(WriteRotationBackupLocation location)
{
    switch (location) {
    case WriteRotationBackupLocation::besideOriginals:
        return QStringLiteral("Backups go in a “Pondlark Backups” folder beside each original.");
    case WriteRotationBackupLocation::applicationSupport:
        return QStringLiteral("The originals’ folder is not writable, so backups go in Pondlark’s Application Support "
                              "folder.");
    case WriteRotationBackupLocation::mixed:
        return QStringLiteral("Backups go beside each original where its folder is writable, otherwise in Pondlark’s "
                              "Application Support folder.");
    }
    return {};
}

// Refuses to close while files are being written.
class WriteRotationWindow : public QDialog {
public:
    // Made without a parent, so it is a window of its own and not a sheet over another. It holds
    // its own share of the model, which lasts after the presenter has let go of its share.
    explicit WriteRotationWindow(std::shared_ptr<Model> model)
        : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), model_(std::move(model))
    {
    }
    // Escape arrives here. Ignoring it during a write also keeps finished from being emitted, so
    // the presenter does not retire in the middle of one.
    void reject() override
    {
        if (!isWriting())
            QDialog::reject();
    }

protected:
    // The title bar's button and close() arrive here; an ignored event leaves the window open.
    void closeEvent(QCloseEvent *event) override
    {
        if (isWriting())
            event->ignore();
        else
            QDialog::closeEvent(event);
    }

private:
    // Asks the model each time instead of keeping a flag, so closing works again as soon as the
    // phase moves on.
    bool isWriting() const { return model_ && std::holds_alternative<Model::Writing>(model_->phase()); }
    std::shared_ptr<Model> model_;
};

} // namespace

// Lays out the parts for all phases at once: header, four stacked pages and footer. The rows come
// from the plan as it is now and are not rebuilt later; refresh changes only their check boxes.
// The model must not be null, since its texts are read while building.
WriteRotationReviewSheet::WriteRotationReviewSheet(std::shared_ptr<WriteRotationReviewSheetModel> model, QWidget *parent)
    : QWidget(parent), model_(std::move(model))
{
    setMinimumSize(760, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Write Rotation to Originals"), header);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scaled from the label's own font, so a 10 point font gives a 14 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    headerLayout->addWidget(title);
    QLabel *summary = secondaryLabel(model_->countsText(), header);
    summary->setObjectName(QStringLiteral("write-rotation-review-summary"));
    headerLayout->addWidget(summary);
    headerLayout->addWidget(secondaryLabel(
        QStringLiteral("This writes the catalog's rotation into the original files' orientation tag (metadata only; "
                       "the image data is not re-encoded). It changes files on disk and asks for confirmation before "
                       "writing. RAW files are skipped; no sidecars are written."),
        header));
    layout->addWidget(header);
    layout->addWidget(divider(this));

    body_ = new QStackedWidget(this);
    auto *scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    auto *listLayout = new QVBoxLayout(list);
    // Heading and rows appear together or not at all, so a plan with only skipped items has no
    // empty table on top.
    if (!model_->candidateRows().empty()) {
        listLayout->addWidget(secondaryLabel(QStringLiteral("File · File orientation → new · Catalog · Method"), list));
        for (const Model::CandidateRow &row : model_->candidateRows()) {
            auto *line = new QWidget(list);
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 2, 0, 2);
            lineLayout->setSpacing(12);
            auto *box = new QCheckBox(line);
            // Kept by id so that refresh and checkBoxOf can find the box of a candidate.
            checkBoxes_[row.id] = box;
            // The slot needs its own copy of the id, as row is only a reference for the length of
            // the loop.
            const Uuid id = row.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { model_->setSelected(id, on); });
            lineLayout->addWidget(box);
            auto *names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(new QLabel(row.filename, line));
            names->addWidget(secondaryLabel(row.path, line));
            lineLayout->addLayout(names, 1);
            lineLayout->addWidget(new QLabel(row.currentLabel + QStringLiteral(" → ") + row.newLabel, line));
            lineLayout->addWidget(new QLabel(row.catalogChange, line));
            lineLayout->addWidget(new QLabel(row.methodLabel, line));
            listLayout->addWidget(line);
        }
    }
    if (!model_->skippedRows().empty()) {
        listLayout->addWidget(secondaryLabel(QStringLiteral("Skipped (not written)"), list));
        for (const Model::SkippedRow &row : model_->skippedRows()) {
            auto *line = new QWidget(list);
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 2, 0, 2);
            lineLayout->setSpacing(12);
            // Never entered in checkBoxes_, so refresh, which enables the boxes it knows while
            // reviewing, cannot make a skipped item selectable.
            auto *box = new QCheckBox(line);
            box->setEnabled(false);
            lineLayout->addWidget(box);
            auto *names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(new QLabel(row.filename, line));
            if (!row.path.isEmpty())
                names->addWidget(secondaryLabel(row.path, line));
            lineLayout->addLayout(names, 1);
            QLabel *reason = secondaryLabel(row.reasonText, line);
            reason->setMaximumWidth(470);
            lineLayout->addWidget(reason);
            listLayout->addWidget(line);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    body_->insertWidget(listPage, scroll);

    auto *nothing = new QLabel(QStringLiteral("Nothing to write."), body_);
    nothing->setAlignment(Qt::AlignCenter);
    body_->insertWidget(nothingPage, nothing);

    auto *writing = new QWidget(body_);
    auto *writingLayout = new QVBoxLayout(writing);
    writingLayout->setContentsMargins(16, 16, 16, 16);
    writingLayout->setSpacing(12);
    progressLabel_ = new QLabel(writing);
    progressBar_ = new QProgressBar(writing);
    // Counts in thousandths of the job, so the range stays the same whatever the number of files;
    // refresh does the scaling.
    progressBar_->setRange(0, 1000);
    progressNote_ = secondaryLabel(QString(), writing);
    writingLayout->addWidget(progressLabel_);
    writingLayout->addWidget(progressBar_);
    writingLayout->addWidget(progressNote_);
    writingLayout->addStretch(1);
    body_->insertWidget(writingPage, writing);

    report_ = new QTextEdit(body_);
    report_->setReadOnly(true);
    body_->insertWidget(finishedPage, report_);
    layout->addWidget(body_, 1);
    layout->addWidget(divider(this));

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    footerSelection_ = new QWidget(footer);
    auto *selectionLayout = new QHBoxLayout(footerSelection_);
    selectionLayout->setContentsMargins(0, 0, 0, 0);
    auto *selectAll = new QPushButton(QStringLiteral("Select All"), footerSelection_);
    auto *selectNone = new QPushButton(QStringLiteral("Select None"), footerSelection_);
    selectionLayout->addWidget(selectAll);
    selectionLayout->addWidget(selectNone);
    // Both buttons change the selection in the model and leave the check boxes to refresh.
    connect(selectAll, &QPushButton::clicked, this, [this] { model_->setAllSelected(true); });
    connect(selectNone, &QPushButton::clicked, this, [this] { model_->setAllSelected(false); });
    footerLayout->addWidget(footerSelection_);
    footerLayout->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), footer);
    writeButton_ = new QPushButton(footer);
    writeButton_->setObjectName(QStringLiteral("write-rotation-write"));
    writeButton_->setDefault(true);
    stopButton_ = new QPushButton(QStringLiteral("Stop"), footer);
    closeButton_ = new QPushButton(QStringLiteral("Close"), footer);
    // All four share one row, and refresh shows those that fit the phase: Cancel and the write
    // button, then Stop, then Close.
    for (QPushButton *button : {cancelButton_, writeButton_, stopButton_, closeButton_})
        footerLayout->addWidget(button);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { model_->requestWrite(); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { model_->stop(); });
    // The function is looked up at the click. The presenter sets it only after this sheet is
    // built, so a copy taken here would miss the one that closes the window.
    connect(closeButton_, &QPushButton::clicked, this, [this] { model_->close(); });
    layout->addWidget(footer);

    // Connected before the first refresh, which then brings the widgets to whatever phase the
    // model is already in.
    connect(model_.get(), &WriteRotationReviewSheetModel::changed, this, &WriteRotationReviewSheet::refresh);
    refresh();
}

// Gives null for an id without a candidate row, which includes the skipped items.
QCheckBox *WriteRotationReviewSheet::checkBoxOf(const Uuid &itemID) const
{
    const auto found = checkBoxes_.find(itemID);
    return found == checkBoxes_.end() ? nullptr : found->second;
}

// Asks for the final consent without blocking: it opens the box and returns, and the finished slot
// passes exactly one answer, confirm or cancelConfirmation, to the model.
void WriteRotationReviewSheet::showConfirmation()
{
    // refresh comes here on every change while the model is confirming; without this test each
    // change would open another box.
    if (confirmation_)
        return;
    confirmation_ = new QMessageBox(QMessageBox::Warning, model_->confirmButtonTitle() + u'?', model_->warningText(),
                                    QMessageBox::NoButton, this);
    confirmation_->setInformativeText(backupSentence(model_->backupLocation()) + u'\n' + model_->backupFoldersText());
    QPushButton *confirm = confirmation_->addButton(model_->confirmButtonTitle(), QMessageBox::AcceptRole);
    confirmation_->addButton(model_->cancelButtonTitle, QMessageBox::RejectRole);
    confirmation_->setDefaultButton(confirm);
    // Turns null by itself if the box is destroyed first, so the slot can test it before use.
    QPointer<QMessageBox> sheet(confirmation_);
    connect(confirmation_, &QMessageBox::finished, this, [this, sheet, confirm] {
        // Only the confirm button counts as consent; Escape or closing the box leaves another
        // button, or none, and so cancels.
        const bool confirmed = sheet && sheet->clickedButton() == confirm;
        // Cleared before the model gets its answer, because that answer can bring a change back
        // into refresh, which must not take the finished box for an open one.
        confirmation_ = nullptr;
        if (sheet)
            sheet->deleteLater();
        if (confirmed)
            model_->confirm();
        else
            model_->cancelConfirmation();
    });
    confirmation_->setWindowModality(Qt::WindowModal);
    confirmation_->open();
}

// Sets everything that varies from the model's present state, keeping no memory of the phase
// before. It runs on every changed signal, so each step must bear repeating.
void WriteRotationReviewSheet::refresh()
{
    const Model::Phase &phase = model_->phase();
    const bool reviewing = std::holds_alternative<Model::Reviewing>(phase);
    const auto *writing = std::get_if<Model::Writing>(&phase);
    const auto *finished = std::get_if<Model::Finished>(&phase);
    for (const auto &[id, box] : checkBoxes_) {
        // Without the blocker, setChecked would emit toggled and send the model's own selection
        // back to it through setSelected.
        const QSignalBlocker blocker(box);
        box->setChecked(model_->selected().count(id) > 0);
        box->setEnabled(reviewing);
    }
    // The empty page needs both lists empty: a plan with no candidates but 2 skipped items still
    // shows the list, so their reasons can be read.
    if (reviewing)
        body_->setCurrentIndex(model_->plan().candidates.empty() && model_->plan().skipped.empty() ? nothingPage : listPage);
    else if (writing)
        body_->setCurrentIndex(writingPage);
    else
        body_->setCurrentIndex(finishedPage);
    if (writing) {
        progressLabel_->setText(QStringLiteral("Writing %1 of %2…").arg(writing->done).arg(writing->total));
        // With 3 of 8 files done the bar stands at 1000 * 3 / 8 = 375. A total of 0 gives 0
        // instead of a division by zero.
        progressBar_->setValue(writing->total < 1 ? 0 : 1000 * writing->done / writing->total);
        progressNote_->setText(model_->stopRequested()
                                   ? QStringLiteral("Stopping after the current file…")
                                   : QStringLiteral("Each file is backed up, written to a copy, verified, then swapped in."));
    }
    // Setting the text again would throw away the reader's selection and scroll position, so it is
    // done only when the report differs.
    if (finished && report_->toPlainText() != finished->report)
        report_->setPlainText(finished->report);
    footerSelection_->setVisible(reviewing);
    cancelButton_->setVisible(reviewing);
    writeButton_->setVisible(reviewing);
    writeButton_->setText(model_->writeButtonTitle());
    // Needs the reviewing phase, a write not yet handed off and at least one selected candidate.
    writeButton_->setEnabled(reviewing && !model_->handedOff() && !model_->selectedCandidates().empty());
    stopButton_->setVisible(writing != nullptr);
    // Stop works at the end of a file, so after one request it is disabled while the current file
    // is completed.
    stopButton_->setEnabled(!model_->stopRequested());
    closeButton_->setVisible(finished != nullptr);
    // Return moves to Close once the write has finished, when the write button is hidden.
    closeButton_->setDefault(finished != nullptr);
    // Comes last, so the sheet beneath already shows the current state when the box opens over it.
    if (model_->isConfirming())
        showConfirmation();
}

// Builds the window once. A second call, or one after retire has dropped the model, does nothing.
void WriteRotationReviewPresenter::show()
{
    if (!mayShow())
        return;
    auto *window = new WriteRotationWindow(model_);
    window->setSizeGripEnabled(true);
    // The window is the sheet's parent and deletes it; sheet_ is only a pointer to look through.
    sheet_ = new WriteRotationReviewSheet(model_, window);
    // Connected before present shows the window, so no way of closing it goes unnoticed.
    connect(window, &QDialog::finished, this, &WriteRotationReviewPresenter::windowDidClose);
    present(*window, sheet_, QStringLiteral("write-rotation-review"),
            QStringLiteral("Write Rotation to Originals"), {860, 560});
}

// Every completed closing ends here, whether by Cancel, Close, Escape or the title bar, since all
// of them make the dialog emit finished.
void WriteRotationReviewPresenter::windowDidClose()
{
    // The window is closing already: the cancel's close must not close it again.
    if (model_) {
        model_->close = [] {};
        model_->cancel();
    }
    // Stays last: it drops model_ and takes the presenter out of its table, so the model has to be
    // answered before it.
    retire();
}

} // namespace pondlark
