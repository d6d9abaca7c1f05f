// Dragging items out of the grid: which items travel, the drag image with its count badge, and
// the drag itself, which offers Copy only so that no receiver moves the user's originals.
#include "grid/MediaGridController.h"

#include "browser/drag/BrowserItemDragRegistry.h"
#include "grid/MediaGridPalette.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pondlark {

namespace {

constexpr QSizeF dragImageSize(82, 64);
// The middle of the 82 by 64 image, so the pointer holds it at its centre.
constexpr QPoint dragHotSpot(41, 32);

void startQDrag(QWidget &source, MediaGridController::DragRequest request)
{
    auto *drag = new QDrag(&source);
    // QDrag takes ownership of the mime data, hence release() and not get(); otherwise it would be
    // deleted twice. Qt disposes of the QDrag object itself once the drag is over.
    drag->setMimeData(request.mimeData.release());
    drag->setPixmap(request.image);
    drag->setHotSpot(request.hotSpot);
    drag->exec(request.supportedActions, Qt::CopyAction);
}

} // namespace

// The index must be valid, as beginDrag checks before calling. An unselected item travels alone, a
// selection of up to 1000 travels in grid order, and a larger one takes the capped path at the
// end.
MediaGridController::DraggedItems MediaGridController::draggedItems(std::int64_t index)
{
    const auto &items = state_.itemsInput.items();
    // No unreadable original is offered: such an item travels as offline, so the registry falls
    // back to its presentation asset or thumbnail.
    const auto prepared = [this](const BrowserItem &item) {
        if (item.originalStatus != BrowserItemOriginalStatus::available ||
            state_.originalAccessibleItemIDs.contains(item.id))
            return item;
        // The status is changed on a copy, since the items in the state are shared with the
        // preheat worker.
        BrowserItem copy = item;
        copy.originalStatus = BrowserItemOriginalStatus::offline;
        return copy;
    };
    const BrowserItem &pressed = items[std::size_t(index)];
    DraggedItems dragged;
    if (!state_.selectedItemIDs.contains(pressed.id)) {
        // Copied before the selection changes, because pressed refers into the state's items and
        // would dangle if that change led to a new state.
        const BrowserItem item = pressed;
        selectSingle(index);
        dragged.itemIDs = {item.id};
        dragged.items = {prepared(item)};
        return dragged;
    }
    const auto &selected = state_.selectedItemIDs.get();
    // Exactly 1000 selected items still take this path; 1001 take the one below.
    if (std::int64_t(selected.size()) <= dragItemLimit) {
        std::vector<std::int64_t> positions;
        positions.reserve(selected.size());
        for (const Uuid &id : selected) {
            if (const auto position = indexOfItem(id))
                positions.push_back(*position);
        }
        // The selected set has no useful order, so positions found as 7, 2, 5 are sorted to 2, 5,
        // 7 and the items travel as the grid shows them. Identifiers without a position have
        // already dropped out.
        std::sort(positions.begin(), positions.end());
        for (const std::int64_t position : positions) {
            dragged.itemIDs.push_back(items[std::size_t(position)].id);
            dragged.items.push_back(prepared(items[std::size_t(position)]));
        }
        return dragged;
    }
    // A large selection carries every identifier but files for the first thousand items only,
    // the pressed one first and not twice.
    dragged.itemIDs.assign(selected.begin(), selected.end());
    dragged.items.reserve(std::size_t(dragItemLimit));
    dragged.items.push_back(prepared(pressed));
    // For 2500 selected items this gives 2500 identifiers and at most 1000 items: the pressed one,
    // then others in the set's own order, not the grid's.
    for (const Uuid &id : selected) {
        if (std::int64_t(dragged.items.size()) >= dragItemLimit)
            break;
        if (id == pressed.id)
            continue;
        if (const auto position = indexOfItem(id))
            dragged.items.push_back(prepared(items[std::size_t(*position)]));
    }
    return dragged;
}

void MediaGridController::beginDrag(std::int64_t index, QPointF)
{
    if (index < 0 || index >= numberOfItems() || !collectionView_)
        return;
    // A copy, since draggedItems may change the selection, and the drag image further down still
    // needs the item.
    const BrowserItem pressed = state_.itemsInput.items()[std::size_t(index)];
    DragRequest request;
    request.dragged = draggedItems(index);
    // The badge counts what the drag carries, not selected items that are no longer shown.
    request.count = std::int64_t(request.dragged.itemIDs.size());
    request.mimeData.reset(BrowserItemDragRegistry::makePasteboardItems(request.dragged.itemIDs, request.dragged.items));
    request.image = dragImage(pressed, request.count, collectionView_->viewport()->devicePixelRatioF());
    request.hotSpot = dragHotSpot;
    request.supportedActions = Qt::CopyAction;
    if (dragStarter_)
        dragStarter_(*collectionView_->viewport(), std::move(request));
    else
        startQDrag(*collectionView_->viewport(), std::move(request));
}

QPixmap MediaGridController::dragImage(const BrowserItem &item, std::int64_t count, double scale) const
{
    // Only what is cached: a drag never waits for a decode, and an empty frame is fine.
    const std::optional<QImage> thumbnail =
        ThumbnailImageLoader::shared().cachedImage(itemThumbnailRequest(item, dragImagePixelSize), true);
    const QPalette palette = collectionView_ ? collectionView_->palette() : QApplication::palette();
    const bool dark = AppPalette::isDark(palette);

    // A density below 1 counts as 1. At 1.25 the 82 by 64 points become 102.5 by 80 pixels,
    // rounded up to 103 by 80 so that no edge is cut off.
    scale = std::max(scale, 1.0);
    QPixmap pixmap(QSize(int(std::ceil(dragImageSize.width() * scale)), int(std::ceil(dragImageSize.height() * scale))));
    // From here on the painter works in points, so the coordinates below are the same at every
    // density.
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap has undefined contents, and the parts outside the frame and badge must stay
    // clear.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Leaves 10 points free above and to the right, where the badge sticks out over the corner.
    const QRectF frame(0, 10, 72, 54);
    painter.fillRect(frame, MediaGridPalette::imageWell().resolve(dark));
    if (thumbnail && thumbnail->width() > 0 && thumbnail->height() > 0) {
        // The smaller ratio fits the whole picture inside the frame. One of 180 by 120 gets
        // min(0.4, 0.45) = 0.4, so it is drawn 72 by 48 with 3 points of the well showing above
        // and below.
        const double factor = std::min(frame.width() / thumbnail->width(), frame.height() / thumbnail->height());
        const QSizeF size(thumbnail->width() * factor, thumbnail->height() * factor);
        painter.drawImage(QRectF(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2),
                                 size),
                          *thumbnail);
    }
    // The border comes after the picture, which would otherwise cover its inner half.
    painter.setPen(QPen(MediaGridPalette::imageBorder().resolve(dark), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    if (count > 1) {
        // Spans 54 to 80 across and 0 to 18 down, overlapping the frame's top right corner. The
        // radius of 9 is half the height, which makes the ends round.
        const QRectF badge(dragImageSize.width() - 28, 0, 26, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(MediaGridPalette::strongText().resolve(dark));
        painter.drawRoundedRect(badge, 9, 9);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(MediaGridPalette::background().resolve(dark));
        painter.drawText(badge, Qt::AlignCenter, QString::number(count));
    }
    // Painting has to end before the pixmap is returned, since the painter would otherwise still
    // be active on it.
    painter.end();
    return pixmap;
}

} // namespace pondlark
