// The presentation entry drag payload and its card.
#include "presentations/views/PresentationEntryDragPayload.h"

#include "browser/drag/BrowserItemDragRegistry.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "editing/ItemClipboardCommands.h"
#include "items/BrowserText.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <unordered_set>

namespace pondlark {
namespace {

constexpr qreal cardHeight = presentationDragImageHeight;

// The card is described with y upwards from the bottom left; the painter's y runs downwards.
QRectF flipped(qreal x, qreal y, qreal width, qreal height)
{
    // The card's rect at y 8 with height 56 gets its top at 68 - 8 - 56 = 4.
    return {x, cardHeight - y - height, width, height};
}

QPointF flipped(QPointF point)
{
    return {point.x(), cardHeight - point.y()};
}

// Measuring and drawing the badge both use this font, so the width computed for the number fits
// the text drawn.
QFont badgeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029';
}

// The image drawn whole into the rect at its largest, centred.
void drawImageAspectFit(QPainter &painter, const QImage &image, const QRectF &rect)
{
    // An empty image would lead to a division by zero in the scale below.
    if (image.width() <= 0 || image.height() <= 0)
        return;
    const QSizeF size = image.deviceIndependentSize();
    // The smaller ratio decides, so nothing is cut off: 300 by 100 in a rect of 68 by 48 is scaled
    // by 68 / 300 and drawn about 68 by 23. Small images are enlarged in the same way.
    const qreal scale = std::min(rect.height() / size.height(), rect.width() / size.width());
    const QSizeF drawn = size * scale;
    const QRectF target(rect.center().x() - drawn.width() / 2, rect.center().y() - drawn.height() / 2,
                        drawn.width(), drawn.height());
    // The caller goes on painting with the same painter, so the changed settings are undone at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.drawImage(target, image);
    painter.restore();
}

// A reduced decode: the card's well is small, the original may be large. Only a regular file is
// read, so that a pipe or device at the path cannot stall the start of the drag.
std::optional<QImage> readOriginalImage(const QUrl &fileURL)
{
    QFile file;
    if (!RegularFile::openInto(fileURL.toLocalFile(), file))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The bound is four times the card's well of 68 by 48. An original of 4000 by 3000 decodes at
    // 256 by 192, while boundedTo keeps one of 100 by 50 at its own size. When the reader cannot
    // tell the size in advance, the image is decoded in full.
    if (full.isValid())
        reader.setScaledSize(full.scaled(QSize(272, 192), Qt::KeepAspectRatio).boundedTo(full));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

QString presentationReorderMimeType()
{
    return pasteboardMimeType(presentationReorderPasteboardType);
}

QString encodePresentationReorderEntryIDs(const std::vector<Uuid> &entryIDs)
{
    QString text;
    // 36 characters for each ID and one for the line feed.
    text.reserve(static_cast<qsizetype>(entryIDs.size()) * 37);
    for (std::size_t index = 0; index < entryIDs.size(); ++index) {
        if (index > 0)
            text += u'\n';
        text += QString::fromLatin1(entryIDs[index].uuidString());
    }
    return text;
}

QStringList splitIntoLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    // The loop runs one step past the last character, so that a final piece without a line break
    // is added too. In "a\r\nb" the piece between the two break characters is empty and dropped,
    // which leaves "a" and "b".
    for (qsizetype index = 0; index <= text.size(); ++index) {
        if (index < text.size() && !isLineBreak(text[index].unicode()))
            continue;
        if (index > start)
            lines.append(text.mid(start, index - start).toString());
        start = index + 1;
    }
    return lines;
}

std::vector<Uuid> decodePresentationReorderEntryIDs(QStringView text)
{
    std::vector<Uuid> ids;
    for (const QString &line : splitIntoLines(text)) {
        // A line that does not parse is passed over and the lines after it are still read.
        if (auto id = Uuid::parse(utf8Text(line)))
            ids.push_back(*id);
    }
    return ids;
}

std::optional<QString> presentationReorderText(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    // The first format present decides: when its bytes exceed the limit the answer is none, and
    // the second is not tried. Exactly the limit is still read.
    for (const QString &type :
         {presentationReorderMimeType(), QString::fromLatin1(presentationReorderPasteboardType)}) {
        if (!data->hasFormat(type))
            continue;
        const QByteArray bytes = data->data(type);
        if (bytes.size() > presentationReorderTextByteLimit)
            return std::nullopt;
        return QString::fromUtf8(bytes);
    }
    return std::nullopt;
}

std::vector<Uuid> presentationReorderEntryIDs(const QMimeData *data)
{
    const std::optional<QString> text = presentationReorderText(data);
    return text ? decodePresentationReorderEntryIDs(*text) : std::vector<Uuid>{};
}

BrowserItem presentationDragFileItem(const PresentationBrowserItem &entry)
{
    BrowserItem item = entry.item;
    // An item that already represents a catalog item keeps that ID; otherwise its own ID moves
    // here before the entry's ID takes its place in the copy.
    item.representedCatalogItemID = entry.item.representedCatalogItemID.value_or(entry.item.id);
    item.id = entry.id();
    return item;
}

LazyMimeData *makePresentationDragData(const std::vector<PresentationBrowserItem> &entries,
                                       const std::vector<Uuid> &draggedEntryIDs)
{
    const std::unordered_set<Uuid> dragged(draggedEntryIDs.begin(), draggedEntryIDs.end());
    std::vector<Uuid> entryIDs;
    std::vector<Uuid> itemIDs;
    std::vector<BrowserItem> fileItems;
    // Walking the entries rather than the dragged IDs gives presentation order. It also counts an
    // ID passed twice once and drops IDs that match no entry. The three lists grow together, so
    // the same index means the same entry in each.
    for (const PresentationBrowserItem &entry : entries) {
        if (!dragged.contains(entry.id()))
            continue;
        entryIDs.push_back(entry.id());
        itemIDs.push_back(entry.slideshowItem.itemID);
        fileItems.push_back(presentationDragFileItem(entry));
    }
    LazyMimeData *data = BrowserItemDragRegistry::makePasteboardItems(itemIDs, fileItems);
    // Bytes made now: a few dozen per entry, and retrieveData then only copies them.
    data->setBytes(presentationReorderMimeType(), encodePresentationReorderEntryIDs(entryIDs).toUtf8());
    return data;
}

std::optional<QImage> dragThumbnailImage(const BrowserItem &item, bool mayUseOriginal)
{
    // Thumbnail bytes that exist but do not decode end the search with none; the original is tried
    // only when there are no bytes.
    if (const std::optional<QByteArray> bytes = ItemClipboardCommands::thumbnailBytes(item)) {
        QImage image = QImage::fromData(*bytes);
        if (image.isNull())
            return std::nullopt;
        return image;
    }
    if (mayUseOriginal && item.originalStatus == BrowserItemOriginalStatus::available && item.isImage() &&
        item.fileURL && item.fileURL->isLocalFile())
        return readOriginalImage(*item.fileURL);
    return std::nullopt;
}

QRectF presentationDragBadgeRect(std::int64_t count)
{
    if (count < 2)
        return {};
    const QFontMetricsF metrics(badgeFont());
    // The number gets 6 pixels on each side and the badge is at least 24 wide: text 20 wide gives
    // 32, text 7 wide gives 24. The badge ends 2 pixels before the card image's right edge, and
    // its top is at 68 - 44 - 20 = 4.
    const qreal width = std::max(metrics.horizontalAdvance(QString::number(count)) + 12, qreal(24));
    return flipped(presentationDragImageWidth - width - 2, 44, width, 20);
}

QPixmap makePresentationDragImage(const BrowserItem *item, std::int64_t count, bool mayUseOriginal,
                                  qreal devicePixelRatio)
{
    // A ratio of zero or less would make an empty pixmap, so 1 stands in for it.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    QPixmap pixmap(QSize(qRound(presentationDragImageWidth * ratio), qRound(presentationDragImageHeight * ratio)));
    // Set before the painter is opened, so that all drawing below stays in units of 88 by 68 while
    // a ratio of 2 gives 176 by 136 real pixels.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's pixels are undefined until filled, and the area around the rounded card has
    // to stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF card = flipped(4, 8, 76, 56);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.18f), 1));
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.95f));
    painter.drawRoundedRect(card, 5, 5);

    const QRectF well = flipped(8, 12, 68, 48);
    painter.fillRect(well, QColor::fromRgbF(0.9f, 0.9f, 0.9f));

    // Without an item, or when no image can be made for it, the placeholder is drawn instead.
    std::optional<QImage> picture = item ? dragThumbnailImage(*item, mayUseOriginal) : std::nullopt;
    if (picture) {
        drawImageAspectFit(painter, *picture, well);
    } else {
        // Points of the well in the card's own upward coordinates.
        const qreal left = 8, bottom = 12, right = 76, middleX = 42, middleY = 36;
        // In painter coordinates the points are (24, 32), (38, 42), (52, 28) and (64, 46).
        const QPointF line[] = {flipped({left + 16, middleY}), flipped({middleX - 4, bottom + 14}),
                                flipped({middleX + 10, bottom + 28}), flipped({right - 12, bottom + 10})};
        painter.setPen(QPen(QColor::fromRgbF(0.58f, 0.58f, 0.58f), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line, 4);
    }

    // Drawn last, because the badge overlaps the card's upper right corner. Its radius of 10 is
    // half its height, which rounds the ends fully.
    if (count >= 2) {
        const QRectF badge = presentationDragBadgeRect(count);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.88f));
        painter.drawRoundedRect(badge, 10, 10);
        painter.setFont(badgeFont());
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, QString::number(count));
    }
    return pixmap;
}

} // namespace pondlark
