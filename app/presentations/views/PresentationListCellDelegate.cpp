/*
 * Draws one list row at a time from the model, the loader and the options set last. paint()
 * gathers the row's state into a look, asks the model for a pixmap of that look and puts it in
 * place; paintRow() does the drawing, in coordinates that start at the row's own corner. The
 * columns chosen in setOptions() drive both the texts and their layout, so columnTexts() and
 * paintRow() must walk them in the same order.
 */
#include "presentations/views/PresentationListCellDelegate.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationReorderTableView.h"
#include "preview/BrowserItemImage.h"
#include "preview/ThumbnailImageView.h"

#include <QPainter>

namespace pondlark {

namespace {

// The presenter's mark shares the grid ring's orange in both appearances.
const QColor presenterOrange = QColor::fromRgbF(1.0f, 0.58f, 0.0f);
constexpr int markSide = 11;
constexpr double nameSpacing = 8;

} // namespace

// Starts with the file name columns shown, which matches the default of Options, so setOptions()
// need not rebuild them while that flag stays on.
PresentationListCellDelegate::PresentationListCellDelegate(const PresentationEntryListModel &model,
                                                           const MediaGridThumbnailLoading &loader,
                                                           QObject *parent)
    : QStyledItemDelegate(parent), model_(model), loader_(loader),
      columns_(MediaListColumns::columns({}, true))
{
}

void PresentationListCellDelegate::setOptions(const Options &options)
{
    // The comparison needs the old options, so they are replaced only afterwards.
    if (options.showsFileNames != options_.showsFileNames || columns_.empty())
        columns_ = MediaListColumns::columns({}, options.showsFileNames);
    options_ = options;
}

// Leaves the name column out, so text n belongs to the nth column that is not the name.
std::vector<QString> PresentationListCellDelegate::columnTexts(const BrowserItem &item) const
{
    std::vector<QString> texts;
    for (const MediaListColumn &column : columns_)
        if (column.kind != MediaListColumn::Kind::name)
            texts.push_back(MediaListColumns::cellText(column, item, options_.showsFileNames,
                                                       BrowserMetadataDateFormat::standard()));
    return texts;
}

QSize PresentationListCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {PresentationReorderTableView::minimumColumnWidth, PresentationReorderTableView::rowHeight};
}

void PresentationListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= model_.rowCount())
        return;
    const PresentationRenderedItemSnapshot &snapshot = model_.snapshot(row);
    const PresentationEntryListModel::CellCache &cache = model_.cellCache(row);
    const std::optional<QImage> image =
        loader_.cachedImageOfSource(model_.imageRequest(row), cache.sourceKey, true);
    const QSizeF size = option.rect.size();

    PresentationEntryListModel::CellCache::Look look;
    // Without a set no row counts as selected.
    look.isSelected = options_.selectedEntryIDs && options_.selectedEntryIDs->contains(snapshot.id);
    look.isPrimary = options_.primaryEntryID == snapshot.id;
    look.isCurrent = PresentationGridCellDelegate::isCurrent(model_.entry(row));
    look.isDark = AppPalette::isDark(option.palette);
    look.canvas = option.palette.color(QPalette::Base).rgba();
    // Zero stands for no image yet, so the look changes once the thumbnail is in the cache.
    look.image = image ? image->cacheKey() : 0;
    look.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    look.size = option.rect.size();
    const QPixmap pixmap =
        model_.lookPixmap(row, look, size, option.palette.color(QPalette::Base), [&](QPainter &cell) {
            paintRow(cell, option, row, size, image, look.isSelected, look.isPrimary, look.isCurrent);
        });
    // paintRow() drew from (0, 0); the row's place in the view enters only here.
    painter->drawPixmap(option.rect.topLeft(), pixmap);
}

void PresentationListCellDelegate::paintRow(QPainter &painter, const QStyleOptionViewItem &option, int row,
                                            QSizeF size, const std::optional<QImage> &image, bool selected,
                                            bool primary, bool current) const
{
    const QPalette &colors = option.palette;
    const BrowserItem &item = model_.entry(row).item;
    const double padding = MediaListColumns::cellPadding;
    const double middle = size.height() / 2;
    painter.fillRect(QRectF(QPointF(0, 0), size),
                     selected ? AppPalette::well().resolve(colors) : AppPalette::canvas().resolve(colors));

    // The name column: the mark, the thumbnail and the title, side by side.
    double x = padding;
    if (current) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        // The tinted mark is kept between paints and made again only when the device pixel ratio
        // changes, as on a move to a screen of another scale.
        if (markSymbol_.isNull() || !qFuzzyCompare(markSymbol_.devicePixelRatio(), ratio))
            markSymbol_ = TintedIcon::make(QStringLiteral("play.display"), markSide, presenterOrange)
                              .pixmap(QSize(markSide, markSide), ratio);
        painter.drawPixmap(QPointF(x, middle - markSide / 2.0), markSymbol_);
        // The mark pushes the thumbnail 11 + 8 = 19 to the right; the title starts later too, but
        // still ends at the same place.
        x += markSide + nameSpacing;
    }
    const QRectF well(x, middle - MediaListColumns::thumbnailHeight / 2, MediaListColumns::thumbnailWidth,
                      MediaListColumns::thumbnailHeight);
    if (image) {
        painter.fillRect(well, AppPalette::well().resolve(colors));
        // The clip is for the image alone; without the restore the texts and the divider would be
        // cut to the well.
        painter.save();
        painter.setClipRect(well);
        drawFittedImage(painter, well, *image);
        painter.restore();
    } else {
        drawThumbnailPlaceholder(painter, well, item, colors);
    }
    const double nameEnd = MediaListColumns::nameWidth - padding;
    const auto drawText = [&painter](const QRectF &box, const QString &text) {
        if (text.isEmpty() || box.width() <= 0)
            return;
        // Elision measures with the painter's current font, so the font has to be set before each
        // call.
        const QString shown =
            painter.fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(box.width()));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    };
    if (options_.showsFileNames) {
        painter.setFont(MediaListColumns::cellFont(12, primary));
        painter.setPen(AppPalette::primaryText().resolve(colors));
        const double left = well.right() + nameSpacing;
        drawText(QRectF(left, 0, nameEnd - left, size.height()), item.title);
    }

    // Kind, rating, label and dimensions in their widths; the location takes the rest.
    x = MediaListColumns::nameWidth;
    const std::vector<QString> texts = columnTexts(item);
    // Counts texts, not columns: it moves on only when a column other than the name is met.
    std::size_t text = 0;
    for (const MediaListColumn &column : columns_) {
        if (column.kind == MediaListColumn::Kind::name)
            continue;
        const QString &value = texts[text++];
        // Takes all that is left up to the row's right edge, and the loop ends here, so a column
        // after the location would not be drawn.
        if (column.kind == MediaListColumn::Kind::path) {
            painter.setFont(MediaListColumns::pathFont());
            painter.setPen(AppPalette::secondaryText().resolve(colors));
            drawText(QRectF(x + padding, 0, size.width() - x - 2 * padding, size.height()), value);
            break;
        }
        painter.setFont(MediaListColumns::cellFont(12));
        painter.setPen(AppPalette::titleText().resolve(colors));
        // A column without a width counts as 0: it draws nothing and takes no room.
        const double width = column.width.value_or(0);
        drawText(QRectF(x + padding, 0, width - 2 * padding, size.height()), value);
        x += width;
    }

    QColor line = AppPalette::hairline().resolve(colors);
    line.setAlphaF(0.65f);
    painter.fillRect(QRectF(0, size.height() - 1, size.width(), 1), line);
}

} // namespace pondlark
