/*
 * Shows the catalog entries whose originals are missing and lets the user pick a candidate for
 * them, locate a file by hand, search a folder or apply the selection. The dialog turns its
 * buttons into calls on the model, and the model's changed signal brings the results back to both
 * the list adapter and the dialog. The adapter decides whether the entries were replaced or only
 * altered; the delegate paints them and opens a combo box over a row when its picker is clicked.
 * Scanning and applying lock the row controls, Search Folder and Recheck. The adapter must hear of
 * a change before the dialog does, since the dialog lays the list out again.
 */
#include "originals/views/OriginalRecoveryDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace pondlark {

namespace {

constexpr int padding = 7;
constexpr int spacing = 7;
constexpr int sideMargin = 12;

QString noCandidateText() { return QStringLiteral("Choose a candidate…"); }
// Used for measuring as well as painting the button, so its width follows the wording.
QString locateText() { return QStringLiteral("Locate Original…"); }
QString candidateLabelText() { return QStringLiteral("Candidate"); }
QString noteText() { return QStringLiteral("Multiple files share this filename; no choice was made automatically."); }
QString notFoundText() { return QStringLiteral("No candidate found"); }

QFont headlineFont(QFont font)
{
    font.setBold(true);
    return font;
}

// Takes a font sized in points; 10 pt becomes 8.5 pt. Layout and painting both go through here, so
// the measured lines fit the drawn ones.
QFont captionFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

OriginalRecoveryListModel::OriginalRecoveryListModel(OriginalRecoveryDialogModel &model, QObject *parent)
    : QAbstractListModel(parent), model_(model)
{
    for (const OriginalRecoveryRow &row : model_.rows())
        shownIDs_.push_back(row.id);
    connect(&model_, &OriginalRecoveryDialogModel::changed, this, &OriginalRecoveryListModel::refresh);
}

// Compares the ids in order to tell altered entries from replaced ones. If A, B is still A, B, the
// rows are only repainted; B, A or a shorter list resets the view, which closes an open editor.
void OriginalRecoveryListModel::refresh()
{
    std::vector<Uuid> ids;
    ids.reserve(model_.rows().size());
    for (const OriginalRecoveryRow &row : model_.rows())
        ids.push_back(row.id);
    // An empty list that stays empty reports nothing, because index(-1) would not be a valid end
    // for the range.
    if (ids == shownIDs_) {
        // The same entries: an open candidate menu stays open.
        if (!ids.empty())
            Q_EMIT dataChanged(index(0), index(int(ids.size()) - 1));
        return;
    }
    // The ids are replaced between the two calls, so the count the view sees changes only inside a
    // reset.
    beginResetModel();
    shownIDs_ = std::move(ids);
    endResetModel();
}

// Counts the ids last shown and not the model's live rows, which may already have changed when the
// view asks. row() checks the live size for the same reason.
int OriginalRecoveryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownIDs_.size());
}

// The result points into the model's rows and must not be kept across a call that can change them.
// Null means an invalid index or one past the live end.
const OriginalRecoveryRow *OriginalRecoveryListModel::row(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= int(model_.rows().size()))
        return nullptr;
    return &model_.rows()[std::size_t(index.row())];
}

QVariant OriginalRecoveryListModel::data(const QModelIndex &index, int role) const
{
    const OriginalRecoveryRow *shown = row(index);
    if (!shown)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return shown->title;
    if (role == Qt::ToolTipRole)
        return shown->oldPath;
    return {};
}

Qt::ItemFlags OriginalRecoveryListModel::flags(const QModelIndex &index) const
{
    const OriginalRecoveryRow *shown = row(index);
    if (!shown)
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable. The editable flag is what lets the view's edit() open
    // the picker, so it is held back for rows without candidates and while the model is busy.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!shown->candidates.empty() && !model_.scanning() && !model_.applying())
        flags |= Qt::ItemIsEditable;
    return flags;
}

OriginalRecoveryRowDelegate::OriginalRecoveryRowDelegate(OriginalRecoveryListModel &rows, QObject *parent)
    : QStyledItemDelegate(parent), rows_(rows)
{
}

// The one test for whether the row controls respond: painting, clicks and opening the picker use
// it, so a control drawn as disabled does not react.
bool OriginalRecoveryRowDelegate::enabled() const
{
    return !rows_.model().scanning() && !rows_.model().applying();
}

// Works out where the parts of a row go and how tall it is; measuring, painting, hit testing and
// the editor's geometry all use the result. A part that the row lacks keeps its null rectangle,
// which paint() reads as "do not draw". The vertical steps run through y, and an optional part
// adds the spacing before itself, so no gap is left where it is missing.
OriginalRecoveryRowDelegate::Layout OriginalRecoveryRowDelegate::layout(const QStyleOptionViewItem &option,
                                                                       const OriginalRecoveryRow &row) const
{
    Layout parts;
    QRect area = option.rect.adjusted(sideMargin, 0, -sideMargin, 0);
    // A row measured before the scroll bar came keeps its old width: its right edge follows the
    // viewport as it is now, so the Locate button never lies under the scroll bar.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        area.setRight(std::min(area.right(), view->viewport()->rect().right() - sideMargin));
    const QFontMetrics headline(headlineFont(option.font));
    const QFontMetrics caption(captionFont(option.font));
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();

    QStyleOptionButton button;
    button.text = locateText();
    button.fontMetrics = option.fontMetrics;
    // The style adds its own frame and padding around the text size, so the button fits under
    // different styles.
    const QSize buttonSize = style->sizeFromContents(
        QStyle::CT_PushButton, &button, option.fontMetrics.size(Qt::TextShowMnemonic, locateText()), option.widget);
    int y = area.top() + padding;
    const int firstLine = std::max(headline.height(), buttonSize.height());
    // QRect::right() is the last column inside, hence the + 1. With an area from 12 to 787 and a
    // button 120 wide, the button starts at 668 and the title is 668 - 7 - 12 = 649 wide, ending
    // seven pixels short of it.
    parts.locate = QRect(area.right() - buttonSize.width() + 1, y, buttonSize.width(), buttonSize.height());
    parts.title = QRect(area.left(), y, parts.locate.left() - spacing - area.left(), firstLine);
    y += firstLine + spacing;

    const QRect pathBounds =
        caption.boundingRect(QRect(area.left(), y, area.width(), caption.lineSpacing() * 2), Qt::TextWrapAnywhere,
                             row.oldPath);
    // A long path is held to two lines: one that would wrap to three, 45 pixels at a line spacing
    // of 15, gets 30. The step after it is at least one caption line, so an empty path still takes
    // up its place.
    parts.path = QRect(area.left(), y, area.width(), std::min(pathBounds.height(), caption.lineSpacing() * 2));
    y += std::max(parts.path.height(), caption.height());

    // Without candidates, the "not found" line appears only once a search has been made; before
    // that the row ends at the path.
    if (row.candidates.empty()) {
        if (rows_.model().hasSearched()) {
            y += spacing;
            parts.notFound = QRect(area.left(), y, area.width(), option.fontMetrics.height());
            y += parts.notFound.height();
        }
    } else {
        y += spacing;
        QStyleOptionComboBox combo;
        // Only the height of this size is used. The 200 is a nominal width, as the picker takes
        // whatever the label leaves.
        const QSize comboSize = style->sizeFromContents(QStyle::CT_ComboBox, &combo,
                                                        QSize(200, option.fontMetrics.height()), option.widget);
        const int labelWidth = option.fontMetrics.horizontalAdvance(candidateLabelText()) + spacing;
        parts.picker = QRect(area.left() + labelWidth, y, area.width() - labelWidth, comboSize.height());
        y += comboSize.height();
        if (row.candidates.size() >= 2) {
            y += spacing;
            parts.note = QRect(area.left(), y, area.width(), caption.height());
            y += caption.height();
        }
    }
    // The height is counted from the row's top, so it is the same wherever the row lies. With a
    // first line of 24 and a path of 15 a bare row is 7 + 24 + 7 + 15 + 7 = 60. One candidate with
    // a 26-pixel picker makes it 93, and a second adds 7 + 14 for the note, giving 114.
    parts.height = y + padding - option.rect.top();
    return parts;
}

QSize OriginalRecoveryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const OriginalRecoveryRow *row = rows_.row(index);
    if (!row)
        return {};
    // The path wraps by width, so the row is measured at the viewport's real width. The option's
    // width, or 400 if that is smaller, serves only when no view is given.
    QStyleOptionViewItem measured = option;
    measured.rect = QRect(0, 0, std::max(option.rect.width(), 400), 0);
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        measured.rect.setWidth(view->viewport()->width());
    return {measured.rect.width(), layout(measured, *row).height};
}

void OriginalRecoveryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    const OriginalRecoveryRow *row = rows_.row(index);
    if (!row)
        return;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    const Layout parts = layout(option, *row);
    const bool on = enabled();
    painter->save();

    painter->setFont(headlineFont(option.font));
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(painter->font()).elidedText(row->title, Qt::ElideRight, parts.title.width()));

    QStyleOptionButton button;
    // initFrom() fills in the widget's own rectangle and state, so it has to come before both are
    // set for the button.
    button.initFrom(option.widget);
    button.rect = parts.locate;
    button.text = locateText();
    button.state = on ? (QStyle::State_Enabled | QStyle::State_Raised) : QStyle::State_Raised;
    painter->setFont(option.font);
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);

    painter->setFont(captionFont(option.font));
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(parts.path, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, row->oldPath);

    if (!parts.notFound.isNull()) {
        painter->setFont(option.font);
        painter->setPen(QColor(Qt::red));
        painter->drawText(parts.notFound, Qt::AlignLeft | Qt::AlignVCenter, notFoundText());
    }
    if (!parts.picker.isNull()) {
        painter->setFont(option.font);
        painter->setPen(option.palette.color(on ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        painter->drawText(QRect(option.rect.left() + sideMargin, parts.picker.top(),
                                parts.picker.left() - option.rect.left() - sideMargin, parts.picker.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, candidateLabelText());
        QStyleOptionComboBox combo;
        combo.initFrom(option.widget);
        combo.rect = parts.picker;
        combo.state = on ? QStyle::State_Enabled : QStyle::State_None;
        // The closed picker shows the model's selection, or the same placeholder that
        // createEditor() puts first in the open list.
        combo.currentText = row->selectedCandidate ? row->selectedCandidate->path() : noCandidateText();
        // The complex control draws the frame and arrow; the text needs the separate label
        // control.
        style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, option.widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, option.widget);
    }
    if (!parts.note.isNull()) {
        painter->setFont(captionFont(option.font));
        painter->setPen(QColor(255, 140, 0));
        painter->drawText(parts.note, Qt::AlignLeft | Qt::AlignVCenter, noteText());
    }
    painter->restore();
}

bool OriginalRecoveryRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                              const QModelIndex &index)
{
    // The press and other events are left to the view's own handling; a row acts on the release.
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    const OriginalRecoveryRow *row = rows_.row(index);
    if (!row || !enabled())
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const Layout parts = layout(option, *row);
    const QPoint at = mouse->position().toPoint();
    if (parts.locate.contains(at)) {
        // Copied before the call, so the id does not depend on a row that the model may change
        // while locating.
        const Uuid id = row->id;
        rows_.model().locateOriginal(id);
        return true;
    }
    if (!parts.picker.isNull() && parts.picker.contains(at)) {
        // The cast is needed because the option holds a const widget and edit() changes the view.
        // The view then asks createEditor() for the combo box.
        if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)))
            view->edit(index);
        return true;
    }
    return false;
}

QWidget *OriginalRecoveryRowDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                   const QModelIndex &index) const
{
    const OriginalRecoveryRow *row = rows_.row(index);
    // Checked here again, since a row can be asked for an editor without a click.
    if (!row || row->candidates.empty() || !enabled())
        return nullptr;
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("candidate-picker"));
    // Carries no data, which setModelData() reads as "no candidate". The entries after it carry
    // their URL.
    combo->addItem(noCandidateText());
    for (const QUrl &candidate : row->candidates)
        combo->addItem(candidate.path(), candidate);
    auto *self = const_cast<OriginalRecoveryRowDelegate *>(this);
    // activated fires for a user's choice and not when setEditorData() sets the index. The commit
    // comes before the close because the view still has to read the chosen entry from the combo
    // box.
    connect(combo, &QComboBox::activated, self, [self, combo] {
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo);
    });
    // The view shows the editor after this method returns, so the pop-up is put off to the next
    // event loop pass. The timer is bound to the combo box and does not run once that is
    // destroyed; the test covers one that is hidden.
    QTimer::singleShot(0, combo, [combo] {
        if (combo->isVisible())
            combo->showPopup();
    });
    return combo;
}

void OriginalRecoveryRowDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    const OriginalRecoveryRow *row = rows_.row(index);
    if (!combo || !row)
        return;
    // findData() gives -1 for a selection that is not in the list, and the clamp then falls back
    // to the placeholder at 0.
    const int found = row->selectedCandidate ? combo->findData(*row->selectedCandidate) : 0;
    combo->setCurrentIndex(std::max(found, 0));
}

void OriginalRecoveryRowDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    const OriginalRecoveryRow *row = rows_.row(index);
    if (!combo || !row)
        return;
    const QVariant chosen = combo->currentData();
    rows_.model().setSelectedCandidate(row->id, chosen.isValid() ? std::optional(chosen.toUrl()) : std::nullopt);
}

void OriginalRecoveryRowDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                       const QModelIndex &index) const
{
    if (const OriginalRecoveryRow *row = rows_.row(index))
        editor->setGeometry(layout(option, *row).picker);
}

// Builds the window from top to bottom: header, controls, message, list and footer. The model is
// held by reference and has to outlive this widget.
OriginalRecoveryDialog::OriginalRecoveryDialog(OriginalRecoveryDialogModel &model, QWidget *parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("original-recovery-dialog"));
    setMinimumSize(820, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Recover missing originals"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *explanation = new QLabel(QStringLiteral("Select the matching file for each unavailable catalog item. A "
                                                  "filename alone does not establish identity; review the proposed "
                                                  "paths before applying."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel *label : {heading, explanation})
        label->setTextFormat(Qt::PlainText);
    header->addWidget(heading);
    header->addWidget(explanation);
    column->addLayout(header);
    column->addWidget(divider(this));

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(20, 12, 20, 12);
    search_ = new QPushButton(QStringLiteral("Search Folder…"), this);
    recheck_ = new QPushButton(QStringLiteral("Recheck"), this);
    spinner_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(60);
    spinner_->setMaximumHeight(12);
    count_ = new QLabel(this);
    count_->setTextFormat(Qt::PlainText);
    count_->setForegroundRole(QPalette::PlaceholderText);
    controls->addWidget(search_);
    controls->addWidget(recheck_);
    controls->addWidget(spinner_);
    controls->addStretch(1);
    controls->addWidget(count_);
    column->addLayout(controls);

    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setForegroundRole(QPalette::PlaceholderText);
    message_->setContentsMargins(20, 0, 20, 8);
    column->addWidget(message_);

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("original-recovery-list"));
    // The list is the parent of both the adapter and the delegate and destroys them with itself;
    // setModel() and setItemDelegate() do not take ownership.
    rows_ = new OriginalRecoveryListModel(model_, list_);
    delegate_ = new OriginalRecoveryRowDelegate(*rows_, list_);
    list_->setModel(rows_);
    list_->setItemDelegate(delegate_);
    // Editing starts only from the delegate's own call to edit(), so a double click or a key on a
    // row does not open the picker.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list is resized, which the wrapped paths need because their
    // height depends on the width.
    list_->setResizeMode(QListView::Adjust);
    // Rows are laid out 200 at a time with event handling in between, so a long list does not
    // block the window.
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(200);
    list_->setMouseTracking(true);
    column->addWidget(list_, 1);
    column->addWidget(divider(this));

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_ = new QPushButton(QStringLiteral("Apply Selected"), this);
    apply_->setDefault(true);
    footer->addStretch(1);
    footer->addWidget(cancel_);
    footer->addWidget(apply_);
    column->addLayout(footer);

    connect(search_, &QPushButton::clicked, this, [this] { model_.chooseSearchFolder(); });
    connect(recheck_, &QPushButton::clicked, this, [this] { model_.recheck(); });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The work is stopped before the window is asked to close.
        model_.cancel();
        model_.close();
    });
    connect(apply_, &QPushButton::clicked, this, [this] { model_.applySelected(); });
    // A plain widget has no default button of its own: Return presses Apply Selected.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        // Works while the focus is on this widget or one of its children, and not from other
        // windows.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (apply_->isEnabled())
                apply_->click();
        });
    }
    // Slots run in the order they were connected, and the adapter connected in its constructor
    // above. It has therefore taken over the new rows by the time refresh() lays out the list;
    // connected earlier, refresh() would measure the old set.
    connect(&model_, &OriginalRecoveryDialogModel::changed, this, &OriginalRecoveryDialog::refresh);
    // Sets the first state of the buttons, labels and spinner, which would otherwise wait for the
    // model's first change.
    refresh();
}

void OriginalRecoveryDialog::refresh()
{
    const bool idle = !model_.scanning() && !model_.applying();
    search_->setEnabled(idle);
    recheck_->setEnabled(idle);
    spinner_->setVisible(model_.scanning());
    // Reads, for example, "3 of 12 selected", where the total counts the rows without candidates
    // too.
    count_->setText(QString::number(model_.selectedCount()) + QStringLiteral(" of ") +
                    QString::number(model_.rows().size()) + QStringLiteral(" selected"));
    message_->setText(model_.message());
    // The model decides this, and the Return shortcut follows it through the button's enabled
    // state.
    apply_->setEnabled(model_.canApply());
    // Heights change with the candidates and the search state; the entries are laid out again.
    list_->doItemsLayout();
    list_->viewport()->update();
}

} // namespace pondlark
