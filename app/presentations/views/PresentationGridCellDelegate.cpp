/*
 * Draws presentation grid cells from the model's row snapshots, going through a pixmap of the
 * whole cell. Each paint gathers what the picture depends on into a look and asks the model for a
 * matching pixmap; only when there is none does the drawing code run, laying down the thumbnail
 * cell, then the image or placeholder, then the presenter ring. The size formula is shared by
 * layout and painting. The delegate keeps references to the model and the loader, so both must
 * outlive it.
 */
#include "presentations/views/PresentationGridCellDelegate.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "preview/BrowserItemImage.h"
#include "preview/ThumbnailImageView.h"
#include "preview/ThumbnailView.h"
#include "slideshow/PresenterCurrentSlideBeacon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

// The ring and its badge share the presenter's orange in both appearances.
const QColor presenterOrange = QColor::fromRgbF(1.0f, 0.58f, 0.0f);

} // namespace

PresentationGridCellDelegate::PresentationGridCellDelegate(const PresentationEntryListModel &model,
                                                           const MediaGridThumbnailLoading &loader,
                                                           QObject *parent)
    : QStyledItemDelegate(parent), model_(model), loader_(loader)
{
}

// For t = 160 with names the cell is 172 by 186 (120 + 54 + 12). The step at 140 shows in the
// height: 136.25 at t = 139, 171 at t = 140. Both minimum heights apply up to t = 80, where the
// formulas reach 72 and 92.
QSizeF PresentationGridCellDelegate::itemSize(double t, bool showsFileNames)
{
    if (!showsFileNames)
        return {t + 12, std::max(72.0, 0.75 * t + 12)};
    const double k = t >= 140 ? 54 : 20;
    return {t + 12, std::max(92.0, 0.75 * t + k + 12)};
}

// Takes no account of the row, so all cells get the same square. Fractions are rounded up to keep
// the cell from being cut, and the inset counts on both sides: 172 by 186 becomes 188 by 202.
QSize PresentationGridCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const QSizeF item = itemSize(options_.thumbnailSize, options_.showsFileNames);
    return {static_cast<int>(std::ceil(item.width())) + 2 * cellInset,
            static_cast<int>(std::ceil(item.height())) + 2 * cellInset};
}

// Compares item identifiers, so an item placed in the presentation twice is marked at both
// entries. Without a current slide the answer is false.
bool PresentationGridCellDelegate::isCurrent(const PresentationBrowserItem &entry)
{
    const std::optional<Uuid> &current = PresenterCurrentSlideBeacon::shared().currentSlideID();
    return current && *current == entry.item.id;
}

void PresentationGridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const int row = index.row();
    if (row < 0 || row >= model_.rowCount())
        return;
    const PresentationRenderedItemSnapshot &snapshot = model_.snapshot(row);
    const PresentationBrowserItem &entry = model_.entry(row);
    const QSizeF size = itemSize(snapshot.thumbnailSize, options_.showsFileNames);
    const QPointF origin = QPointF(option.rect.topLeft()) + QPointF(cellInset, cellInset);
    PresentationEntryListModel::CellCache &cache = model_.cellCache(row);
    const std::optional<QImage> image =
        loader_.cachedImageOfSource(model_.imageRequest(row), cache.sourceKey, true);

    // The look is the key of the stored pixmap. Whatever paintLook draws must follow from the
    // row's snapshot or from a field set here; otherwise a stale picture stays on screen.
    PresentationEntryListModel::CellCache::Look look;
    look.isSelected = option.state.testFlag(QStyle::State_Selected);
    look.isPrimary = options_.primaryEntryID == snapshot.id;
    look.isCurrent = isCurrent(entry);
    look.isDark = AppPalette::isDark(option.palette);
    look.accent = option.palette.color(QPalette::Highlight).rgba();
    look.canvas = option.palette.color(QPalette::Base).rgba();
    // An image that arrives later changes this from 0 to its own key, which replaces the stored
    // placeholder picture at the next paint.
    look.image = image ? image->cacheKey() : 0;
    look.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    look.size = size.toSize();
    // The lambda captures locals by reference, so it may only run during this call.
    const QPixmap pixmap =
        model_.lookPixmap(row, look, size, option.palette.color(QPalette::Base),
                          [&](QPainter &cell) { paintLook(cell, option, row, size, image, look); });
    painter->drawPixmap(origin, pixmap);
}

// Draws in cell coordinates with the origin at the top left corner, since the target is the cell's
// own pixmap and not the view.
void PresentationGridCellDelegate::paintLook(QPainter &painter, const QStyleOptionViewItem &option, int row,
                                             QSizeF size, const std::optional<QImage> &image,
                                             const PresentationEntryListModel::CellCache::Look &look) const
{
    const PresentationRenderedItemSnapshot &snapshot = model_.snapshot(row);
    const PresentationBrowserItem &entry = model_.entry(row);
    ThumbnailViewInputs inputs;
    inputs.item = entry.item;
    inputs.isSelected = look.isSelected;
    inputs.isPrimary = look.isPrimary;
    inputs.thumbnailSize = snapshot.thumbnailSize;
    inputs.allowsOriginalFileFallback = snapshot.allowsOriginalFileFallback;
    inputs.showsFileNames = options_.showsFileNames;
    inputs.metadataDateFormat = BrowserMetadataDateFormat::standard();

    // The title is elided once for each width and selection look, not on every paint.
    PresentationEntryListModel::CellCache &cache = model_.cellCache(row);
    const int width = static_cast<int>(size.width());
    // titleWidth starts at -1, so the first paint of a row always fills the cache.
    if (cache.titleWidth != width || cache.titleSelected != inputs.isSelected) {
        cache.title = ThumbnailView::elidedTitle(inputs, size.width());
        cache.titleWidth = width;
        cache.titleSelected = inputs.isSelected;
    }

    ThumbnailView::paintCell(painter, size, inputs, option.palette, &cache.title);
    const QRectF block = ThumbnailView::thumbnailRect(inputs);
    if (image)
        drawFittedImage(painter, block, *image);
    else
        drawThumbnailPlaceholder(painter, block, entry.item, option.palette);
    // Drawn last, so that the ring and badge lie over the image.
    if (look.isCurrent)
        paintRing(painter, QRectF(QPointF(0, 0), size), look.ratio);
}

void PresentationGridCellDelegate::paintRing(QPainter &painter, const QRectF &cell, qreal ratio) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked inside the cell, so the ring never leaves its frame.
    painter.setPen(QPen(presenterOrange, 3));
    painter.setBrush(Qt::NoBrush);
    // Half of the 3 wide pen is 1.5, so this inset puts the outer edge of the stroke exactly on
    // the cell's edge.
    painter.drawRoundedRect(cell.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);

    constexpr int symbolSide = 11;
    constexpr double symbolPadding = 4;
    constexpr double badgeMargin = 6;
    // One symbol serves all cells and is made again only when the pixel ratio differs, as after a
    // move to another screen.
    if (badgeSymbol_.isNull() || !qFuzzyCompare(badgeSymbol_.devicePixelRatio(), ratio))
        badgeSymbol_ = TintedIcon::make(QStringLiteral("play.display"), symbolSide, Qt::white)
                           .pixmap(QSize(symbolSide, symbolSide), ratio);
    // The badge is 11 + 2 * 4 = 19 on a side and starts at 6, 6, which puts the symbol at 10, 10.
    const QRectF badge(badgeMargin, badgeMargin, symbolSide + 2 * symbolPadding,
                       symbolSide + 2 * symbolPadding);
    painter.setPen(Qt::NoPen);
    painter.setBrush(presenterOrange);
    painter.drawRoundedRect(badge, 4, 4);
    painter.drawPixmap(QPointF(badge.left() + symbolPadding, badge.top() + symbolPadding), badgeSymbol_);
    painter.restore();
}

} // namespace pondlark
