// The rows of a presentation editor: one per entry, each with the snapshot its cell was drawn
// from. An update compares the new snapshots with the drawn ones and tells the views only the
// difference: rows removed and inserted, one move per step of the move list, changed rows, and
// a reset only where no batch can tell the change.
#pragma once

#include "presentations/PresentationBrowserItem.h"
#include "presentations/views/PresentationRenderedItemSnapshot.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QAbstractListModel>
#include <QColor>
#include <QPixmap>
#include <QPixmapCache>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pondlark {

class PresentationEntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { entryIDRole = Qt::UserRole + 1 };
    enum class UpdateKind { unchanged, batch, reset };
    // Above this many moves the views get one layout change instead of a move per step.
    static constexpr std::size_t movesTellableOneByOne = 64;

    // What a cell worked out from its snapshot, kept until the row's snapshot changes: its
    // elided title (for a width and selection look), its image request with the request's
    // source key, and the cell's painted look.
    struct CellCache {
        int titleWidth = -1;
        bool titleSelected = false;
        QString title;
        std::optional<ThumbnailImageRequest> request;
        QString sourceKey;
        // The whole cell as last painted, held by the process's pixmap cache (which may drop
        // it), with everything the picture depends on beside the snapshot.
        struct Look {
            bool isSelected = false;
            bool isPrimary = false;
            bool isCurrent = false;
            bool isDark = false;
            QRgb accent = 0;
            QRgb canvas = 0;
            qint64 image = 0; // the cache key of the image drawn, 0 for the placeholder
            qreal ratio = 1;
            QSize size;
            friend bool operator==(const Look &, const Look &) = default;
        };
        std::optional<Look> look;
        QPixmapCache::Key lookPixmap;
    };

    explicit PresentationEntryListModel(QObject *parent = nullptr);

    // entries and rows run in parallel; showsFileNames changes every cell's shape, so a change
    // of it resets the rows.
    UpdateKind update(std::shared_ptr<const std::vector<PresentationBrowserItem>> entries,
                      std::vector<PresentationRenderedItemSnapshot> rows, bool showsFileNames);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Entries can be dragged: the views start the drag only from a draggable index.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const PresentationRenderedItemSnapshot &snapshot(int row) const
    {
        return rows_[static_cast<std::size_t>(row)].snapshot;
    }
    const PresentationBrowserItem &entry(int row) const { return (*entries_)[static_cast<std::size_t>(row)]; }
    const std::vector<PresentationBrowserItem> &entries() const { return *entries_; }
    const std::shared_ptr<const std::vector<PresentationBrowserItem>> &sharedEntries() const
    {
        return entries_;
    }
    // The first row of that entry; -1 when none shows it.
    int rowOf(const Uuid &entryID) const;
    // The cell cache of a row, for the delegate that fills it.
    CellCache &cellCache(int row) const { return rows_[static_cast<std::size_t>(row)].cache; }
    // The request of a row's image at its snapshot's thumbnail size, worked out once per
    // snapshot; the cells and the preheat ask for the same one.
    const ThumbnailImageRequest &imageRequest(int row) const;
    // A row's cell of a size for a look: the pixmap painted last when the look is the same and the
    // process's cache still holds it, else painted anew on the canvas colour and kept.
    QPixmap lookPixmap(int row, const CellCache::Look &look, QSizeF size, const QColor &canvas,
                       const std::function<void(QPainter &painter)> &paint) const;

private:
    struct Row {
        PresentationRenderedItemSnapshot snapshot;
        mutable CellCache cache;
    };

    void applyBatch(const PresentationRenderedItemDiff &diff,
                    std::vector<PresentationRenderedItemSnapshot> &rows);
    void applyMovesAsLayoutChange(const std::vector<PresentationRenderedItemMove> &moves);
    void reset(std::vector<PresentationRenderedItemSnapshot> rows);

    std::shared_ptr<const std::vector<PresentationBrowserItem>> entries_ =
        std::make_shared<const std::vector<PresentationBrowserItem>>();
    std::vector<Row> rows_;
    std::optional<bool> renderedShowsFileNames_;
};

} // namespace pondlark
