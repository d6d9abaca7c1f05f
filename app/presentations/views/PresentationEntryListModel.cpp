/*
 * Serves rendered entry snapshots as a flat Qt list and keeps with each row a cache that is filled
 * on demand with its image request and its drawn pixmap. New data comes in through update(), which
 * compares the snapshots with the rows held and then changes no row, applies a batch of row
 * changes or resets the model. It stores the new entries before it touches the rows. In a batch,
 * removals, insertions, moves and reloads have to run in that order, since each step's indexes
 * count on the steps before it. A row's cache moves along with it and is emptied when its snapshot
 * is replaced.
 */
#include "presentations/views/PresentationEntryListModel.h"

#include "presentations/views/PresentationGridCellDelegate.h"
#include "preview/ThumbnailImageView.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace pondlark {

namespace {

// Calls run(first, last) for each run of consecutive values, in the order given.
template <class Run> void forEachRun(const std::vector<std::int64_t> &values, bool descending, Run run)
{
    std::size_t start = 0;
    // The loop goes on to i equal to the size, which closes the last run; with no values it does
    // not run at all. Ascending 3, 4, 7 gives (3, 4) and (7, 7); descending 7, 4, 3 gives (7, 7)
    // and (3, 4).
    for (std::size_t i = 1; i <= values.size(); ++i) {
        const bool continues = i < values.size() && values[i] == values[i - 1] + (descending ? -1 : 1);
        if (continues)
            continue;
        if (start < values.size()) {
            const auto a = static_cast<int>(values[start]);
            const auto b = static_cast<int>(values[i - 1]);
            // A descending run starts with its largest value, so the two ends are put in order for
            // the row calls.
            run(std::min(a, b), std::max(a, b));
        }
        start = i;
    }
}

} // namespace

PresentationEntryListModel::PresentationEntryListModel(QObject *parent) : QAbstractListModel(parent) {}

int PresentationEntryListModel::rowCount(const QModelIndex &parent) const
{
    // A list has rows only under the invalid root index; a row has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

Qt::ItemFlags PresentationEntryListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QVariant PresentationEntryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const PresentationRenderedItemSnapshot &row = snapshot(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title;
    case Qt::AccessibleDescriptionRole:
        // What the presenter's ring and mark say to a screen reader.
        if (PresentationGridCellDelegate::isCurrent(entry(index.row())))
            return QStringLiteral("Now showing");
        return {};
    case entryIDRole:
        return QString::fromStdString(row.id.uuidString());
    default:
        return {};
    }
}

const ThumbnailImageRequest &PresentationEntryListModel::imageRequest(int row) const
{
    CellCache &cache = cellCache(row);
    // Built at the first call and kept until the row's cache is emptied. The reference returned
    // points into that cache, so callers should not hold it across an update().
    if (!cache.request) {
        const PresentationRenderedItemSnapshot &shot = snapshot(row);
        const BrowserItem &item = entry(row).item;
        cache.request =
            thumbnailImageRequest(item, shot.thumbnailSize, shot.allowsOriginalFileFallback,
                                  thumbnailPrefersOriginalFile(item, shot.allowsOriginalFileFallback));
        cache.sourceKey = cache.request->sourceCacheKey();
    }
    return *cache.request;
}

QPixmap PresentationEntryListModel::lookPixmap(int row, const CellCache::Look &look, QSizeF size,
                                               const QColor &canvas,
                                               const std::function<void(QPainter &painter)> &paint) const
{
    // A scroll paints cells whose look has not changed: each is drawn once into a pixmap and
    // then only copied, until its snapshot, its state or the image changes.
    CellCache &cache = cellCache(row);
    QPixmap pixmap;
    // The global pixmap cache may drop an entry at any time, so an equal look is not enough: the
    // key has to find its pixmap too. Otherwise the cell is simply painted again.
    if (cache.look == look && QPixmapCache::find(cache.lookPixmap, &pixmap))
        return pixmap;
    // The size is in device-independent pixels: 60 by 40 at a ratio of 2 makes 120 by 80 real
    // ones.
    pixmap = QPixmap((size * look.ratio).toSize());
    pixmap.setDevicePixelRatio(look.ratio);
    // On the canvas itself, so that the copy is a plain blit without blending.
    pixmap.fill(canvas);
    QPainter painter(&pixmap);
    paint(painter);
    // Painting has to end before the pixmap is shared with the cache and the caller.
    painter.end();
    cache.look = look;
    cache.lookPixmap = QPixmapCache::insert(pixmap);
    return pixmap;
}

int PresentationEntryListModel::rowOf(const Uuid &entryID) const
{
    // A linear search, so its cost grows with the number of rows; -1 means the entry is not shown.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].snapshot.id == entryID)
            return static_cast<int>(i);
    return -1;
}

PresentationEntryListModel::UpdateKind
PresentationEntryListModel::update(std::shared_ptr<const std::vector<PresentationBrowserItem>> entries,
                                   std::vector<PresentationRenderedItemSnapshot> rows, bool showsFileNames)
{
    // A change of this setting leads to a reset even when all snapshots are equal, as both the
    // comparison and the diff below are skipped.
    const bool namesChanged = renderedShowsFileNames_ != showsFileNames;
    renderedShowsFileNames_ = showsFileNames;
    // The sizes are compared first because std::equal takes no end for rows_ and would read past
    // it if rows were longer.
    const bool same =
        !namesChanged && rows.size() == rows_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(),
                   [](const PresentationRenderedItemSnapshot &a, const Row &b) { return a == b.snapshot; });
    if (same) {
        // Fields no cell shows may still have changed; the menus read them.
        entries_ = std::move(entries);
        return UpdateKind::unchanged;
    }
    // With no rows held there is nothing to diff against, so the first fill is a reset.
    if (!namesChanged && !rows_.empty()) {
        std::vector<PresentationRenderedItemSnapshot> drawn;
        drawn.reserve(rows_.size());
        for (const Row &row : rows_)
            drawn.push_back(row.snapshot);
        const PresentationRenderedItemDiff diff = PresentationRenderedItemDiff::make(drawn, rows);
        if (!diff.requiresFullReload) {
            entries_ = std::move(entries);
            // Passed by reference: the batch copies the inserted snapshots out of rows and moves
            // the reloaded ones.
            applyBatch(diff, rows);
            return UpdateKind::batch;
        }
    }
    entries_ = std::move(entries);
    reset(std::move(rows));
    return UpdateKind::reset;
}

void PresentationEntryListModel::reset(std::vector<PresentationRenderedItemSnapshot> rows)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(rows.size());
    // Each row starts with an empty cache, so after a reset every request and pixmap is made anew.
    for (PresentationRenderedItemSnapshot &row : rows)
        rows_.push_back({std::move(row), {}});
    endResetModel();
}

void PresentationEntryListModel::applyBatch(const PresentationRenderedItemDiff &diff,
                                            std::vector<PresentationRenderedItemSnapshot> &rows)
{
    // The indexes count the old rows, so removal goes from the highest down and leaves the lower
    // ones valid. For 1, 2 and 5, row 5 goes first and then rows 1 to 2 in one call.
    std::vector<std::int64_t> deletedDescending(diff.deletedIndexes.rbegin(), diff.deletedIndexes.rend());
    forEachRun(deletedDescending, true, [this](int first, int last) {
        beginRemoveRows(QModelIndex(), first, last);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    });
    // The same index names the place in the model and the snapshot in rows. Going upwards, each
    // run is put in after the lower ones have already shifted the rows behind them.
    forEachRun(diff.insertedIndexes, false, [this, &rows](int first, int last) {
        beginInsertRows(QModelIndex(), first, last);
        std::vector<Row> inserted;
        inserted.reserve(static_cast<std::size_t>(last - first + 1));
        for (int i = first; i <= last; ++i)
            inserted.push_back({rows[static_cast<std::size_t>(i)], {}});
        rows_.insert(rows_.begin() + first, std::make_move_iterator(inserted.begin()),
                     std::make_move_iterator(inserted.end()));
        endInsertRows();
    });
    // Beyond this number the moves are told as one layout change instead of a pair of signals for
    // each.
    if (diff.moves.size() > movesTellableOneByOne) {
        applyMovesAsLayoutChange(diff.moves);
    } else {
        // Each move is counted against the rows as the earlier moves left them, so each is
        // applied to the current rows in turn.
        for (const PresentationRenderedItemMove &move : diff.moves) {
            const auto from = static_cast<int>(move.from);
            const auto to = static_cast<int>(move.to);
            if (from == to)
                continue;
            // Qt counts the destination before the row is taken out, so a move down names the row
            // after the target: 2 to 5 passes 6, while 5 to 2 passes 2.
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to < from ? to : to + 1);
            // The rotation shifts the rows between by one place and keeps their order: A B C D
            // with 0 moved to 2 becomes B C A D, with 2 moved to 0 it becomes C A B D.
            if (to < from)
                std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
            else
                std::rotate(rows_.begin() + from, rows_.begin() + from + 1, rows_.begin() + to + 1);
            endMoveRows();
        }
    }
    // After the moves an index means the same row in rows_ and in rows. The cache goes with the
    // old snapshot, since its request and pixmap were made from that.
    for (const std::int64_t i : diff.reloadIndexes) {
        Row &row = rows_[static_cast<std::size_t>(i)];
        row.snapshot = std::move(rows[static_cast<std::size_t>(i)]);
        row.cache = {};
    }
    // The signals follow only when all reloaded rows are in place, so a receiver does not meet a
    // half-updated list.
    forEachRun(diff.reloadIndexes, false,
               [this](int first, int last) { Q_EMIT dataChanged(index(first), index(last)); });
}

void PresentationEntryListModel::applyMovesAsLayoutChange(
    const std::vector<PresentationRenderedItemMove> &moves)
{
    // Has to come before any row changes, so that views can note their persistent indexes while
    // the old order still holds.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // positions[i] = the old row now at i, found by running the moves over the positions alone.
    std::vector<int> positions(rows_.size());
    std::iota(positions.begin(), positions.end(), 0);
    for (const PresentationRenderedItemMove &move : moves) {
        const auto from = static_cast<std::ptrdiff_t>(move.from);
        const auto to = static_cast<std::ptrdiff_t>(move.to);
        if (to < from)
            std::rotate(positions.begin() + to, positions.begin() + from, positions.begin() + from + 1);
        else if (to > from)
            std::rotate(positions.begin() + from, positions.begin() + from + 1, positions.begin() + to + 1);
    }
    // The inverse of positions: {2, 0, 1} gives {1, 2, 0}, so old row 0 is now at 1.
    std::vector<int> newRowOfOld(rows_.size());
    std::vector<Row> reordered;
    reordered.reserve(rows_.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        newRowOfOld[static_cast<std::size_t>(positions[i])] = static_cast<int>(i);
        reordered.push_back(std::move(rows_[static_cast<std::size_t>(positions[i])]));
    }
    rows_ = std::move(reordered);
    // These indexes still carry the old row numbers although rows_ is already in the new order.
    // Mapping them lets selection and current index follow their entries instead of staying at
    // their row numbers.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &old : from)
        to.push_back(index(newRowOfOld[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace pondlark
