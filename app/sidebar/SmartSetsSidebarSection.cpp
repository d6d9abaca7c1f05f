// The smart-sets section: rows rebuilt only when the listed sets change, their looks and the
// enabling of every control from the state of each show, and the editor opened on the draft.
#include "sidebar/SmartSetsSidebarSection.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/EditContext.h"
#include "sidebar/SidebarWidgets.h"
#include "sidebar/SmartCatalogSetEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

namespace {

// The custom context menu policy turns a right click into customContextMenuRequested. A button
// whose signal is not connected simply shows no menu.
QToolButton *rowButton(const QString &text, const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(TintedIcon::make(symbol, 14, AppPalette::secondaryText().resolve(button->palette())));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    return button;
}

// Called for every show, so an unchanged weight returns early and spares the widget a new font and
// the layout work that follows it.
void setBold(QWidget &widget, bool bold)
{
    QFont font = widget.font();
    if (font.bold() == bold)
        return;
    font.setBold(bold);
    widget.setFont(font);
}

// Adds an item that calls the function with the given arguments. Function and arguments are copied
// into the connection, so the item keeps working with the values it was built from even if the
// section's state or actions are replaced while the menu is open. An empty function gives a
// disabled item, whatever the enabled argument says.
template <class Function, class... Arguments>
QAction *addItem(QMenu &menu, const QString &title, bool enabled, const Function &function, Arguments... arguments)
{
    QAction *action = menu.addAction(title);
    action->setEnabled(enabled && static_cast<bool>(function));
    QObject::connect(action, &QAction::triggered, &menu, [function, arguments...] {
        if (function)
            function(arguments...);
    });
    return action;
}

} // namespace

// The list of sets: as tall as its rows, clicks on a row, the menu of a row.
class SmartSetListView : public QListView {
public:
    // Selection, focus and scroll bars are all off: the active row is marked by the model's
    // ActiveRole, and the section fixes the list's height to the sum of its rows, so there is
    // nothing to scroll.
    explicit SmartSetListView(SmartSetsSidebarSection &section) : QListView(&section), section_(section)
    {
        setObjectName(QStringLiteral("smartSetList"));
        setFrameShape(QFrame::NoFrame);
        setSelectionMode(QAbstractItemView::NoSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(false);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    std::function<void(const Uuid &)> clicked;

protected:
    // A row's looks only: its height changes are told apart (sizeHintChanged), so the list's own
    // answer, laying out every row again and repainting them all, is left out.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override
    {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    }

    // The row is the one under the pointer at release. Other buttons, the space beside the rows
    // and an unset handler are ignored.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QListView::mouseReleaseEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || !index.isValid() || !clicked)
            return;
        // The view shows the row model directly, with no sorting or filtering between them, so a
        // view row is also the index into rows().
        clicked(section_.smartSetRows().rows()[static_cast<std::size_t>(index.row())].id);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid())
            return;
        const Uuid id = section_.smartSetRows().rows()[static_cast<std::size_t>(index.row())].id;
        // smartSetMenu gives null for an id that is no longer listed, and then nothing opens. exec
        // returns when the menu closes, and the menu is destroyed at the end of this block.
        if (std::unique_ptr<QMenu> menu = section_.smartSetMenu(id, this))
            menu->exec(event->globalPos());
    }

private:
    SmartSetsSidebarSection &section_;
};

// Takes what the section needs from the browser as one snapshot. The sets come from the caller,
// since they belong to the session, and the editor's draft and session ID are not filled in here.
SmartSetsSectionState SmartSetsSectionState::read(const CatalogBrowserModel &browser,
                                                  const std::vector<CatalogSmartSet> &sets)
{
    SmartSetsSectionState state;
    state.progress = SmartResultsProgressState::read(browser);
    state.smartSets = sets;
    // The count says nothing about which set it belongs to. countTextOf shows it only for the
    // active set, and only while the two keys compared below are equal.
    state.membershipCount = static_cast<std::int64_t>(browser.smartMembershipIDs().size());
    state.evaluationKeyCurrent = browser.currentSmartEvaluationKey() == browser.smartEvaluationKey();
    state.resultsAreCurrent = browser.isSmartEvaluationCurrent();
    state.lastImport = browser.lastImportMembership();
    state.isBulkImporting = browser.isBulkImporting();
    return state;
}

// Fills in only what the browser can do by itself: the availability commands and the three views.
// The actions for editing, saving and deleting sets are not touched, and a control whose action is
// empty is disabled.
SmartSetsSectionActions SmartSetsSectionActions::ofBrowser(CatalogBrowserModel &browser)
{
    QPointer<CatalogBrowserModel> model(&browser);
    SmartSetsSectionActions actions;
    actions.availability = SmartAvailabilityActions::of(browser);
    actions.showMissingOriginals = [model] {
        if (model)
            model->filters().showMissingOriginals();
    };
    actions.showLastImport = [model] {
        if (model)
            model->showLastImport();
    };
    actions.showSmartSet = [model](const Uuid &id) {
        // The change of view goes through the browser's history under a title. The inner function
        // has its own copy of the id and its own weak pointer, so it depends neither on the
        // caller's reference nor on the model still being there when it runs.
        if (model)
            model->history().changeBrowserState(QStringLiteral("Showing Smart Set"), [model, id] {
                if (model)
                    model->showSmartSet(id);
            });
    };
    return actions;
}

// The result points into smartSets and holds only until that vector changes. It is also null when
// the active facet names a set that is no longer in the list.
const CatalogSmartSet *SmartSetsSectionState::selectedSmartSet() const
{
    if (progress.activeFacet.kind != SidebarFacet::Kind::smartCatalogSet)
        return nullptr;
    for (const CatalogSmartSet &set : smartSets) {
        if (progress.activeFacet == SidebarFacet::smartCatalogSet(set.id))
            return &set;
    }
    return nullptr;
}

SmartSetsSidebarSection::SmartSetsSidebarSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("smartSetsSection"));
    // As wide as the sidebar column, however long a name or button text: the block scrolls only
    // up and down.
    setMinimumWidth(1);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Smart Sets"), this);
    QFont headline = title->font();
    headline.setPixelSize(13);
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    header->addWidget(title);
    header->addStretch(1);
    newSet_ = new QToolButton(this);
    newSet_->setAutoRaise(true);
    newSet_->setIcon(TintedIcon::make(QStringLiteral("plus"), 12, AppPalette::secondaryText().resolve(palette())));
    newSet_->setToolTip(QStringLiteral("New Smart Set"));
    newSet_->setAccessibleName(QStringLiteral("New Smart Set"));
    connect(newSet_, &QToolButton::clicked, this, &SmartSetsSidebarSection::newSmartSet);
    header->addWidget(newSet_);
    stack->addLayout(header);

    missingOriginals_ = rowButton(QStringLiteral("Missing Originals"), QStringLiteral("externaldrive.badge.exclamationmark"), this);
    connect(missingOriginals_, &QToolButton::clicked, this, [this] {
        // The view shows the cached availability at once; the check then brings it up to date.
        callIfSet(actions_.showMissingOriginals);
        // A list sorted by file size needs the sizes too, so the check is told to include them.
        callIfSet(actions_.availability.refreshOriginalAvailability, state_.progress.sortedByFileSize);
    });
    stack->addWidget(missingOriginals_, 0, Qt::AlignLeft);

    // Created without a text: show writes the label together with the current count.
    lastImport_ = rowButton(QString(), QStringLiteral("square.and.arrow.down.on.square"), this);
    lastImport_->setToolTip(
        QStringLiteral("Items added by the most recent import or folder sync in this window. Not saved with the catalog."));
    connect(lastImport_, &QToolButton::clicked, this, [this] { callIfSet(actions_.showLastImport); });
    // The position arrives in the button's coordinates and the menu wants a global one. A new menu
    // is built for each request, so it reflects the state of that moment.
    connect(lastImport_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (std::unique_ptr<QMenu> menu = lastImportMenu(this))
            menu->exec(lastImport_->mapToGlobal(at));
    });
    stack->addWidget(lastImport_, 0, Qt::AlignLeft);
    lastImportCaption_ = makeSidebarCaption(QString(), this);
    stack->addWidget(lastImportCaption_);

    auto *list = new SmartSetListView(*this);
    list->clicked = [this](const Uuid &id) { callIfSet(actions_.showSmartSet, id); };
    list_ = list;
    rowModel_ = new SmartSetRowModel(this);
    list_->setModel(rowModel_);
    auto *delegate = new SmartSetRowDelegate(list_);
    list_->setItemDelegate(delegate);
    // The list view lays out its rows again on the delegate's sizeHintChanged. The model's signal
    // is passed on through it because the view's own dataChanged leaves the layout alone; without
    // this, a count line that appears would have no room.
    connect(rowModel_, &SmartSetRowModel::rowHeightChanged, delegate, &QAbstractItemDelegate::sizeHintChanged);
    // The fixed height depends on the number of rows and on which of them have a count line. A
    // reset can change both, rowHeightChanged the second, so both lead to fitListHeight.
    connect(rowModel_, &QAbstractItemModel::modelReset, this, &SmartSetsSidebarSection::fitListHeight);
    connect(rowModel_, &SmartSetRowModel::rowHeightChanged, this, &SmartSetsSidebarSection::fitListHeight);
    stack->addWidget(list_);

    evaluating_ = new QWidget(this);
    auto *evaluatingLine = new QHBoxLayout(evaluating_);
    evaluatingLine->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(evaluating_);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    evaluatingLine->addWidget(spinner);
    auto *evaluatingText = makeSidebarCaption(QString(), evaluating_);
    evaluatingText->setText(QStringLiteral("Evaluating Smart Set\u2026"));
    evaluatingLine->addWidget(evaluatingText, 1);
    stack->addWidget(evaluating_);

    availability_ = new SmartAvailabilityControls(this);
    stack->addWidget(availability_);

    saveResults_ = new QPushButton(QStringLiteral("Save Results as Catalog Set\u2026"), this);
    saveResults_->setFlat(true);
    connect(saveResults_, &QPushButton::clicked, this, [this] { callIfSet(actions_.saveResultsAsCatalogSet); });
    stack->addWidget(saveResults_, 0, Qt::AlignLeft);
    stack->addStretch(1);

    // Gives every control its state before the first show from outside. The arguments are the
    // section's own members, so the sets compare equal and the row model is left as it is.
    show(state_, actions_);
}

// Chooses between a reset and small updates. A different id, title, support flag, order or number
// of rows resets the model; otherwise each row only gets its new look. Renaming a set resets the
// list, while changing only its rules does not, as long as it stays supported.
void SmartSetRowModel::setRows(std::vector<Row> rows)
{
    // The sizes are compared first because std::equal reads as many elements from rows_ as the new
    // list has.
    const bool sameRows = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row &left, const Row &right) {
                              return left.id == right.id && left.title == right.title && left.supported == right.supported;
                          });
    if (!sameRows) {
        beginResetModel();
        // Replaces the whole vector, so pointers to rows handed out earlier are no longer valid.
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t index = 0; index < rows.size(); ++index)
        setLook(static_cast<int>(index), rows[index].active, std::move(rows[index].countText));
}

// Updates one row and announces only real changes. The row must exist; the index is not checked.
void SmartSetRowModel::setLook(int row, bool active, QString countText)
{
    Row &shown = rows_[static_cast<std::size_t>(row)];
    if (shown.active == active && shown.countText == countText)
        return;
    // Only the step between no count and some count changes the height. From an empty text to "12
    // matching items" the row grows by a line; from 12 to 15 it is merely repainted.
    const bool heightChanged = shown.countText.isEmpty() != countText.isEmpty();
    shown.active = active;
    shown.countText = std::move(countText);
    const QModelIndex changed = index(row);
    // Announced after the fields are stored, because the listeners read the rows back: the
    // delegate when it paints, fitListHeight when it adds up the heights.
    Q_EMIT dataChanged(changed, changed);
    if (heightChanged)
        Q_EMIT rowHeightChanged(changed);
}

// Gives -1 for an id that is not listed, which callers must test before using it as an index.
int SmartSetRowModel::rowOf(const Uuid &id) const
{
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (rows_[index].id == id)
            return static_cast<int>(index);
    }
    return -1;
}

int SmartSetRowModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SmartSetRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row &row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    // The count is drawn apart from the title, so a screen reader gets both in one text, such as
    // "Holiday, 12 matching items".
    case Qt::AccessibleTextRole:
        return row.countText.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.countText;
    case CountTextRole:
        return row.countText;
    case ActiveRole:
        return row.active;
    case SupportedRole:
        return row.supported;
    default:
        return {};
    }
}

// Draws the glyph and the name in a first line of rowHeight, and the count, when there is one, in
// a second line of countHeight below it. sizeHint and fitListHeight rest on the same two heights,
// so a change to this arrangement has to be made in all three.
void SmartSetRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    const QPalette &palette = option.palette;
    const QRect line(option.rect.left(), option.rect.top(), option.rect.width(), rowHeight);
    const QColor secondary = AppPalette::secondaryText().resolve(palette);
    const QRect glyph(line.left() + 2, line.top() + (rowHeight - 14) / 2, 14, 14);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The tinted glyph is kept between paints and shared by all rows. It is made anew only when
    // the secondary colour or the screen's pixel ratio differs, as after a palette change or a
    // move to another screen.
    if (glyph_.isNull() || glyphColor_ != secondary.rgba() || glyphRatio_ != ratio) {
        glyph_ = TintedIcon::make(QStringLiteral("line.3.horizontal.decrease.circle"), 14, secondary)
                     .pixmap(QSize(14, 14), ratio);
        glyphColor_ = secondary.rgba();
        glyphRatio_ = ratio;
    }
    painter->drawPixmap(glyph, glyph_);
    QFont font = option.font;
    font.setPixelSize(13);
    // Set before the name is measured below, since bold text is wider and would otherwise be
    // elided too late.
    font.setBold(index.data(SmartSetRowModel::ActiveRole).toBool());
    painter->setFont(font);
    painter->setPen(AppPalette::titleText().resolve(palette));
    // The glyph takes the pixels from 2 to 16, and the text starts at 14 + 8 = 22, which leaves a
    // gap of 6. It ends 2 pixels before the right edge.
    const QRect text = line.adjusted(glyph.width() + 8, 0, -2, 0);
    // Names come from the catalog: drawn as plain text, elided.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    const QString count = index.data(SmartSetRowModel::CountTextRole).toString();
    if (!count.isEmpty()) {
        QFont caption = option.font;
        caption.setPixelSize(11);
        painter->setFont(caption);
        painter->setPen(secondary);
        // QRect's bottom is the last row inside the rectangle, so one more is the first pixel row
        // below the title line.
        painter->drawText(QRect(text.left(), line.bottom() + 1, text.width(), countHeight), Qt::AlignLeft | Qt::AlignTop,
                          count);
    }
    painter->restore();
}

// The width of 1 keeps a long name from asking for more room; paint elides it to the rectangle it
// is given.
QSize SmartSetRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return {1, index.data(SmartSetRowModel::CountTextRole).toString().isEmpty() ? rowHeight : rowHeight + countHeight};
}

SmartSetsSidebarSection *
SmartSetsSidebarSection::following(CatalogBrowserModel &browser, EditContext *edit,
                                   SmartSetsSectionActions actions,
                                   std::function<void(SmartSetsSectionState &)> editorState, QWidget *parent)
{
    // The parent owns the section and the section owns the follower, whose refresh holds both as
    // plain pointers. That refresh goes away with the follower and so cannot run after either of
    // them is gone.
    auto *section = new SmartSetsSidebarSection(parent);
    QPointer<CatalogBrowserModel> model(&browser);
    // Starts without a refresh, because the refresh itself needs the follower to connect a session
    // to it. setRefresh supplies it below.
    auto *follower = new CoalescedRefresh(section, {});
    // The sets live in the session, which a window replaces when another catalog opens; its
    // commits are followed for whichever session the browser shows.
    auto hooked = std::make_shared<std::pair<const CatalogDocumentSession *, QMetaObject::Connection>>();
    // The follower keeps a copy of this function and the original is called once at the end. The
    // session hook is shared between the two, so the follower's copy knows what the first call
    // connected and does not connect the same session twice.
    auto refresh = [section, model, follower, hooked, actions = std::move(actions),
                    editorState = std::move(editorState)] {
        if (!model)
            return;
        CatalogDocumentSession &session = model->session();
        if (hooked->first != &session) {
            // On the first run there is no connection yet, and disconnecting an empty one does
            // nothing.
            QObject::disconnect(hooked->second);
            hooked->first = &session;
            hooked->second = QObject::connect(&session, &CatalogDocumentSession::objectWillChange, follower,
                                              &CoalescedRefresh::schedule);
        }
        SmartSetsSectionState state = SmartSetsSectionState::read(*model, session.smartSets());
        // Runs between reading and showing, so the caller can add what the browser does not know,
        // such as the draft being edited.
        if (editorState)
            editorState(state);
        section->show(state, actions);
    };
    follower->setRefresh(refresh);
    follower->follow(browser);
    // The edit context is optional; without one, only the browser and the session bring a refresh.
    if (edit)
        QObject::connect(edit, &EditContext::objectWillChange, follower, &CoalescedRefresh::schedule);
    // Shows the present state at once and connects the first session, instead of waiting for an
    // announcement.
    refresh();
    return section;
}

SmartSetsSidebarSection::~SmartSetsSidebarSection()
{
    // The editor is a child of the window, not of the section, and would outlive it, while its
    // save action and its finished handler refer to the section. Deleting null is harmless when no
    // editor is open.
    delete editor_.data();
}

// Copies the state field by field before touching a widget, because the helpers called further
// down read state_ and actions_ rather than the arguments. A field added to the state has to be
// copied here as well, or it never reaches the section.
void SmartSetsSidebarSection::show(const SmartSetsSectionState &state, const SmartSetsSectionActions &actions)
{
    // The sets are copied and listed anew only when they changed: most shows follow an
    // evaluation or a change of facet, which change the looks of a row or two.
    const bool setsChanged = state.smartSets != state_.smartSets;
    if (setsChanged)
        state_.smartSets = state.smartSets;
    state_.progress = state.progress;
    state_.membershipCount = state.membershipCount;
    state_.evaluationKeyCurrent = state.evaluationKeyCurrent;
    state_.resultsAreCurrent = state.resultsAreCurrent;
    if (!(state.lastImport == state_.lastImport))
        state_.lastImport = state.lastImport;
    state_.isBulkImporting = state.isBulkImporting;
    state_.editorDraft = state.editorDraft;
    state_.editorSessionID = state.editorSessionID;
    actions_ = actions;
    const SidebarFacet &active = state_.progress.activeFacet;
    setBold(*missingOriginals_, active == SidebarFacet::of(SidebarFacet::Kind::offlineMedia));
    setBold(*lastImport_, active == SidebarFacet::of(SidebarFacet::Kind::lastImport));
    const std::size_t present = state_.lastImport.presentIDs.size();
    lastImport_->setText(QStringLiteral("Last Import (") + QString::number(present) + QLatin1Char(')'));
    // The caption explains an empty import, so it takes its text and its place only when no item
    // is present.
    lastImportCaption_->setVisible(present == 0);
    if (present == 0)
        lastImportCaption_->setText(state_.lastImport.emptyStateText());
    missingOriginals_->setEnabled(static_cast<bool>(actions_.showMissingOriginals));
    lastImport_->setEnabled(static_cast<bool>(actions_.showLastImport));
    newSet_->setEnabled(static_cast<bool>(actions_.beginSmartSetEditing));

    showRows(setsChanged);
    evaluating_->setVisible(state_.progress.evaluationPending);
    availability_->show(state_.progress, actions_.availability);
    const CatalogSmartSet *selected = state_.selectedSmartSet();
    // Saving needs results that are current. If a smart set is selected it must also be fully
    // supported; with any other facet active, selected is null and that condition falls away.
    saveResults_->setEnabled(static_cast<bool>(actions_.saveResultsAsCatalogSet) && state_.resultsAreCurrent &&
                             (!selected || selected->isFullySupported()));
    showEditor();
}

// The browser has one membership count, that of the active set, so every other row gets an empty
// text. The active one is empty too while an evaluation is pending, when the keys differ or when
// the set is unsupported, and the row then loses its second line.
QString SmartSetsSidebarSection::countTextOf(const Uuid &id, bool supported) const
{
    if (!isActive(id) || state_.progress.evaluationPending || !state_.evaluationKeyCurrent || !supported)
        return {};
    return QString::number(state_.membershipCount) + QStringLiteral(" matching items");
}

void SmartSetsSidebarSection::showRows(bool setsChanged)
{
    // A row offers a click and a menu, so the list stays enabled while there is an action to show
    // a set or to delete one.
    list_->setEnabled(static_cast<bool>(actions_.showSmartSet) || static_cast<bool>(actions_.deleteSmartSet));
    if (!setsChanged) {
        // Only the rows whose looks changed are drawn again; an evaluation changes the active one.
        const std::vector<SmartSetRowModel::Row> &rows = rowModel_->rows();
        for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
            const SmartSetRowModel::Row &row = rows[static_cast<std::size_t>(index)];
            // Called for every row, but setLook returns at once where nothing changed. When the
            // active set moves from one row to another, only those two rows are announced.
            rowModel_->setLook(index, isActive(row.id), countTextOf(row.id, row.supported));
        }
        return;
    }
    // Changed sets do not always mean changed rows, so the complete list is built and setRows
    // decides whether a reset is needed.
    std::vector<SmartSetRowModel::Row> rows;
    rows.reserve(state_.smartSets.size());
    for (const CatalogSmartSet &set : state_.smartSets) {
        SmartSetRowModel::Row row;
        row.id = set.id;
        row.supported = set.isFullySupported();
        row.title = QString::fromStdString(set.name);
        // The suffix becomes part of the title, so it is also elided and read aloud with the name.
        if (!row.supported)
            row.title += QStringLiteral(" (unsupported)");
        row.active = isActive(set.id);
        row.countText = countTextOf(set.id, row.supported);
        rows.push_back(std::move(row));
    }
    rowModel_->setRows(std::move(rows));
}

// Adds up the same heights that sizeHint reports. Three rows of which one shows a count give three
// times rowHeight plus one countHeight. As the list has no scroll bars, a height that is too small
// would cut off the last rows.
void SmartSetsSidebarSection::fitListHeight()
{
    int height = 0;
    for (const SmartSetRowModel::Row &row : rowModel_->rows())
        height += row.countText.isEmpty() ? SmartSetRowDelegate::rowHeight
                                          : SmartSetRowDelegate::rowHeight + SmartSetRowDelegate::countHeight;
    if (list_->height() != height)
        list_->setFixedHeight(height);
    // An empty list is hidden, so that the layout leaves no gap for it.
    list_->setVisible(height > 0);
}

// The result points into state_.smartSets and holds until a show brings changed sets. Whoever
// needs the set for longer copies it, as the menu items do.
const CatalogSmartSet *SmartSetsSidebarSection::listedSet(const Uuid &id) const
{
    for (const CatalogSmartSet &set : state_.smartSets) {
        if (set.id == id)
            return &set;
    }
    return nullptr;
}

bool SmartSetsSidebarSection::isActive(const Uuid &id) const
{
    return state_.progress.activeFacet == SidebarFacet::smartCatalogSet(id);
}

std::unique_ptr<QMenu> SmartSetsSidebarSection::lastImportMenu(QWidget *parent) const
{
    auto menu = std::make_unique<QMenu>(parent);
    // Nothing can be saved from an import without present items, nor while a bulk import is
    // running.
    const bool enabled = !state_.lastImport.presentIDs.empty() && !state_.isBulkImporting;
    // Held weakly, and the actions are read when the item is chosen, so the item uses those of the
    // latest show.
    QPointer<const SmartSetsSidebarSection> section(this);
    // The wrapper is created only when there is a save action. Otherwise an empty function is
    // passed and addItem disables the item; a wrapper around an empty action would look enabled
    // and do nothing.
    addItem(*menu, QStringLiteral("Save Results as Catalog Set\u2026"), enabled,
            actions_.saveResultsAsCatalogSet ? std::function<void()>([section] {
                if (!section)
                    return;
                // The results saved are those of the Last Import view.
                if (!(section->state_.progress.activeFacet == SidebarFacet::of(SidebarFacet::Kind::lastImport)))
                    callIfSet(section->actions_.showLastImport);
                callIfSet(section->actions_.saveResultsAsCatalogSet);
            })
                                             : std::function<void()>());
    return menu;
}

// Gives null for an id that is not listed. The items get copies of the set as it was when the menu
// was built.
std::unique_ptr<QMenu> SmartSetsSidebarSection::smartSetMenu(const Uuid &id, QWidget *parent) const
{
    const CatalogSmartSet *set = listedSet(id);
    if (!set)
        return nullptr;
    auto menu = std::make_unique<QMenu>(parent);
    const bool supported = set->isFullySupported();
    // Only a fully supported set can be edited. The set is wrapped in an optional, the form in
    // which newSmartSet also passes its draft.
    addItem(*menu, QStringLiteral("Edit Smart Set\u2026"), supported, actions_.beginSmartSetEditing,
            std::optional<CatalogSmartSet>(*set));
    // The results on screen belong to the active set, so the item is disabled for every other row
    // even if that set could be evaluated.
    addItem(*menu, QStringLiteral("Save Results as Catalog Set\u2026"),
            isActive(id) && state_.resultsAreCurrent && supported, actions_.saveResultsAsCatalogSet);
    // Also offered for an unsupported set, for which the two items above are disabled.
    addItem(*menu, QStringLiteral("Delete Smart Set\u2026"), true, actions_.deleteSmartSet, *set);
    return menu;
}

// The row as the model holds it, or null for an unknown id. The pointer is valid until the model's
// next reset.
const SmartSetRowModel::Row *SmartSetsSidebarSection::smartSetRow(const Uuid &id) const
{
    const int row = rowModel_->rowOf(id);
    return row < 0 ? nullptr : &rowModel_->rows()[static_cast<std::size_t>(row)];
}

SmartCatalogSetEditor *SmartSetsSidebarSection::editor() const
{
    return editor_.data();
}

// Only asks for the editing to begin. The editor opens when a later show carries the draft. The
// random id matters there, because showEditor tells drafts apart by their ids and so sees each new
// set as another draft.
void SmartSetsSidebarSection::newSmartSet()
{
    CatalogSmartSet set;
    set.id = Uuid::random();
    callIfSet(actions_.beginSmartSetEditing, std::optional<CatalogSmartSet>(std::move(set)));
}

// Makes the open editor follow the draft in the state, comparing only the ids. From none to A an
// editor opens, from A to B the first is closed and another opens, and from A to none it is
// closed. A changed name or rule under the same id does not touch the open editor, which works on
// its own copy.
void SmartSetsSidebarSection::showEditor()
{
    const std::optional<Uuid> draftID =
        state_.editorDraft ? std::optional<Uuid>(state_.editorDraft->id) : std::optional<Uuid>();
    // The same draft keeps its editor, also one the user has closed while the draft stays.
    if (draftID == editorDraftID_)
        return;
    if (editor_) {
        SmartCatalogSetEditor *previous = editor_;
        // Cleared and disconnected before closing, because closing a dialog emits finished. The
        // handler below would then call endSmartSetEditing although the state already holds
        // another draft or none.
        editor_ = nullptr;
        previous->disconnect(this);
        previous->close();
    }
    editorDraftID_ = draftID;
    if (!state_.editorDraft)
        return;
    // An exception from the save action passes through to the editor, which shows its text and
    // stays open.
    auto save = [this](const CatalogSmartSet &edited) {
        // The session is the one the controller holds at the moment of saving.
        if (actions_.saveSmartSet)
            actions_.saveSmartSet(edited, state_.editorSessionID);
    };
    editor_ = new SmartCatalogSetEditor(*state_.editorDraft, save, window());
    // Closing destroys the dialog, so neither the handler below nor the replacement above deletes
    // it.
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    // Comes after a save as well as after a cancel. editorDraftID_ keeps its value here, which is
    // what stops the next show with the same draft from opening the editor again.
    connect(editor_, &QDialog::finished, this, [this] {
        editor_ = nullptr;
        callIfSet(actions_.endSmartSetEditing);
    });
    // open makes the dialog modal to its window and returns at once, so show is not held up while
    // the user edits.
    editor_->open();
}

} // namespace pondlark
