// Paints the rows of the presentation list without a widget per row: the name column with the
// presenter's mark, the thumbnail and the title, then kind, rating, label, dimensions and the
// location, on the row's own background with a divider below. Selected rows come from the
// editor's selected entries, not the table's selection; the image comes from the loader's
// memory cache only.
#pragma once

#include "grid/MediaGridThumbnailLoading.h"
#include "grid/MediaListColumns.h"
#include "presentations/views/PresentationEntryListModel.h"

#include <QPixmap>
#include <QStyledItemDelegate>

#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class PresentationListCellDelegate : public QStyledItemDelegate {
public:
    PresentationListCellDelegate(const PresentationEntryListModel &model,
                                 const MediaGridThumbnailLoading &loader, QObject *parent = nullptr);

    // What every row shares, set by the editor on each update and selection change; the set
    // must outlive the next paint.
    struct Options {
        bool showsFileNames = true;
        std::optional<Uuid> primaryEntryID;
        const std::unordered_set<Uuid> *selectedEntryIDs = nullptr;
    };
    void setOptions(const Options &options);

    // The row's texts left to right, after the name column: kind, rating, label, dimensions,
    // location.
    std::vector<QString> columnTexts(const BrowserItem &item) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, int row, QSizeF size,
                  const std::optional<QImage> &image, bool selected, bool primary, bool current) const;

    const PresentationEntryListModel &model_;
    const MediaGridThumbnailLoading &loader_;
    Options options_;
    std::vector<MediaListColumn> columns_;
    mutable QPixmap markSymbol_;
};

} // namespace pondlark
