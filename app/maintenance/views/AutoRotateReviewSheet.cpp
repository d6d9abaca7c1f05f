// The window's pictures are read and turned on the pool, each row's pair apart, and applied only
// while the sheet is still there.
#include "maintenance/views/AutoRotateReviewSheet.h"

#include "platform/MainThread.h"
#include "platform/UtilityPriority.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pondlark {
namespace {

// The square a picture is shown in. It has room for a picture and its quarter turn alike, so a row
// keeps its size whichever way the picture lies.
constexpr int pictureFrame = 84;
// The size asked of the loader, larger than the frame so that a picture is scaled down to fit: 160
// by 120 becomes 84 by 63, and its quarter turn 63 by 84.
constexpr int picturePixels = 160;
// Between the list's frame and its rows, on either side.
constexpr int listInset = 8;

// Labels and the column measurements in proposalList both take their font from here; a label given
// another font would no longer match its measured width.
QFont labelFont(qreal scale = 1.0, bool bold = false)
{
    QFont font = QApplication::font("QLabel");
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

// The label has no parent yet; the layout it is added to gives it one. Wrapping is on from the
// start, so the single-line columns have to turn it off.
QLabel *textLabel(const QString &text, qreal scale = 1.0, bool bold = false, bool secondary = false)
{
    auto *label = new QLabel(text);
    label->setFont(labelFont(scale, bold));
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The fixed size keeps the row from moving when the picture takes the placeholder's place.
QLabel *placeholderPicture()
{
    auto *label = new QLabel;
    label->setFixedSize(pictureFrame, pictureFrame);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("🖼"));
    label->setStyleSheet(QStringLiteral("background: rgba(128,128,128,38); border-radius: 4px;"));
    return label;
}

void showPicture(QLabel *label, const std::optional<QImage> &image)
{
    // A picture that could not be made leaves the placeholder standing.
    if (!label || !image || image->isNull())
        return;
    label->setStyleSheet(QString());
    label->setText(QString());
    label->setPixmap(QPixmap::fromImage(*image).scaled(pictureFrame, pictureFrame, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
}

} // namespace

// Static and without any widget, so the pool job in loadPictures can call it off the main thread.
std::optional<QImage> AutoRotateReviewSheet::proposedPicture(const QImage &current, int rotationDelta)
{
    return renderRotatedCandidate(current, rotationDelta);
}

AutoRotateReviewSheet::AutoRotateReviewSheet(std::shared_ptr<AutoRotateReviewSheetModel> model, QWidget *parent)
    : QWidget(parent), model_(std::move(model))
{
    setMinimumSize(720, 440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(6);
    header->addWidget(textLabel(QStringLiteral("Auto-Rotate"), 1.4, true));
    summary_ = textLabel(QString(), 1.0, false, true);
    summary_->setObjectName(QStringLiteral("auto-rotate-review-summary"));
    summary_->setAccessibleName(QStringLiteral("auto-rotate-review-summary"));
    header->addWidget(summary_);
    header->addWidget(textLabel(QStringLiteral("Rotations change how images are displayed in the catalog; the original "
                                               "files are not modified. Nothing is applied until you click the "
                                               "button below."),
                                0.85, false, true));
    for (const QString &line : model_->unavailableJudges) {
        QLabel *missing = textLabel(line, 0.85, false, true);
        missing->setObjectName(QStringLiteral("auto-rotate-review-unavailable"));
        header->addWidget(missing);
    }
    column->addLayout(header);
    column->addWidget(divider());

    const AutoRotateScanResult &scan = model_->review().scan;
    // Without proposals list_ and applyButton_ stay null and rows_ stays empty, which is why the
    // methods below test the two pointers before using them.
    if (!scan.proposals.empty())
        column->addLayout(proposalList(scan.proposals), 1);
    else
        column->addLayout(emptyState(), 1);
    column->addWidget(divider());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    auto *selectAll = new QPushButton(QStringLiteral("Select All"));
    auto *selectNone = new QPushButton(QStringLiteral("Select None"));
    // Push buttons in a dialog are auto-default, and one holding the focus would take Return away
    // from Apply.
    selectAll->setAutoDefault(false);
    selectNone->setAutoDefault(false);
    // The buttons change only the model. The check boxes are set from the model's selection in
    // refresh, when reviewChanged arrives.
    connect(selectAll, &QPushButton::clicked, this, [this] { model_->selectAll(); });
    connect(selectNone, &QPushButton::clicked, this, [this] { model_->selectNone(); });
    footer->addWidget(selectAll);
    footer->addWidget(selectNone);
    footer->addStretch();
    cancelButton_ = new QPushButton(scan.proposals.empty() ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    footer->addWidget(cancelButton_);
    if (!scan.proposals.empty()) {
        applyButton_ = new QPushButton;
        applyButton_->setObjectName(QStringLiteral("auto-rotate-apply"));
        applyButton_->setAccessibleName(QStringLiteral("auto-rotate-apply"));
        applyButton_->setDefault(true);
        connect(applyButton_, &QPushButton::clicked, this, [this] { model_->apply(); });
        footer->addWidget(applyButton_);
    }
    column->addLayout(footer);

    // Connected once every widget refresh writes to exists. The call by hand then fills in the
    // summary, the check boxes and Apply's title, which were built blank.
    connect(model_.get(), &AutoRotateReviewSheetModel::reviewChanged, this, &AutoRotateReviewSheet::refresh);
    refresh();
    // Scrolling brings further rows into view; the rows seen first are loaded from showEvent.
    if (list_)
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadShownRows(); });
}

// Runs each time the sheet is shown, not just the first; rows already asked for are passed over by
// their loading flag. The timer is bound to the sheet, so it does nothing if the sheet is gone by
// then.
void AutoRotateReviewSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out, which the next turn of the event loop has done.
    QTimer::singleShot(0, this, [this] { loadShownRows(); });
}

// Asks for pictures only for rows that are at least partly in view, so a long list does not read
// every file at once.
void AutoRotateReviewSheet::loadShownRows()
{
    if (!list_)
        return;
    const QRect shown = list_->viewport()->rect();
    for (auto &[itemID, row] : rows_) {
        if (row.loading)
            continue;
        // The row's rectangle in the viewport's coordinates. A row 92 high at y = -50 still
        // reaches to 41 and is loaded; at y = -92 it ends just above the edge and is not.
        const QRect place(row.line->mapTo(list_->viewport(), QPoint(0, 0)), row.line->size());
        if (!place.intersects(shown))
            continue;
        // Never set back, so each row is asked for once, even if its pictures turn out to be
        // missing.
        row.loading = true;
        loadPictures(row.proposal);
    }
}

// Fills columns_ before the first addRow, because the rows take their fixed widths from it. The
// headings follow the same order of columns as addRow, and a change to one has to be made in the
// other.
QLayout *AutoRotateReviewSheet::proposalList(const std::vector<AutoRotateProposal> &proposals)
{
    // Each column as wide as the widest text it shows, heading included, and never narrower than
    // its own minimum, so that no name wraps or hides.
    const QFontMetricsF rowMetrics(labelFont());
    const QFontMetricsF headingMetrics(labelFont(0.85));
    // Headings are measured in their own smaller font. With a minimum of 80 and a widest text of
    // 95.2 the column is 96 + 2 = 98 wide; with a widest text of 70 it stays at 80.
    const auto widest = [&](int minimum, const QString &heading, const auto &textOf) {
        double width = headingMetrics.horizontalAdvance(heading);
        for (const AutoRotateProposal &proposal : proposals)
            width = std::max(width, rowMetrics.horizontalAdvance(textOf(proposal)));
        return std::max(minimum, int(std::ceil(width)) + 2);
    };
    // A throwaway check box gives the width the current style needs.
    columns_.checkBox = QCheckBox().sizeHint().width();
    columns_.arrow = int(std::ceil(rowMetrics.horizontalAdvance(QStringLiteral("→")))) + 2;
    columns_.rotation =
        widest(130, QStringLiteral("Rotation"), [](const auto &each) { return each.actionText(); });
    columns_.confidence =
        widest(80, QStringLiteral("Confidence"), [](const auto &each) { return each.confidenceText(); });
    columns_.detector =
        widest(80, QStringLiteral("Detected by"), [](const auto &each) { return each.judgeText(); });

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    auto *headings = new QHBoxLayout;
    // The same spacing as in addRow, or the headings would drift away from their columns.
    headings->setSpacing(12);
    // A width of 0 marks the column that takes the room left over, as the title does in a row.
    const auto heading = [&](const QString &text, int width, Qt::Alignment alignment) {
        QLabel *label = textLabel(text, 0.85, false, true);
        label->setWordWrap(false);
        label->setAlignment(alignment);
        if (width > 0)
            label->setFixedWidth(width);
        headings->addWidget(label, width > 0 ? 0 : 1);
    };
    // Blank widgets, not spacings, over the columns without a heading: the layout puts its spacing
    // beside widgets only.
    const auto blank = [&](int width) {
        auto *gap = new QWidget;
        gap->setFixedWidth(width);
        headings->addWidget(gap);
    };
    blank(columns_.checkBox);
    heading(QStringLiteral("Current"), pictureFrame, Qt::AlignCenter);
    blank(columns_.arrow);
    heading(QStringLiteral("Proposed"), pictureFrame, Qt::AlignCenter);
    heading(QStringLiteral("Image"), 0, Qt::AlignLeft);
    heading(QStringLiteral("Rotation"), columns_.rotation, Qt::AlignLeft);
    heading(QStringLiteral("Confidence"), columns_.confidence, Qt::AlignRight);
    heading(QStringLiteral("Detected by"), columns_.detector, Qt::AlignRight);
    body->addLayout(headings);

    auto *scroll = new QScrollArea;
    list_ = scroll;
    // The list follows the viewport's width, so the title column takes up the slack and no
    // sideways scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listWidget = new QWidget;
    auto *list = new QVBoxLayout(listWidget);
    list->setContentsMargins(listInset, 0, listInset, 0);
    list->setSpacing(0);
    for (const AutoRotateProposal &proposal : proposals)
        addRow(list, proposal);
    // Takes the spare height, so that a few rows stay together at the top.
    list->addStretch();
    scroll->setWidget(listWidget);
    body->addWidget(scroll, 1);
    // The headings stand over the rows' columns: inset by the list's frame and margin, and on the
    // right by its scroll bar too while it shows.
    const auto alignHeadings = [scroll, headings] {
        // With a frame of 1 the inset is 1 + 8 = 9 on the left; a scroll bar 14 wide makes it 23
        // on the right. The bar counts as showing when it has a range to scroll.
        const int inset = scroll->frameWidth() + listInset;
        const QScrollBar *bar = scroll->verticalScrollBar();
        headings->setContentsMargins(
            inset, 0, inset + (bar->maximum() > bar->minimum() ? bar->sizeHint().width() : 0), 0);
    };
    // The range changes when the content or the window's height does, which is when the bar comes
    // or goes. The call by hand sets the margins for the time before the first change.
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, alignHeadings);
    alignHeadings();
    return body;
}

QLayout *AutoRotateReviewSheet::emptyState()
{
    // The texts stand in one centred column at most 520 wide; the layout, not an alignment of the
    // labels, centres it, so that each wrapped text is given the height of all its lines.
    auto *texts = new QWidget;
    texts->setMaximumWidth(520);
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(8);
    // Hands the label back so that the caller can still name it.
    const auto centred = [textColumn](QLabel *label) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        textColumn->addWidget(label);
        return label;
    };
    centred(textLabel(QStringLiteral("✓"), 2.5, false, true));
    centred(textLabel(QStringLiteral("No rotations proposed."), 1.1, true));
    if (const std::optional<QString> explanation = model_->review().explanationText())
        centred(textLabel(*explanation, 1.0, false, true))
            ->setObjectName(QStringLiteral("auto-rotate-review-empty-explanation"));
    centred(textLabel(QStringLiteral(
                          "Auto-Rotate proposes a change only when it is sure: an EXIF orientation tag, an "
                          "upright face, or readable text. Rotate the rest with Image ▸ Rotate Left / "
                          "Rotate Right."),
                      0.85, false, true))
        ->setObjectName(QStringLiteral("auto-rotate-review-empty-hint"));

    // The texts' stretch of 100 gives them nearly all the width until their maximum stops them. In
    // a sheet 720 wide the margins leave 672, the texts take 520, and each side gets 76.
    auto *across = new QHBoxLayout;
    across->addStretch(1);
    across->addWidget(texts, 100);
    across->addStretch(1);
    auto *empty = new QVBoxLayout;
    empty->setContentsMargins(24, 24, 24, 24);
    empty->addStretch(1);
    empty->addLayout(across);
    empty->addStretch(1);
    return empty;
}

void AutoRotateReviewSheet::addRow(QVBoxLayout *list, const AutoRotateProposal &proposal)
{
    Row row;
    row.proposal = proposal;
    row.line = new QWidget;
    auto *line = new QHBoxLayout(row.line);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    row.checkBox = new QCheckBox;
    row.checkBox->setFixedWidth(columns_.checkBox);
    // The connection outlives this call, so it keeps a copy of the id and not the reference to the
    // proposal.
    const Uuid itemID = proposal.itemID;
    connect(row.checkBox, &QCheckBox::toggled, this, [this, itemID](bool checked) {
        // A box that already agrees with the model has nothing to report, so the model hears only
        // of real changes.
        if (model_->review().selectedIDs.contains(itemID) != checked)
            model_->setSelected(itemID, checked);
    });
    line->addWidget(row.checkBox);
    row.current = placeholderPicture();
    row.proposed = placeholderPicture();
    line->addWidget(row.current);
    QLabel *arrow = textLabel(QStringLiteral("→"), 1.0, false, true);
    arrow->setWordWrap(false);
    arrow->setFixedWidth(columns_.arrow);
    arrow->setAlignment(Qt::AlignCenter);
    line->addWidget(arrow);
    line->addWidget(row.proposed);
    QLabel *title = textLabel(proposal.title);
    // Room for two lines: a line spacing of 17 gives 36, well under the picture's 84, so a long
    // title cannot make the row taller.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(title, 1);
    // Wrapping is turned off because the widths were measured for text on one line.
    const auto column = [line](QLabel *label, int width, Qt::Alignment alignment) {
        label->setWordWrap(false);
        label->setAlignment(alignment | Qt::AlignVCenter);
        label->setFixedWidth(width);
        line->addWidget(label);
        return label;
    };
    column(textLabel(proposal.actionText()), columns_.rotation, Qt::AlignLeft);
    QLabel *confidence = column(textLabel(proposal.confidenceText()), columns_.confidence, Qt::AlignRight);
    QFont digits = confidence->font();
    digits.setStyleHint(QFont::Monospace);
    confidence->setFont(digits);
    column(textLabel(proposal.judgeText(), 1.0, false, true), columns_.detector, Qt::AlignRight)
        ->setObjectName(QStringLiteral("auto-rotate-review-detector"));
    list->addWidget(row.line);
    // Stored last, once the pointers are set. The widgets belong to their Qt parents and the map
    // only points at them. The id is the key, so each proposal needs its own.
    rows_[itemID] = row;
}

void AutoRotateReviewSheet::loadPictures(const AutoRotateProposal &proposal)
{
    // Without a source both placeholders stay, and pictureLoaded is not sent for this row.
    const auto found = model_->sources().find(proposal.itemID);
    if (found == model_->sources().end())
        return;
    // Becomes null when the sheet is destroyed. The job carries it together with copies of the
    // source, id and turn, and itself touches no member of the sheet.
    QPointer<AutoRotateReviewSheet> weak(this);
    startOnPool(*QThreadPool::globalInstance(), [weak, source = found->second, itemID = proposal.itemID,
                                                 delta = proposal.rotationDelta] {
        // The file is read once and the proposed picture is made from the current one, so a failed
        // read leaves both empty. The job works on QImage; the change to QPixmap waits for
        // showPicture on the main thread.
        const std::optional<QImage> current = AutoRotateImageLoader::previewImage(source, picturePixels);
        std::optional<QImage> proposed;
        if (current)
            proposed = proposedPicture(*current, delta);
        postToMainThread(weak, [itemID, current, proposed](AutoRotateReviewSheet &sheet) {
            // The row is looked up again by its id, so the job need not hold pointers to labels.
            const auto row = sheet.rows_.find(itemID);
            if (row != sheet.rows_.end()) {
                showPicture(row->second.current, current);
                showPicture(row->second.proposed, proposed);
            }
            // Sent after the labels are set, so a listener already finds the pictures in place.
            Q_EMIT sheet.pictureLoaded(itemID);
        });
    });
}

// Brings the widgets in line with the model, which alone holds the selection. Run at the end of
// the constructor and on each reviewChanged.
void AutoRotateReviewSheet::refresh()
{
    const AutoRotateReview &review = model_->review();
    summary_->setText(review.summaryText());
    for (auto &[itemID, row] : rows_) {
        // Without the blocker setChecked would send toggled, and the handler from addRow would run
        // in the middle of this loop.
        const QSignalBlocker blocker(row.checkBox);
        row.checkBox->setChecked(review.selectedIDs.contains(itemID));
    }
    if (applyButton_) {
        applyButton_->setText(review.applyButtonTitle());
        // Apply needs at least one selected proposal and a model that has not finished.
        applyButton_->setEnabled(!model_->finished && !review.selectedProposals().empty());
    }
}

// Null for an id without a row, as are the two picture lookups below; an empty review has no rows
// at all.
QCheckBox *AutoRotateReviewSheet::checkBoxOf(const Uuid &itemID) const
{
    const auto found = rows_.find(itemID);
    return found == rows_.end() ? nullptr : found->second.checkBox;
}

QLabel *AutoRotateReviewSheet::currentPictureOf(const Uuid &itemID) const
{
    const auto found = rows_.find(itemID);
    return found == rows_.end() ? nullptr : found->second.current;
}

QLabel *AutoRotateReviewSheet::proposedPictureOf(const Uuid &itemID) const
{
    const auto found = rows_.find(itemID);
    return found == rows_.end() ? nullptr : found->second.proposed;
}

void AutoRotateReviewPresenter::show()
{
    if (!mayShow())
        return;
    auto *window = new QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setSizeGripEnabled(true);
    // The window is the sheet's parent and destroys it with itself; sheet_ does not own it.
    sheet_ = new AutoRotateReviewSheet(model_, window);
    // Escape, the close button and the model's close all end in finished; Return presses Apply.
    connect(window, &QDialog::finished, this, &AutoRotateReviewPresenter::windowDidClose);
    present(*window, sheet_, QStringLiteral("auto-rotate-review"), QStringLiteral("Auto-Rotate"), {820, 560});
}

void AutoRotateReviewPresenter::windowDidClose()
{
    // A window closed before the model has finished counts as Cancel; a finished model is not
    // cancelled again, so its opener gets no second answer.
    if (model_ && !model_->finished)
        model_->cancel();
    retire();
}

} // namespace pondlark
