/*
 * Builds the relink window and keeps it in step with its model, in two modes: searching a root for
 * offline originals, or replacing one folder prefix. The constructor lays out the widgets once,
 * connects the buttons and runs a first refresh. From then on control goes one way round: a click
 * calls the model or a confirming function, the model emits changed, and refresh reads the model
 * again and sets texts, visibility and enabled states. The dialog keeps no copy of the model's
 * state, so the model must outlive it.
 */
#include "originals/views/OfflineOriginalsRelinkDialog.h"

#include "originals/views/OfflineRelinkRowView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace pondlark {

namespace {

QString pathOf(const QUrl &url)
{
    // toLocalFile returns an empty text for a URL that is not a file URL, so the plain path is
    // shown for those instead.
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Paths, titles and messages come from the disk and the catalog: never read as markup.
QLabel *plainLabel(const QString &text, QWidget *parent, bool secondary = false, bool caption = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A palette role rather than a fixed colour, so the dimmed text follows the theme in use.
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    if (caption) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        label->setFont(font);
    }
    return label;
}

QHBoxLayout *barLayout(QWidget *bar, int vertical)
{
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, vertical, 20, vertical);
    layout->setSpacing(12);
    return layout;
}

} // namespace

QString OfflineOriginalsRelinkDialog::progressText(const OfflineRelinkPhase &phase)
{
    switch (phase.kind) {
    case OfflineRelinkPhase::Kind::scanning:
        // No count is shown until the first file is found, so the text never reads "0 files
        // found".
        return phase.done != 0 ? QStringLiteral("Scanning: %1 files found").arg(phase.done) : QStringLiteral("Scanning…");
    case OfflineRelinkPhase::Kind::matching:
        return QStringLiteral("Matching %1 of %2").arg(phase.done).arg(phase.total);
    case OfflineRelinkPhase::Kind::comparingThumbnails:
        return QStringLiteral("Comparing thumbnails %1 of %2").arg(phase.done).arg(phase.total);
    case OfflineRelinkPhase::Kind::applying:
        return QStringLiteral("Applying…");
    case OfflineRelinkPhase::Kind::idle:
        break;
    }
    // Idle has no text; refresh hides the label then anyway.
    return {};
}

QString OfflineOriginalsRelinkDialog::recordedVolumesText(const std::vector<OfflineOriginalsRelinkModel::VolumeCount> &counts)
{
    QStringList items;
    // Joined piece by piece rather than through arg, so a percent sign in a volume name stays as
    // it is. Twelve entries on Card give "Card (12)".
    for (const auto &each : counts)
        items << each.volume + QStringLiteral(" (") + QString::number(each.count) + QStringLiteral(")");
    return QStringLiteral("Recorded volumes: ") + items.join(QStringLiteral(", "));
}

OfflineOriginalsRelinkDialog::OfflineOriginalsRelinkDialog(OfflineOriginalsRelinkModel &model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("offline-originals-relink-dialog"));
    setMinimumSize(900, 620);
    // Read once here for the texts that stay fixed for the dialog's life; refresh asks again for
    // those it updates.
    const bool folderReset = model.isFolderReset();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 20, 20, 20);
    headerLayout->setSpacing(6);
    QLabel *title = plainLabel(model.windowTitle(), header);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    headerLayout->addWidget(title);
    headerLayout->addWidget(plainLabel(
        folderReset ? QStringLiteral("Replace one directory prefix, retaining exact path components below it. No "
                                     "basename search. Package contents and symlinks escaping the new root are "
                                     "excluded. Review and explicitly apply; files are never moved.")
                    : QStringLiteral("Search a root read-only, then explicitly apply recorded-layout matches or "
                                     "reviewed candidates. Unique filenames are candidates, not verified image "
                                     "identity. Nothing is applied by scanning. Each apply is undoable; files are "
                                     "never moved."),
        header, true));
    if (folderReset) {
        // Relies on the model having an old root whenever it is a folder reset: the optional is
        // dereferenced without a test.
        QLabel *oldRoot = plainLabel(QStringLiteral("Old root: ") + pathOf(*model.oldRoot()), header);
        oldRoot->setTextInteractionFlags(Qt::TextSelectableByMouse);
        headerLayout->addWidget(oldRoot);
    }
    volumes_ = plainLabel(QString(), header, true, true);
    headerLayout->addWidget(volumes_);
    column->addWidget(header);
    column->addWidget(divider(this));

    auto *rootRow = new QWidget(this);
    QHBoxLayout *rootLayout = barLayout(rootRow, 12);
    choose_ = new QPushButton(folderReset ? QStringLiteral("Choose New Root…") : QStringLiteral("Choose Search Root…"),
                              rootRow);
    // Made directly because plainLabel turns on word wrap, while this path is shown on one line
    // that refresh shortens to fit.
    root_ = new QLabel(rootRow);
    root_->setTextFormat(Qt::PlainText);
    root_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scan_ = new QPushButton(folderReset ? QStringLiteral("Review Mapping") : QStringLiteral("Scan"), rootRow);
    progressBar_ = new QProgressBar(rootRow);
    progressBar_->setFixedWidth(120);
    progressBar_->setTextVisible(false);
    progressLabel_ = plainLabel(QString(), rootRow, true, true);
    progressLabel_->setWordWrap(false);
    rootLayout->addWidget(choose_);
    rootLayout->addWidget(root_);
    rootLayout->addWidget(scan_);
    rootLayout->addStretch(1);
    rootLayout->addWidget(progressBar_);
    rootLayout->addWidget(progressLabel_);
    column->addWidget(rootRow);

    message_ = plainLabel(QString(), this, true);
    message_->setObjectName(QStringLiteral("relink-message"));
    message_->setContentsMargins(20, 0, 20, 8);
    column->addWidget(message_);

    planDivider_ = divider(this);
    column->addWidget(planDivider_);
    suggestionBar_ = new QWidget(this);
    QHBoxLayout *suggestionLayout = barLayout(suggestionBar_, 8);
    suggestionLayout->addWidget(plainLabel(QStringLiteral("Suggested folder moves from your confirmed links. Review "
                                                          "before applying; files are not moved."),
                                           suggestionBar_, false, true));
    suggestionLayout->addStretch(1);
    // Created without a text, like the other buttons that show a count; refresh writes the text
    // before the constructor returns.
    suggestions_ = new QPushButton(suggestionBar_);
    suggestionLayout->addWidget(suggestions_);
    column->addWidget(suggestionBar_);

    bulkBar_ = new QWidget(this);
    QHBoxLayout *bulkLayout = barLayout(bulkBar_, 10);
    recordedLayout_ = new QPushButton(bulkBar_);
    unique_ = new QPushButton(bulkBar_);
    thumbnails_ = new QPushButton(QStringLiteral("Compare Thumbnails for Unresolved…"), bulkBar_);
    reviewCounts_ = plainLabel(QString(), bulkBar_, true);
    reviewCounts_->setWordWrap(false);
    bulkLayout->addWidget(recordedLayout_);
    bulkLayout->addWidget(unique_);
    bulkLayout->addWidget(thumbnails_);
    bulkLayout->addStretch(1);
    bulkLayout->addWidget(reviewCounts_);
    column->addWidget(bulkBar_);
    column->addWidget(divider(this));

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("relink-review"));
    // setModel does not take ownership, so the list is made the parent of the row list and deletes
    // it with itself.
    rows_ = new OfflineRelinkRowList(model, list_);
    list_->setModel(rows_);
    rowView_ = new OfflineRelinkRowView(model, *list_);
    list_->setItemDelegate(rowView_);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view's own selection is off: what is chosen for applying is counted by the model's
    // selectedReviewCount, not by the list.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are laid out 200 at a time with events handled in between, so a long list does not
    // freeze the window; 1000 rows take five rounds.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(200);
    // Without tracking, the view receives mouse moves only while a button is held down.
    list_->setMouseTracking(true);
    // The only part of the column with a stretch, so extra window height goes to the rows and not
    // to the bars.
    column->addWidget(list_, 1);
    column->addWidget(divider(this));

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(16, 16, 16, 16);
    total_ = plainLabel(QString(), footer, true);
    total_->setWordWrap(false);
    close_ = new QPushButton(QStringLiteral("Close"), footer);
    apply_ = new QPushButton(footer);
    apply_->setDefault(true);
    footerLayout->addWidget(total_);
    footerLayout->addStretch(1);
    footerLayout->addWidget(close_);
    footerLayout->addWidget(apply_);
    column->addWidget(footer);

    // Return applies while the apply button may; a plain widget has no default button of its own.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        // Works wherever the focus is within the window, not only when the dialog itself has it.
        // Return and Enter need a shortcut each because the keypad's key is a separate one.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, apply_, [this] {
            if (apply_->isEnabled())
                apply_->click();
        });
    }

    connect(choose_, &QPushButton::clicked, this, [this] { model_.chooseRoot(); });
    connect(scan_, &QPushButton::clicked, this, [this] { model_.scan(); });
    // window() is evaluated at the click, so it is the top-level window the dialog is in at that
    // moment, not the one at construction.
    connect(suggestions_, &QPushButton::clicked, this, [this] { confirmConfirmedLinkSuggestions(model_, window()); });
    connect(recordedLayout_, &QPushButton::clicked, this, [this] { confirmRecordedLayoutMatches(model_, window()); });
    connect(unique_, &QPushButton::clicked, this, [this] { confirmUniqueFilenameMatches(model_, window()); });
    connect(thumbnails_, &QPushButton::clicked, this, [this] { model_.startThumbnailComparison(); });
    connect(close_, &QPushButton::clicked, this, &OfflineOriginalsRelinkDialog::closeDialog);
    // The same function serves both modes; only the button's text, set in refresh, differs between
    // them.
    connect(apply_, &QPushButton::clicked, this, [this] { confirmExactFolderPrefixLinks(model_, window()); });
    // The only route by which model changes reach the widgets: a change that does not emit changed
    // stays invisible until the next one that does.
    connect(&model, &OfflineOriginalsRelinkModel::changed, this, &OfflineOriginalsRelinkDialog::refresh);
    // Needed once by hand, since changed may not be emitted before the user does something, and
    // the labels and counted buttons are still empty.
    refresh();
}

void OfflineOriginalsRelinkDialog::closeDialog()
{
    // Cancelled before the window is closed. Refresh never disables Close, so this can run in the
    // middle of a scan or comparison.
    model_.cancel();
    model_.closeWindow();
}

void OfflineOriginalsRelinkDialog::refresh()
{
    const bool folderReset = model_.isFolderReset();
    // Each button that starts work or applies links is enabled only when idle, so a second action
    // cannot be started from here while one is running.
    const bool idle = model_.phase().isIdle();
    const auto &plan = model_.plan();

    volumes_->setVisible(!model_.volumeCounts().empty());
    volumes_->setText(recordedVolumesText(model_.volumeCounts()));
    // A folder reset may choose a root without any entries; a search needs at least one entry to
    // look for.
    choose_->setEnabled(idle && (folderReset || !model_.entries().empty()));
    root_->setVisible(model_.root().has_value());
    scan_->setVisible(model_.root().has_value());
    // Set only when there is a root to dereference; without one the label is hidden, so an old
    // text does no harm. Shortening in the middle to 420 pixels keeps both the start of the path
    // and the folder's own name in view.
    if (model_.root())
        root_->setText(fontMetrics().elidedText(pathOf(*model_.root()), Qt::ElideMiddle, 420));
    scan_->setEnabled(idle);

    const OfflineRelinkPhase &phase = model_.phase();
    const bool determinate = phase.kind == OfflineRelinkPhase::Kind::matching ||
                             phase.kind == OfflineRelinkPhase::Kind::comparingThumbnails;
    progressBar_->setVisible(!idle);
    // A range of 0 to 0 makes the bar show a moving busy sign, which is wanted for scanning and
    // applying, where no total is known. When matching, a total of 0 would give the same sign, so
    // it is raised to 1 and the bar stands empty at 0 of 1. The range must be set before the
    // value, since QProgressBar ignores a value outside its range.
    progressBar_->setRange(0, determinate ? std::max(phase.total, 1) : 0);
    if (determinate)
        progressBar_->setValue(phase.done);
    progressLabel_->setVisible(!idle);
    progressLabel_->setText(progressText(phase));
    message_->setText(model_.message());

    const bool hasPlan = plan.has_value();
    planDivider_->setVisible(hasPlan);
    const bool anyEvidence = std::any_of(model_.rows().begin(), model_.rows().end(),
                                         [](const auto &row) { return row.adaptiveEvidence.has_value(); });
    // Evidence on one row is enough to show the bar, even when the suggestion count is 0; the
    // button is then visible but disabled.
    suggestionBar_->setVisible(hasPlan && anyEvidence);
    const int suggestions = model_.confirmedLinkSuggestionCount();
    suggestions_->setText(QStringLiteral("Apply Confirmed-Link Suggestions (%1)…").arg(suggestions));
    suggestions_->setEnabled(idle && suggestions >= 1);
    bulkBar_->setVisible(hasPlan);
    recordedLayout_->setText(model_.autoApplied()
                                 ? QStringLiteral("Recorded-Layout Matches Applied")
                                 : QStringLiteral("Apply Recorded-Layout Matches (%1)…").arg(model_.autoCount()));
    // Once applied, the button stays disabled whatever autoCount says, and its text drops the
    // count.
    recordedLayout_->setEnabled(idle && !model_.autoApplied() && model_.autoCount() >= 1);
    const int unique = model_.uniqueFilenameMatchCount();
    unique_->setText(QStringLiteral("Accept All Unique Filename Matches (%1)…").arg(unique));
    unique_->setEnabled(idle && unique >= 1);
    thumbnails_->setEnabled(idle && model_.hasSomethingToCompare());
    // The plan is dereferenced here, so it must exist. Without one the old text remains, but the
    // bar holding it is hidden.
    if (hasPlan)
        reviewCounts_->setText(QStringLiteral("%1 to review · %2 not found")
                                   .arg(model_.rows().size())
                                   .arg(plan->unmatchedMatches().size()));

    total_->setVisible(model_.appliedTotal() >= 1);
    total_->setText(QStringLiteral("Relinked %1 this session").arg(model_.appliedTotal()));
    const int selected = model_.selectedReviewCount();
    apply_->setText(folderReset ? QStringLiteral("Apply Exact Folder-Prefix Links (%1)…").arg(selected)
                                : QStringLiteral("Apply Selected Review (%1)").arg(selected));
    // This also governs the Return and Enter shortcuts, which test the button's enabled state
    // before clicking it.
    apply_->setEnabled(idle && selected >= 1);
    // The rows are painted on the viewport, so it is the viewport that has to be updated; calling
    // update on the list itself would not redraw them.
    list_->viewport()->update();
}

} // namespace pondlark
