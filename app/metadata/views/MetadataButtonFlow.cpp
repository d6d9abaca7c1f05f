/*
 * Fills lines from left to right with items at their size hints, and starts a new line when the
 * next item would cross the right edge. heightForWidth measures and setGeometry places through the
 * same arrange pass, so the height reported for a width matches the lines laid out in it. Items
 * belong to the layout until takeAt hands them out.
 */
#include "metadata/views/MetadataButtonFlow.h"

#include <QWidget>

#include <algorithm>

namespace pondlark {

MetadataButtonFlow::MetadataButtonFlow(int spacing, QWidget *parent) : QLayout(parent), gap_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

MetadataButtonFlow::~MetadataButtonFlow()
{
    // Each takeAt shortens the list, so index 0 is the next item until null ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MetadataButtonFlow::addItem(QLayoutItem *item)
{
    items_.append(item);
}

QLayoutItem *MetadataButtonFlow::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index past the end must be
    // answered.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem *MetadataButtonFlow::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int MetadataButtonFlow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize MetadataButtonFlow::minimumSize() const
{
    // The widest button alone: narrower than that, one would be cut.
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->sizeHint());
    return size;
}

QSize MetadataButtonFlow::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        // The width of one unbroken line: 50 and 70 with a gap of 6 give 126.
        width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void MetadataButtonFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int MetadataButtonFlow::arrange(const QRect &rect, bool place) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: in a width of 100, an item 40 wide at 60
        // still fits. The first test keeps an item wider than the rect from leaving an empty line
        // above it.
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    // No gap follows the last line: two lines of 20 with a gap of 6 give 46.
    return y + lineHeight - rect.y();
}

} // namespace pondlark
