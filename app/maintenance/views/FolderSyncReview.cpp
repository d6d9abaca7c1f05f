/*
 * Shows the pending changes of a folder sync in a window and passes the user's choices to a shared
 * model. The presenter makes the window, puts the sheet in it and then starts the model. Each
 * change signal from the model runs the sheet's refresh, which switches between a waiting label, a
 * no-changes label and the list. The list is built once, from the first summary; later refreshes
 * adjust only the folder rows and the bulk buttons. Closing the window runs the presenter's
 * callback, which tells the model first and then retires the presenter.
 */
#include "maintenance/views/FolderSyncReview.h"

#include "appearance/TintedIcon.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

namespace {

// Gives the ending for a counted noun: 1 gives nothing, as in "1 folder", while 0 and 2 give "s",
// as in "0 folders" and "2 folders".
QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// The window itself: its closing, for whatever reason, is the presenter's will-close; Return
// that no control took is the default button's, Escape the Cancel button's.
class FolderSyncReviewWindow : public QWidget {
public:
    FolderSyncReviewWindow(std::function<void()> willClose, std::shared_ptr<FolderSyncReviewSheetModel> model)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMaximizeButtonHint),
          willClose_(std::move(willClose)), model_(std::move(model))
    {
    }

protected:
    // Qt names the main key Return and the keypad's key Enter, so both are tested. Other keys go
    // to the base class to keep their usual handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            model_->apply();
        else if (event->key() == Qt::Key_Escape)
            model_->cancel();
        else
            QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        // The callback is moved out before it runs, so a second close event, even one that arrives
        // during the call, finds it empty and the presenter hears of the closing once.
        if (auto willClose = std::exchange(willClose_, {}))
            willClose();
        QWidget::closeEvent(event);
    }

private:
    // Empty after the first close event.
    std::function<void()> willClose_;
    // Shared with the sheet, so the model stays valid for key presses as long as the window
    // exists.
    std::shared_ptr<FolderSyncReviewSheetModel> model_;
};

} // namespace

// The model must not be null, since its folder name is read while the labels are made. Signals are
// connected after all the widgets exist, and refresh runs last.
FolderSyncReviewSheet::FolderSyncReviewSheet(std::shared_ptr<FolderSyncReviewSheetModel> model, QWidget *parent)
    : QWidget(parent), model_(std::move(model))
{
    setMinimumSize(760, 520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Review safe sync: ") + model_->input().folderName, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    header->addWidget(title);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("folder-sync-review-summary"));
    summary_->setAccessibleName(QStringLiteral("folder-sync-review-summary"));
    summary_->setWordWrap(true);
    summary_->setForegroundRole(QPalette::PlaceholderText);
    header->addWidget(summary_);
    layout->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    preparing_ = new QLabel(QStringLiteral("Preparing review\u2026"), this);
    preparing_->setAlignment(Qt::AlignCenter);
    preparing_->setForegroundRole(QPalette::PlaceholderText);
    // This label, the empty label and the list have the same stretch, and refresh shows one of
    // them at a time, so whichever is visible fills the space between the dividers.
    layout->addWidget(preparing_, 1);
    empty_ = new QLabel(QStringLiteral("Nothing to change: ") + model_->input().folderName +
                            QStringLiteral(" matches the catalog."),
                        this);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(empty_, 1);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    // Long paths lose their middle, so both the leading folders and the file name stay readable.
    list_->setTextElideMode(Qt::ElideMiddle);
    // Headings set their own height and grow with their controls; uniform heights would give all
    // rows the height of one.
    list_->setUniformRowHeights(false);
    // By default the last column takes the spare width. Here column 0 takes it, and column 1 stays
    // as wide as its counts and controls need.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Mouse and tooltip events of an item view arrive at its viewport, so a filter on the list
    // itself would miss them.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto *divider2 = new QFrame(this);
    divider2->setFrameShape(QFrame::HLine);
    layout->addWidget(divider2);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(10);
    for (const QString &text :
         {QStringLiteral("Ratings, metadata, cached previews and relationships are retained. Changed files are not "
                         "refreshed. Unresolved candidates are not imported. Content matching uses saved byte "
                         "fingerprints; files moved before their first verified scan need manual relinking."),
          QStringLiteral("Undo Safe Folder Sync reverses eligible catalog changes and removes untouched additions. "
                         "Later edits, references, file-backed previews, or an active save protect additions; Undo "
                         "reports anything retained. Original files are never removed.")}) {
        auto *note = new QLabel(text, this);
        note->setWordWrap(true);
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        note->setFont(small);
        note->setForegroundRole(QPalette::PlaceholderText);
        footer->addWidget(note);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    applyButton_ = new QPushButton(QStringLiteral("Apply Safe Sync"), this);
    // Qt gives a default button its Return key only inside a QDialog. This window is a plain
    // widget, so Return and Enter are bound separately below.
    applyButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(applyButton_);
    footer->addLayout(buttons);
    layout->addLayout(footer);

    connect(cancelButton_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { model_->apply(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { model_->cancel(); });
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this] { model_->apply(); });
    }
    // The signal also fires for changes of text, icon or colour and for rows of other sections.
    // Only a checkable row with a folder path in its user data is passed on, and refresh blocks
    // the list's signals while it sets the ticks itself.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        const QString folder = item->data(0, Qt::UserRole).toString();
        if (column == 0 && !folder.isEmpty() && (item->flags() & Qt::ItemIsUserCheckable))
            model_->setFolderIncluded(folder, item->checkState(0) == Qt::Checked);
    });
    // The model can only toggle, so it is called only when the row and the model disagree. If a
    // row opens and its folder is already among the expanded ones, nothing happens; toggling there
    // would close it again.
    const auto expansion = [this](QTreeWidgetItem *item) {
        const QString folder = item->data(0, Qt::UserRole).toString();
        if (!folder.isEmpty() && item->isExpanded() != model_->expandedFolders().contains(folder))
            model_->toggleExpanded(folder);
    };
    connect(list_, &QTreeWidget::itemExpanded, this, expansion);
    connect(list_, &QTreeWidget::itemCollapsed, this, expansion);
    // Having the sheet as context ends the connection when the sheet is destroyed, even if the
    // shared model lives on.
    connect(model_.get(), &FolderSyncReviewSheetModel::changed, this, &FolderSyncReviewSheet::refresh);
    refresh();
}

// Finds the row under the point, then asks the style where that row's checkbox lies. No value
// means the point is elsewhere, and the caller leaves the row's own tooltip to show.
std::optional<QString> FolderSyncReviewSheet::toolTipAt(const QPoint &viewportPosition) const
{
    QTreeWidgetItem *item = list_->itemAt(viewportPosition);
    if (!item || list_->columnAt(viewportPosition.x()) != 0 || !(item->flags() & Qt::ItemIsUserCheckable) ||
        item->data(0, Qt::UserRole).toString().isEmpty())
        return std::nullopt;
    // Where the item delegate draws the check indicator of this cell.
    QStyleOptionViewItem option;
    option.initFrom(list_);
    option.rect = list_->visualItemRect(item);
    // The style places the checkbox according to the features declared here, so they must match
    // what the row really shows, including its icon and text.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (!item->icon(0).isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        // A list with no icon size of its own reports an invalid one, so 16 by 16 stands in for
        // it.
        option.decorationSize = list_->iconSize().isValid() ? list_->iconSize() : QSize(16, 16);
    }
    option.text = item->text(0);
    const QRect indicator =
        list_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list_);
    // Two pixels of slack on either side: a checkbox 16 wide that starts at x 20 answers from x 18
    // to x 37.
    if (!indicator.adjusted(-2, 0, 2, 0).contains(viewportPosition))
        return std::nullopt;
    return QStringLiteral("Import this folder's new files");
}

bool FolderSyncReviewSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The event's position is in viewport coordinates, which is what toolTipAt expects. Returning
    // true stops the event, or the list would go on to show the row's own tooltip, the full path,
    // in its place.
    if (watched == list_->viewport() && event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<QString> text = toolTipAt(help->pos())) {
            QToolTip::showText(help->globalPos(), *text, list_->viewport());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Appends a top-level heading to the list, so sections appear in the order of the calls. For 12
// new files in 3 folders the text is "New files", 12, a dot and "3 folders".
QTreeWidgetItem *FolderSyncReviewSheet::addSection(const QString &title, std::int64_t count, const QString &detail)
{
    auto *item = new QTreeWidgetItem(list_);
    // Enabled only, so a heading can be neither selected nor ticked.
    item->setFlags(Qt::ItemIsEnabled);
    item->setText(0, title + QStringLiteral("  ") + QString::number(count) + QStringLiteral("  \u00b7 ") + detail);
    QFont bold = list_->font();
    bold.setBold(true);
    item->setFont(0, bold);
    // Column 1 has to stay separate, because that is where a section's controls are placed.
    item->setFirstColumnSpanned(false);
    // A heading keeps a little room above it, so it never sits on the last row of the section before.
    item->setSizeHint(0, QSize(0, QFontMetrics(bold).height() + 10));
    return item;
}

// Fills the list from the summary, one section per kind of change, leaving out empty kinds. The
// summary must be there, as it is dereferenced unchecked; refresh returns early without one.
// Nothing is cleared first, so a second run would add every row again.
void FolderSyncReviewSheet::rebuildList()
{
    const FolderSyncReviewSummary &summary = *model_->summary();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QIcon folderIcon = TintedIcon::make(QStringLiteral("folder"), 16, secondary);
    // With a null parent the row belongs to no tree yet, and the caller must add it to the list.
    // The tooltip falls back to the text, so a shortened path can still be read in full.
    const auto row = [&](QTreeWidgetItem *parent, const QString &text, const QString &tooltip = {}) {
        auto *item = new QTreeWidgetItem(parent);
        item->setFlags(Qt::ItemIsEnabled);
        item->setText(0, text);
        item->setToolTip(0, tooltip.isEmpty() ? text : tooltip);
        return item;
    };
    // Places the widgets in column 1 of a heading. The list takes ownership of the holder, and the
    // holder's layout makes the widgets its children, so they all go when the list does.
    const auto controls = [&](QTreeWidgetItem *section, const std::vector<QWidget *> &widgets) {
        auto *holder = new QWidget(list_);
        auto *layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        for (QWidget *widget : widgets)
            layout->addWidget(widget);
        list_->setItemWidget(section, 1, holder);
        // The row is as tall as its controls, which would otherwise reach over the rows beside it.
        section->setSizeHint(0, QSize(0, std::max(holder->sizeHint().height(), section->sizeHint(0).height())));
    };
    if (summary.newFileCount >= 1) {
        const auto groups = std::int64_t(summary.newFileGroups.size());
        QTreeWidgetItem *section = addSection(QStringLiteral("New files"), summary.newFileCount,
                                              QString::number(groups) + QStringLiteral(" folder") + plural(groups));
        auto *importAll = new QPushButton(QStringLiteral("Import All"));
        auto *skipAll = new QPushButton(QStringLiteral("Skip All"));
        for (QPushButton *button : {importAll, skipAll})
            button->setFlat(true);
        // Refresh finds both buttons by these names, so a change here must be made there too.
        importAll->setObjectName(QStringLiteral("import-all"));
        skipAll->setObjectName(QStringLiteral("skip-all"));
        connect(importAll, &QPushButton::clicked, this, [this] { model_->setAllFoldersIncluded(true); });
        connect(skipAll, &QPushButton::clicked, this, [this] { model_->setAllFoldersIncluded(false); });
        controls(section, {importAll, skipAll});
        for (const FolderSyncReviewSummary::NewFileGroup &group : summary.newFileGroups) {
            auto *item = new QTreeWidgetItem(list_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The path in the user data marks a row as a new-files folder. Tick handling,
            // expansion, the tooltip and refresh all rely on it, and rows of other kinds must
            // leave it empty.
            item->setData(0, Qt::UserRole, group.folderPath);
            item->setIcon(0, folderIcon);
            item->setText(0, group.displayPath);
            item->setToolTip(0, group.folderPath);
            // The number of files in this folder; the heading carries the total.
            item->setText(1, QString::number(group.fileNames.size()));
            item->setForeground(1, secondary);
            for (const QString &name : group.fileNames)
                row(item, name)->setForeground(0, secondary);
        }
    }
    if (!summary.moves.empty()) {
        QTreeWidgetItem *section =
            addSection(QStringLiteral("Moved or renamed"), summary.moves.size(), QStringLiteral("unique byte matches"));
        auto *relink = new QCheckBox(QStringLiteral("Relink"));
        relink->setObjectName(QStringLiteral("relink"));
        // Set before the connection is made, so showing the initial state does not call back into
        // the model. The blocker in refresh covers the list's signals, not this checkbox's. The
        // other section checkboxes follow the same order.
        relink->setChecked(model_->selection().relinkMoved);
        connect(relink, &QCheckBox::toggled, this, [this](bool on) { model_->setRelinkMoved(on); });
        controls(section, {relink});
        const QIcon arrow = TintedIcon::make(QStringLiteral("arrow.turn.down.right"), 14, secondary);
        for (const FolderSyncReviewSummary::Move &move : summary.moves) {
            QTreeWidgetItem *old = row(nullptr, move.oldPath);
            // The row joins the list before it is expanded below, because an item outside a tree
            // ignores setExpanded.
            list_->addTopLevelItem(old);
            old->setForeground(0, secondary);
            QTreeWidgetItem *moved = row(old, move.newPath);
            moved->setIcon(0, arrow);
            old->setExpanded(true);
        }
    }
    if (!summary.missing.empty()) {
        QTreeWidgetItem *section =
            addSection(QStringLiteral("Missing originals"), summary.missing.size(), QStringLiteral("records retained"));
        auto *offline = new QCheckBox(QStringLiteral("Mark offline"));
        offline->setObjectName(QStringLiteral("mark-offline"));
        offline->setChecked(model_->selection().markMissingOffline);
        connect(offline, &QCheckBox::toggled, this, [this](bool on) { model_->setMarkMissingOffline(on); });
        controls(section, {offline});
        for (const FolderSyncReviewSummary::Record &record : summary.missing)
            list_->addTopLevelItem(row(nullptr, record.path));
    }
    if (!summary.changed.empty()) {
        addSection(QStringLiteral("Changed files"), summary.changed.size(),
                   QStringLiteral("not refreshed; prior evidence retained"));
        for (const FolderSyncReviewSummary::Record &record : summary.changed) {
            QTreeWidgetItem *item = row(nullptr, record.path);
            list_->addTopLevelItem(item);
            // The detail sits below the path as a child row, and the row is opened at once so the
            // reason shows without a click.
            row(item, record.detail)->setForeground(0, secondary);
            item->setExpanded(true);
        }
    }
    if (!summary.ambiguous.empty()) {
        addSection(QStringLiteral("Ambiguous matches"), summary.ambiguous.size(),
                   QStringLiteral("not imported, not relinked; records retained"));
        for (const FolderSyncReviewSummary::Ambiguity &record : summary.ambiguous) {
            QTreeWidgetItem *item = row(nullptr, record.path);
            list_->addTopLevelItem(item);
            // Three levels: the path, the reason below it, and the candidates below the reason.
            // Both upper levels are opened, or the candidates would stay hidden.
            QTreeWidgetItem *detail = row(item, record.detail);
            detail->setForeground(0, secondary);
            for (const QString &candidate : record.candidates)
                row(detail, candidate)->setForeground(0, secondary);
            item->setExpanded(true);
            detail->setExpanded(true);
        }
    }
    if (!summary.foldersToAdd.isEmpty()) {
        QTreeWidgetItem *section = addSection(QStringLiteral("Folders added to the sidebar"), summary.foldersToAdd.size(),
                                              QStringLiteral("including empty folders and folders with only unsupported files"));
        auto *add = new QCheckBox(QStringLiteral("Add"));
        add->setObjectName(QStringLiteral("add-folders"));
        add->setChecked(model_->selection().addScannedFolders);
        connect(add, &QCheckBox::toggled, this, [this](bool on) { model_->setAddScannedFolders(on); });
        controls(section, {add});
        const QIcon plus = TintedIcon::make(QStringLiteral("folder.badge.plus"), 16, secondary);
        for (const QString &folder : summary.foldersToAdd) {
            QTreeWidgetItem *item = row(nullptr, folder);
            item->setIcon(0, plus);
            list_->addTopLevelItem(item);
        }
    }
}

// Brings the widgets in line with the model and may run any number of times. Until there is a
// summary, only the summary line, the Apply button and the waiting label matter, and it stops
// there.
void FolderSyncReviewSheet::refresh()
{
    summary_->setText(model_->summaryLine());
    applyButton_->setEnabled(model_->canApply());
    const std::optional<FolderSyncReviewSummary> &summary = model_->summary();
    preparing_->setVisible(!summary);
    empty_->setVisible(summary && !summary->hasChanges());
    list_->setVisible(summary && summary->hasChanges());
    if (!summary)
        return;
    if (!listBuilt_) {
        // The rows are made only once, so scroll position and the section checkboxes survive later
        // refreshes.
        listBuilt_ = true;
        const QSignalBlocker blocker(list_);
        rebuildList();
    }
    // Without this, setting ticks and expansion below would reach the handlers as if the user had
    // done it, call the model and could start another refresh.
    const QSignalBlocker blocker(list_);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QColor primary = palette().color(QPalette::Text);
    // The set holds the folders to skip, so a folder missing from it counts as included. With only
    // "/a" in the set, "/a" is unticked and greyed while "/b" is ticked in the normal text colour.
    const QSet<QString> &excluded = model_->selection().excludedNewFileFolders;
    for (int index = 0; index < list_->topLevelItemCount(); ++index) {
        QTreeWidgetItem *item = list_->topLevelItem(index);
        // Folder rows are always top-level, so their children need no visit; headings and rows of
        // other sections have no path and are passed over.
        const QString folder = item->data(0, Qt::UserRole).toString();
        if (folder.isEmpty())
            continue;
        item->setCheckState(0, excluded.contains(folder) ? Qt::Unchecked : Qt::Checked);
        item->setForeground(0, excluded.contains(folder) ? secondary : primary);
        item->setExpanded(model_->expandedFolders().contains(folder));
    }
    // With no new files there is no such section, and the search finds nothing.
    if (auto *importAll = list_->findChild<QPushButton *>(QStringLiteral("import-all")))
        importAll->setEnabled(model_->canImportAll());
    if (auto *skipAll = list_->findChild<QPushButton *>(QStringLiteral("skip-all")))
        skipAll->setEnabled(model_->canSkipAll());
}

// The sheet subscribes to the model in its constructor, so starting the model last means that no
// change signal from the start is missed.
void FolderSyncReviewPresenter::show()
{
    if (!mayShow())
        return;
    // The callback holds a plain pointer to the presenter, so the presenter must outlive the
    // window's first close event.
    auto *window = new FolderSyncReviewWindow([this] { windowWillClose(); }, model_);
    sheet_ = new FolderSyncReviewSheet(model_, window);
    present(*window, sheet_, QStringLiteral("folder-sync-review"), QStringLiteral("Review Safe Sync"),
            {860, 640});
    model_->start();
}

// Reached from the window's first close event, whatever closed it. The model is told before the
// presenter retires, while it is still certain to be held.
void FolderSyncReviewPresenter::windowWillClose()
{
    if (model_)
        model_->windowWillClose();
    retire();
}

} // namespace pondlark
