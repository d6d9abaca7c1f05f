/*
 * Shows the browser's items as a table whose state comes from outside: setInputs takes a snapshot,
 * hands the columns to the header and the content to the model, then reports, repaints or scrolls
 * as needed. Clicks on rows and headers leave through bindings_ and actions_, while Qt's own
 * selection and sorting stay off. The row delegate paints from inputs_ and model_, and a thumbnail
 * missing from the cache makes thumbnail() schedule a load that ends in a repaint. Scrolling,
 * resizing and showing run reportRows, which posts the rows near the viewport as thumbnail demand;
 * hiding or destroying the view withdraws it. The last report also decides whether a delayed load
 * still goes ahead.
 */
#include "grid/MediaListView.h"

#include "appearance/AppPalette.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "grid/BrowserRowViewSupport.h"
#include "platform/MainThread.h"
#include "preview/ThumbnailImageView.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pondlark {

namespace {

// Manhattan distance in pixels at which a press becomes a drag: moving 2 across and 1 down gives 3
// and stays a click, 2 and 2 gives 4 and drags.
constexpr int dragDistance = 4;

} // namespace

// Paints every cell: the selection from the bound set, the list's own colours, the thumbnail.
class MediaListRowDelegate : public QStyledItemDelegate {
public:
    explicit MediaListRowDelegate(MediaListView *view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto &model = view_->model_;
        const auto &items = model.items();
        if (index.row() < 0 || static_cast<std::size_t>(index.row()) >= items.size())
            return;
        const BrowserItem &item = items[static_cast<std::size_t>(index.row())];
        const MediaListColumn &column = model.columns()[static_cast<std::size_t>(index.column())];
        const QPalette &colors = view_->palette();
        const bool selected = view_->inputs_.state.selectedItemIDs.contains(item.id);
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, selected ? AppPalette::well().resolve(colors) : AppPalette::canvas().resolve(colors));

        const double padding = MediaListColumns::cellPadding;
        QRectF text(cell.left() + padding, cell.top(), cell.width() - 2 * padding, cell.height());
        const bool showsNames = view_->inputs_.state.showsFileNames;
        if (column.kind == MediaListColumn::Kind::name) {
            // QRect's centre is a whole pixel, so 0.5 moves it to the middle of that pixel: a cell
            // covering pixels 0 to 30 has its centre at 15 and its middle at 15.5.
            const QRectF well(cell.left() + padding, cell.center().y() - MediaListColumns::thumbnailHeight / 2 + 0.5,
                              MediaListColumns::thumbnailWidth, MediaListColumns::thumbnailHeight);
            painter->fillRect(well, AppPalette::well().resolve(colors));
            if (auto image = view_->thumbnail(item)) {
                painter->setClipRect(well);
                drawFittedImage(*painter, well, *image);
                // The clip has to go before the text is drawn, or the file name to the right of
                // the well would be cut away.
                painter->setClipping(false);
            }
            // setLeft keeps the right edge, so the text gets narrower rather than moving, and the
            // eliding below works with the width that remains.
            text.setLeft(well.right() + 8);
            painter->setFont(view_->font());
            painter->setPen(colors.color(QPalette::Text));
        } else if (column.kind == MediaListColumn::Kind::path) {
            painter->setFont(MediaListColumns::pathFont());
            painter->setPen(AppPalette::secondaryText().resolve(colors));
        } else {
            painter->setFont(MediaListColumns::cellFont(12));
            painter->setPen(AppPalette::titleText().resolve(colors));
        }
        const QString value = MediaListColumns::cellText(column, item, showsNames, view_->inputs_.state.metadataDateFormat,
                                                         model.originalFacts(item));
        if (!value.isEmpty()) {
            const QString shown = painter->fontMetrics().elidedText(value, Qt::ElideRight, static_cast<int>(text.width()));
            painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        QColor line = AppPalette::hairline().resolve(colors);
        line.setAlphaF(0.65f);
        // QRect::bottom() is the last pixel row inside the cell, so the line stays within it: a
        // cell at top 0 with height 30 gets its line at 29. It is drawn last, over the background.
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), line);
        painter->restore();
    }

private:
    MediaListView *view_;
};

MediaListModel::MediaListModel(QObject *parent) : QAbstractTableModel(parent) {}

// Returns true when the model was reset. Besides the items and columns, a change of the file name
// switch or the date format also resets, as both feed the text that data() returns.
bool MediaListModel::setContent(const BrowserItemsInput &items, std::vector<MediaListColumn> columns,
                                bool showsFileNames, const BrowserMetadataDateFormat &format)
{
    if (hasContent_ && items == items_ && columns == columns_ && showsFileNames == showsFileNames_ && format == format_) {
        // The same revision may hand a new list object; keep reading the window's current one.
        items_ = items;
        return false;
    }
    // The members change only between the begin and end calls, so views never see a row count from
    // one list with columns from another. endResetModel emits modelReset, on which MediaListView
    // clears its thumbnail requests and sets the column widths before this method returns.
    beginResetModel();
    items_ = items;
    columns_ = std::move(columns);
    showsFileNames_ = showsFileNames;
    format_ = format;
    hasContent_ = true;
    endResetModel();
    return true;
}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must give 0; columnCount keeps the same rule.
    return parent.isValid() ? 0 : static_cast<int>(items_.count());
}

int MediaListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // Row and column are used unchecked beyond isValid(), so the index must come from this model
    // in its current state, not from before a reset.
    const BrowserItem &item = items_.items()[static_cast<std::size_t>(index.row())];
    return MediaListColumns::cellText(columns_[static_cast<std::size_t>(index.column())], item, showsFileNames_, format_,
                                      originalFacts(item));
}

// Compares both sets first, so handing in equal sets costs no repaint. The row count stays the
// same, so dataChanged over the whole table is enough and the scroll position is kept.
bool MediaListModel::setOriginalStates(MediaGridItemIDSet missing, MediaGridItemIDSet unreadable)
{
    if (missing == missingOriginalItemIDs_ && unreadable == unreadableImageItemIDs_)
        return false;
    missingOriginalItemIDs_ = std::move(missing);
    unreadableImageItemIDs_ = std::move(unreadable);
    // With no rows or no columns the last index would be built from -1 and be invalid, so the
    // signal is left out; the method still returns true.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    return true;
}

BrowserItem::CardFacts MediaListModel::originalFacts(const BrowserItem &item) const
{
    // The first and third facts are looked up in the sets from setOriginalStates; the second is
    // fixed at false here. The paint delegate and data() both go through this method, so they
    // agree on the cell text.
    return {missingOriginalItemIDs_.contains(item.id), false, unreadableImageItemIDs_.contains(item.id)};
}

QVariant MediaListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        static_cast<std::size_t>(section) >= columns_.size())
        return {};
    return columns_[static_cast<std::size_t>(section)].title;
}

MediaListHeaderView::MediaListHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFixedHeight(static_cast<int>(MediaListColumns::headerHeight));
    setSectionsMovable(false);
    setHighlightSections(false);
    // Qt's indicator stays off because paintSection draws its own chevron.
    setSortIndicatorShown(false);
    setStretchLastSection(true);
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(1);
}

// Keeps a copy of the columns for painting, since paintSection takes titles and sort keys from
// here and not from the model. It must be called with the same columns the model gets, or labels
// and sections drift apart.
void MediaListHeaderView::setSort(const std::vector<MediaListColumn> &columns, BrowserSortKey key, bool ascending)
{
    if (columns == columns_ && key == sortKey_ && ascending == sortAscending_)
        return;
    columns_ = columns;
    sortKey_ = key;
    sortAscending_ = ascending;
    viewport()->update();
}

void MediaListHeaderView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), AppPalette::panel().resolve(palette()));
    // Only one painter may be active on the viewport at a time, so this one ends before the base
    // class opens its own to paint the sections.
    painter.end();
    QHeaderView::paintEvent(event);
    QPainter line(viewport());
    // Drawn after the base class, since each section fills its whole rectangle and would cover the
    // line.
    line.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), AppPalette::hairline().resolve(palette()));
}

void MediaListHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (logicalIndex < 0 || static_cast<std::size_t>(logicalIndex) >= columns_.size())
        return;
    const MediaListColumn &column = columns_[static_cast<std::size_t>(logicalIndex)];
    painter->save();
    painter->fillRect(rect, AppPalette::panel().resolve(palette()));
    const QColor color = AppPalette::secondaryText().resolve(palette());
    double x = rect.left() + MediaListColumns::cellPadding;
    // The name header leaves the thumbnail column's width free.
    if (column.kind == MediaListColumn::Kind::name)
        x += 34 + 4;
    const QFont font = MediaListColumns::cellFont(11, true);
    painter->setFont(font);
    painter->setPen(color);
    const QFontMetricsF metrics(font);
    const double right = rect.right() - MediaListColumns::cellPadding;
    // The limit is held at 0 when a section is too narrow for its padding, as right - x is then
    // negative.
    const QString title = metrics.elidedText(column.title, Qt::ElideRight, std::max(0.0, right - x));
    painter->drawText(QRectF(x, rect.top(), right - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (column.sortKey == sortKey_) {
        // The chevron of the sort direction, at 8 points after the title.
        const double cx = x + metrics.horizontalAdvance(title) + 4 + 4;
        const double cy = rect.center().y() + 0.5;
        QPainterPath chevron;
        // y grows downwards, so a tip at cy - 2 between ends at cy + 2 points up for ascending
        // order.
        if (sortAscending_) {
            chevron.moveTo(cx - 3.5, cy + 2);
            chevron.lineTo(cx, cy - 2);
            chevron.lineTo(cx + 3.5, cy + 2);
        } else {
            chevron.moveTo(cx - 3.5, cy - 2);
            chevron.lineTo(cx, cy + 2);
            chevron.lineTo(cx + 3.5, cy - 2);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(chevron);
    }
    painter->restore();
}

// Without a loader or viewport priority the shared ones are used. Both are kept as plain pointers
// and must outlive the view, whose destructor still calls viewport_. In the initialisers the
// viewport parameter hides the viewport() method.
MediaListView::MediaListView(QWidget *parent, ThumbnailImageLoader *loader, ThumbnailViewportPriority *viewport,
                             Clock clock)
    : QTableView(parent), header_(new MediaListHeaderView(this)),
      loader_(loader ? loader : &ThumbnailImageLoader::shared()),
      viewport_(viewport ? viewport : &ThumbnailViewportPriority::shared()),
      throttle_(VisibleAnchorThrottle::defaultInterval, std::move(clock)), owner_(QUuid::createUuid())
{
    setModel(&model_);
    setHorizontalHeader(header_);
    setItemDelegate(new MediaListRowDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowers Qt's minimum so that the fixed row height is taken as given. builtRows and
    // scrollToTarget compute positions from the same constant and would be off if the real rows
    // were taller.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(static_cast<int>(MediaListColumns::rowHeight));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setSortingEnabled(false);
    setDragEnabled(false);
    // Per-pixel scrolling makes the scroll bar's value a pixel offset, which builtRows and
    // scrollToTarget rely on; per-item scrolling would make it a row number.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    connect(header_, &QHeaderView::sectionClicked, this, [this](int section) {
        const auto &columns = model_.columns();
        if (section >= 0 && static_cast<std::size_t>(section) < columns.size())
            toggleSort(columns[static_cast<std::size_t>(section)].sortKey);
    });
    // Connected after setModel, so Qt's own reset handling runs first and the sections exist when
    // their widths are set. Clearing the requests lets the new content ask for its thumbnails
    // afresh.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        requestedThumbnails_.clear();
        applyColumns();
    });
    dragStarter_ = BrowserRowViews::defaultDragStarter(this);
}

MediaListView::~MediaListView()
{
    // Needed here because the hideEvent override is no longer reached once the base class
    // destructors run.
    withdrawViewportDemand();
}

// Replaces everything, including the selection that setInputs copied into the bindings; the next
// setInputs writes it again.
void MediaListView::setBindings(MediaListBindings bindings)
{
    bindings_ = std::move(bindings);
}

void MediaListView::applyColumns()
{
    const auto &columns = model_.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Columns without a width are left alone; the header stretches the last section over the
        // remaining space.
        if (columns[i].width)
            setColumnWidth(static_cast<int>(i), static_cast<int>(*columns[i].width));
    }
}

// Takes over a new snapshot. The old selection and scroll target are compared or saved before
// inputs_ is overwritten, and inputs_ is in place before the model changes, because reporting and
// painting read it.
void MediaListView::setInputs(const MediaListInputs &inputs)
{
    const bool selectionChanged = inputs.state.selectedItemIDs != inputs_.state.selectedItemIDs;
    const std::optional<Uuid> previousTarget = inputs_.scrollTargetItemID;
    inputs_ = inputs;
    // Row clicks, drags and menus work from bindings_.selection, so it has to follow the inputs or
    // a click would extend an outdated selection.
    bindings_.selection.selectedItemID = inputs.state.selectedItemID;
    bindings_.selection.selectedItemIDs = inputs.state.selectedItemIDs.get();
    bindings_.selection.selectionAnchorItemID = inputs.state.selectionAnchorItemID;

    auto columns = MediaListColumns::columns(inputs.state.visibleMetadataFields, inputs.state.showsFileNames);
    // The header copies the columns first; the model then takes them by move, so these two calls
    // can't be swapped.
    header_->setSort(columns, inputs.sortKey, inputs.sortAscending);
    header_->setSectionsClickable(inputs.canSort);
    const bool reset = model_.setContent(inputs.state.itemsInput, std::move(columns), inputs.state.showsFileNames,
                                         inputs.state.metadataDateFormat);
    const bool originalsChanged =
        model_.setOriginalStates(inputs.state.missingOriginalItemIDs, inputs.state.unreadableImageItemIDs);
    // After a reset the item ids behind the visible rows may differ, so the demand is posted anew.
    // A changed selection is unknown to Qt and needs an explicit repaint.
    if (reset)
        reportRows();
    else if (selectionChanged || originalsChanged)
        viewport()->update();
    // Scrolls only when the target differs from the previous one, so repeated inputs with the same
    // pending target don't pull the list back while the user scrolls.
    if (inputs.scrollTargetItemID != previousTarget && inputs.scrollTargetItemID)
        scrollToTarget(*inputs.scrollTargetItemID);
}

// A new key starts ascending, the current key flips direction: from name ascending, a click on
// name gives descending, and a click on another column then gives that key ascending. inputs_ is
// updated at once so that a second click before the next setInputs flips the right state. The rows
// keep their order until new items arrive.
void MediaListView::toggleSort(BrowserSortKey key)
{
    if (!inputs_.canSort)
        return;
    if (key != inputs_.sortKey) {
        inputs_.sortKey = key;
        inputs_.sortAscending = true;
        bindings_.setSortKey(key);
        bindings_.setSortAscending(true);
    } else {
        inputs_.sortAscending = !inputs_.sortAscending;
        bindings_.setSortAscending(inputs_.sortAscending);
    }
    header_->setSort(model_.columns(), inputs_.sortKey, inputs_.sortAscending);
}

// Returns the cached image, or nothing after scheduling a load. It is called while painting, hence
// the mutable request set: insert succeeds only for a new key, so repeated paints don't start
// further timers.
std::optional<QImage> MediaListView::thumbnail(const BrowserItem &item) const
{
    const bool fallback = inputs_.state.originalAccessibleItemIDs.contains(item.id);
    const ThumbnailImageRequest request = thumbnailImageRequest(item, MediaListColumns::thumbnailPointSize, fallback,
                                                                thumbnailPrefersOriginalFile(item, fallback));
    if (auto cached = loader_->cachedImage(request, true))
        return cached;
    // One load per key, after the short pause of the thumbnail cells, and only while the row is
    // still built: rows scrolled past meanwhile load nothing. A failed load leaves the well.
    if (requestedThumbnails_.insert(request.memoryCacheKey()).second) {
        // The cast drops fractions of a millisecond: 1,500,000 ns becomes 1 ms.
        const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(request.loadDelayNanoseconds()));
        QTimer::singleShot(delay, this, [this, request, id = item.id] {
            const bool built = std::any_of(lastReport_.begin(), lastReport_.end(),
                                           [&](const MediaListVisibleItem &row) { return row.itemID == id; });
            if (!built) {
                // Forgetting the key lets a later paint of the same row schedule the load again.
                requestedThumbnails_.erase(request.memoryCacheKey());
                return;
            }
            // The callback holds a guarded pointer to the viewport instead of this, since the load
            // can finish after the view is destroyed.
            const QPointer<QWidget> target = viewport();
            loader_->image(request, ThumbnailImageLoadPriority::grid, [target](std::optional<QImage> image) {
                if (!image)
                    return;
                // Back on the main thread, where the view may since have gone.
                postToMainThread(target, [](QWidget &view) { view.update(); });
            });
        });
    }
    return std::nullopt;
}

// Works out the rows by arithmetic from the scroll offset, without asking Qt for its layout. If
// rows were 20 high and the margin 60, an offset of 200 and a height of 100 would give rows 7 up
// to but not including 18, and row 7 would have its top at -60.
std::vector<MediaListVisibleItem> MediaListView::builtRows() const
{
    std::vector<MediaListVisibleItem> rows;
    const auto &items = model_.items();
    if (items.empty())
        return rows;
    const double rowHeight = MediaListColumns::rowHeight;
    const double offset = verticalScrollBar()->value();
    const double height = viewport()->height();
    // The rows in view and those within the near margin, as a lazy stack would have built them.
    const double margin = MediaListScrolling::nearMargin + rowHeight;
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor((offset - margin) / rowHeight)));
    const auto last = std::min<std::int64_t>(static_cast<std::int64_t>(items.size()),
                                             static_cast<std::int64_t>(std::ceil((offset + height + margin) / rowHeight)));
    for (std::int64_t row = first; row < last; ++row) {
        const double top = static_cast<double>(row) * rowHeight - offset;
        rows.push_back({items[static_cast<std::size_t>(row)].id, top, top + rowHeight});
    }
    return rows;
}

void MediaListView::reportRows()
{
    std::vector<MediaListVisibleItem> rows = builtRows();
    // reported_ makes the first report go out even when there are no rows, as an empty list would
    // otherwise equal the initial lastReport_.
    if (reported_ && rows == lastReport_)
        return;
    reported_ = true;
    lastReport_ = rows;
    viewport_->setDemand(owner_, MediaListScrolling::viewportDemand(rows, viewport()->height()));
    // The candidate goes out only if the throttle admits it against the current anchor. It is also
    // stored in inputs_, so the next report compares with the one just sent.
    if (const auto anchor = MediaListScrolling::anchorCandidate(rows);
        anchor && throttle_.admit(inputs_.visibleAnchorItemID, *anchor)) {
        inputs_.visibleAnchorItemID = anchor;
        bindings_.view.setVisibleAnchorItemID(anchor);
    }
}

void MediaListView::withdrawViewportDemand()
{
    viewport_->removeDemand(owner_);
    // Makes the next reportRows post its demand even if the rows are unchanged.
    reported_ = false;
}

void MediaListView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    reportRows();
}

void MediaListView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    reportRows();
}

// A view shown again posts its demand again under the same owner.
void MediaListView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    reported_ = false;
    reportRows();
}

void MediaListView::hideEvent(QHideEvent *event)
{
    QTableView::hideEvent(event);
    withdrawViewportDemand();
}

// Centres the row in the viewport, using the id index when it has the item and a linear search
// otherwise. An unknown id leaves the scroll position as it is, but the target is still handed
// back as handled.
void MediaListView::scrollToTarget(const Uuid &id)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    const auto &items = model_.items();
    std::optional<std::int64_t> row;
    if (const auto *index = model_.itemsInput().indexByItemID(); index && index->contains(id)) {
        row = index->at(id);
    } else {
        const auto found = std::find_if(items.begin(), items.end(), [&](const BrowserItem &item) { return item.id == id; });
        if (found != items.end())
            row = found - items.begin();
    }
    if (row) {
        const double rowHeight = MediaListColumns::rowHeight;
        // With rows 30 high and a viewport of 300, row 20 gives 600 + 15 - 150 = 465. Rows near
        // the top give a negative value, which the clamp turns into 0.
        const double centred = static_cast<double>(*row) * rowHeight + rowHeight / 2 - viewport()->height() / 2.0;
        verticalScrollBar()->setValue(std::clamp(static_cast<int>(std::lround(centred)), 0, verticalScrollBar()->maximum()));
    }
    if (timed)
        diagnostics.record(QStringLiteral("browser.listScrollToTarget"),
                           QString::number(items.size()) + QStringLiteral(" items"), start, 0.02);
    // On the next turn, and only while the window still asks for this item.
    QTimer::singleShot(0, this, [this, id] { bindings_.view.clearHandledScrollTarget(id, inputs_.scrollTargetItemID); });
}

// A negative row, as rowAt returns below the last row, is passed on as a click on no row.
void MediaListView::click(int row, Qt::KeyboardModifiers modifiers)
{
    BrowserRowViews::applyClick(bindings_.selection, model_.items(), row < 0 ? std::nullopt : std::optional<std::int64_t>(row),
                                modifiers);
}

void MediaListView::openPreview(int row)
{
    const auto &items = model_.items();
    if (row < 0 || static_cast<std::size_t>(row) >= items.size())
        return;
    // A copy, because changing the selection or opening the preview may lead to a setInputs that
    // replaces the list behind items.
    const BrowserItem item = items[static_cast<std::size_t>(row)];
    RowSelection::selectOnly(bindings_.selection, item.id);
    actions_.openPreview(item);
}

void MediaListView::startRowDrag(int row)
{
    const auto &items = model_.items();
    BrowserRowViews::startDrag(bindings_.selection, items[static_cast<std::size_t>(row)], items,
                               inputs_.state.originalAccessibleItemIDs.get(), *this, loader_, dragStarter_);
}

// The base class isn't called in the mouse handlers, so Qt neither selects nor starts drags.
// pressRow_ has three states: empty for no press, -1 for a press below the rows, which can still
// become a click but not a drag, and a row number. Pressing another button drops a pending press.
void MediaListView::mousePressEvent(QMouseEvent *event)
{
    pressRow_.reset();
    if (event->button() != Qt::LeftButton)
        return;
    pressRow_ = rowAt(event->position().toPoint().y());
    pressPosition_ = event->position().toPoint();
    pressIsDoubleClick_ = false;
}

void MediaListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressRow_ || *pressRow_ < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - pressPosition_).manhattanLength() < dragDistance)
        return;
    const int row = *pressRow_;
    // Cleared before the drag starts, so that a move or release arriving during or after it finds
    // no press and can't also count as a click.
    pressRow_.reset();
    startRowDrag(row);
}

void MediaListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressRow_)
        return;
    const int row = *pressRow_;
    pressRow_.reset();
    if (pressIsDoubleClick_)
        return;
    // The click goes to the row that was pressed, wherever the pointer is on release.
    click(row, event->modifiers());
}

void MediaListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The burst's first click has already selected the row; the second opens it instead of
    // selecting again.
    const int row = rowAt(event->position().toPoint().y());
    pressRow_ = row;
    pressPosition_ = event->position().toPoint();
    // Makes the release that follows the double click do nothing; it would otherwise apply a
    // second click to the row just opened.
    pressIsDoubleClick_ = true;
    openPreview(row);
}

QMenu *MediaListView::itemContextMenu(int row)
{
    const auto &items = model_.items();
    if (row < 0 || static_cast<std::size_t>(row) >= items.size())
        return nullptr;
    return BrowserRowViews::itemContextMenu(this, bindings_.selection, items[static_cast<std::size_t>(row)], inputs_.state,
                                            actions_, ItemContextMenuHost::list());
}

void MediaListView::contextMenuEvent(QContextMenuEvent *event)
{
    BrowserRowViews::popUp(itemContextMenu(rowAt(event->pos().y())), event->globalPos());
}

} // namespace pondlark
