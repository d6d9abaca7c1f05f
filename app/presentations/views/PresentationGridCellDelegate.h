// Paints the cells of the presentation grid without a widget per cell: the browser's thumbnail
// cell drawn through its own paint function, the image from the loader's memory cache only
// (no decoding, no file access while painting), and the ring with its badge around the entries
// of the item presenter mode shows.
#pragma once

#include "grid/MediaGridThumbnailLoading.h"
#include "presentations/views/PresentationEntryListModel.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>

namespace pondlark {

class PresentationGridCellDelegate : public QStyledItemDelegate {
public:
    // The cell is painted this far inside its grid square; the gutter around it is empty space.
    static constexpr int cellInset = 8;

    PresentationGridCellDelegate(const PresentationEntryListModel &model,
                                 const MediaGridThumbnailLoading &loader, QObject *parent = nullptr);

    // The options every cell shares, set by the editor on each update.
    struct Options {
        double thumbnailSize = 160;
        bool showsFileNames = true;
        std::optional<Uuid> primaryEntryID;
    };
    void setOptions(const Options &options) { options_ = options; }
    const Options &options() const { return options_; }

    // The cell's size for thumbnail size t: t + 12 wide; max(72, 0.75 t + 12) high, or with file
    // names max(92, 0.75 t + k + 12), k = 54 from 140 points up and 20 below.
    static QSizeF itemSize(double thumbnailSize, bool showsFileNames);
    // Whether the row's entry shows the item presenter mode shows now.
    static bool isCurrent(const PresentationBrowserItem &entry);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintRing(QPainter &painter, const QRectF &cell, qreal ratio) const;
    void paintLook(QPainter &painter, const QStyleOptionViewItem &option, int row, QSizeF size,
                   const std::optional<QImage> &image,
                   const PresentationEntryListModel::CellCache::Look &look) const;

    const PresentationEntryListModel &model_;
    const MediaGridThumbnailLoading &loader_;
    Options options_;
    mutable QPixmap badgeSymbol_;
};

} // namespace pondlark
