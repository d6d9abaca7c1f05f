// The window's pictures are read and turned on the pool, each row's pair apart, and applied only
// while the sheet is still there.
#include "maintenance/views/AutoRotateReviewSheet.h"

#include "platform/MainThread.h"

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

namespace pondlark {
namespace {

constexpr int pictureFrame = 84;
constexpr int picturePixels = 160;

QLabel *textLabel(const QString &text, qreal scale = 1.0, bool bold = false, bool secondary = false)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    if (scale != 1.0)
        font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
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
    if (!label || !image || image->isNull())
        return;
    label->setStyleSheet(QString());
    label->setText(QString());
    label->setPixmap(QPixmap::fromImage(*image).scaled(pictureFrame, pictureFrame, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
}

} // namespace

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
    if (!scan.proposals.empty()) {
        auto *body = new QVBoxLayout;
        body->setContentsMargins(16, 8, 16, 8);
        auto *columns = new QHBoxLayout;
        columns->setSpacing(12);
        const auto heading = [&](const QString &text, int width, Qt::Alignment alignment) {
            QLabel *label = textLabel(text, 0.85, false, true);
            label->setWordWrap(false);
            label->setAlignment(alignment);
            if (width > 0)
                label->setFixedWidth(width);
            columns->addWidget(label);
        };
        columns->addSpacing(24);
        heading(QStringLiteral("Current"), 96, Qt::AlignCenter);
        heading(QStringLiteral("Proposed"), 96, Qt::AlignCenter);
        heading(QStringLiteral("Image"), 0, Qt::AlignLeft);
        columns->addStretch();
        heading(QStringLiteral("Rotation"), 130, Qt::AlignLeft);
        heading(QStringLiteral("Confidence"), 80, Qt::AlignRight);
        heading(QStringLiteral("Detected by"), 80, Qt::AlignRight);
        body->addLayout(columns);
        auto *scroll = new QScrollArea;
        list_ = scroll;
        scroll->setWidgetResizable(true);
        auto *listWidget = new QWidget;
        auto *list = new QVBoxLayout(listWidget);
        list->setSpacing(0);
        for (const AutoRotateProposal &proposal : scan.proposals)
            addRow(list, proposal);
        list->addStretch();
        scroll->setWidget(listWidget);
        body->addWidget(scroll, 1);
        column->addLayout(body, 1);
    } else {
        auto *empty = new QVBoxLayout;
        empty->setContentsMargins(24, 24, 24, 24);
        empty->setSpacing(8);
        empty->addStretch();
        QLabel *mark = textLabel(QStringLiteral("✓"), 2.5, false, true);
        mark->setAlignment(Qt::AlignCenter);
        empty->addWidget(mark);
        QLabel *headline = textLabel(QStringLiteral("No rotations proposed."), 1.1, true);
        headline->setAlignment(Qt::AlignCenter);
        empty->addWidget(headline);
        if (const std::optional<QString> explanation = model_->review().explanationText()) {
            QLabel *text = textLabel(*explanation, 1.0, false, true);
            text->setObjectName(QStringLiteral("auto-rotate-review-empty-explanation"));
            text->setAlignment(Qt::AlignCenter);
            text->setMaximumWidth(520);
            empty->addWidget(text, 0, Qt::AlignHCenter);
        }
        QLabel *hint = textLabel(QStringLiteral("Auto-Rotate proposes a change only when it is sure: an EXIF "
                                                "orientation tag, an upright face, or readable text. Rotate the rest "
                                                "with Image ▸ Rotate Left / Rotate Right."),
                                 0.85, false, true);
        hint->setAlignment(Qt::AlignCenter);
        hint->setMaximumWidth(520);
        empty->addWidget(hint, 0, Qt::AlignHCenter);
        empty->addStretch();
        column->addLayout(empty, 1);
    }
    column->addWidget(divider());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    auto *selectAll = new QPushButton(QStringLiteral("Select All"));
    auto *selectNone = new QPushButton(QStringLiteral("Select None"));
    selectAll->setAutoDefault(false);
    selectNone->setAutoDefault(false);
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

    connect(model_.get(), &AutoRotateReviewSheetModel::reviewChanged, this, &AutoRotateReviewSheet::refresh);
    refresh();
    if (list_)
        connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadShownRows(); });
}

void AutoRotateReviewSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once laid out, which the next turn of the event loop has done.
    QTimer::singleShot(0, this, [this] { loadShownRows(); });
}

void AutoRotateReviewSheet::loadShownRows()
{
    if (!list_)
        return;
    const QRect shown = list_->viewport()->rect();
    for (auto &[itemID, row] : rows_) {
        if (row.loading)
            continue;
        const QRect place(row.line->mapTo(list_->viewport(), QPoint(0, 0)), row.line->size());
        if (!place.intersects(shown))
            continue;
        row.loading = true;
        loadPictures(row.proposal);
    }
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
    const Uuid itemID = proposal.itemID;
    connect(row.checkBox, &QCheckBox::toggled, this, [this, itemID](bool checked) {
        if (model_->review().selectedIDs.contains(itemID) != checked)
            model_->setSelected(itemID, checked);
    });
    line->addWidget(row.checkBox);
    row.current = placeholderPicture();
    row.proposed = placeholderPicture();
    line->addWidget(row.current);
    QLabel *arrow = textLabel(QStringLiteral("→"), 1.0, false, true);
    arrow->setWordWrap(false);
    line->addWidget(arrow);
    line->addWidget(row.proposed);
    QLabel *title = textLabel(proposal.title);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(title, 1);
    QLabel *action = textLabel(proposal.actionText());
    action->setFixedWidth(130);
    line->addWidget(action);
    QLabel *confidence = textLabel(proposal.confidenceText());
    QFont digits = confidence->font();
    digits.setStyleHint(QFont::Monospace);
    confidence->setFont(digits);
    confidence->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    confidence->setFixedWidth(80);
    line->addWidget(confidence);
    QLabel *detector = textLabel(proposal.judgeText(), 1.0, false, true);
    detector->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    detector->setFixedWidth(80);
    line->addWidget(detector);
    list->addWidget(row.line);
    rows_[itemID] = row;
}

void AutoRotateReviewSheet::loadPictures(const AutoRotateProposal &proposal)
{
    const auto found = model_->sources().find(proposal.itemID);
    if (found == model_->sources().end())
        return;
    QPointer<AutoRotateReviewSheet> weak(this);
    QThreadPool::globalInstance()->start([weak, source = found->second, itemID = proposal.itemID,
                                          delta = proposal.rotationDelta] {
        const std::optional<QImage> current = AutoRotateImageLoader::previewImage(source, picturePixels);
        std::optional<QImage> proposed;
        if (current)
            proposed = proposedPicture(*current, delta);
        postToMainThread(weak, [itemID, current, proposed](AutoRotateReviewSheet &sheet) {
            const auto row = sheet.rows_.find(itemID);
            if (row != sheet.rows_.end()) {
                showPicture(row->second.current, current);
                showPicture(row->second.proposed, proposed);
            }
            Q_EMIT sheet.pictureLoaded(itemID);
        });
    });
}

void AutoRotateReviewSheet::refresh()
{
    const AutoRotateReview &review = model_->review();
    summary_->setText(review.summaryText());
    for (auto &[itemID, row] : rows_) {
        const QSignalBlocker blocker(row.checkBox);
        row.checkBox->setChecked(review.selectedIDs.contains(itemID));
    }
    if (applyButton_) {
        applyButton_->setText(review.applyButtonTitle());
        applyButton_->setEnabled(!model_->finished && !review.selectedProposals().empty());
    }
}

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
    sheet_ = new AutoRotateReviewSheet(model_, window);
    // Escape, the close button and the model's close all end in finished; Return presses Apply.
    connect(window, &QDialog::finished, this, &AutoRotateReviewPresenter::windowDidClose);
    present(*window, sheet_, QStringLiteral("auto-rotate-review"), QStringLiteral("Auto-Rotate"), {820, 560});
}

void AutoRotateReviewPresenter::windowDidClose()
{
    if (model_ && !model_->finished)
        model_->cancel();
    retire();
}

} // namespace pondlark
