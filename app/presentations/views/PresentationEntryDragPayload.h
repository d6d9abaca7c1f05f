// What a drag of presentation entries carries: the private reorder text that the editors read
// back, the catalog item IDs and files for the program's other views and for other programs,
// and the card shown under the pointer.
#pragma once

#include "items/BrowserItem.h"
#include "platform/LazyMimeData.h"
#include "presentations/PresentationBrowserItem.h"

#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class QMimeData;

namespace pondlark {

// The exported type of the reorder text; its MIME form is "application/x-" + the identifier.
inline constexpr char presentationReorderPasteboardType[] = "quelbrook.mirefold.presentation-reorder-item-ids";
QString presentationReorderMimeType();

// Reorder text comes from any program that puts it on a drag, so no more than this is read.
inline constexpr qsizetype presentationReorderTextByteLimit = 1 << 20;

// The entry IDs in canonical upper-case form joined by line feeds, none after the last.
QString encodePresentationReorderEntryIDs(const std::vector<Uuid> &entryIDs);
// Every line that is a whole UUID, in order with repeats; untrimmed, so padded lines are skipped.
std::vector<Uuid> decodePresentationReorderEntryIDs(QStringView text);
// Split at every line break (CR LF counting as one); empty pieces dropped.
QStringList splitIntoLines(QStringView text);
// The text of drag data under the reorder type (its MIME form, else the bare identifier); none
// when absent or larger than the limit.
std::optional<QString> presentationReorderText(const QMimeData *data);
// The entry IDs of drag data under the reorder type (its MIME form, else the bare identifier);
// none when absent or larger than the limit.
std::vector<Uuid> presentationReorderEntryIDs(const QMimeData *data);

// The item that stands for an entry when its file is dragged out: the entry's ID, the catalog
// item it shows as the represented item.
BrowserItem presentationDragFileItem(const PresentationBrowserItem &entry);
// The drag of the entries with those IDs, in presentation order: the reorder text, the catalog
// item IDs (an item two entries share listed twice), the plain text and every entry's file.
// Files made from thumbnails are written only when a receiver asks for the file list; the
// formats are fixed here and every provider reads only what is captured now. Registers the drag.
LazyMimeData *makePresentationDragData(const std::vector<PresentationBrowserItem> &entries,
                                       const std::vector<Uuid> &draggedEntryIDs);

// The card's size in device-independent pixels.
inline constexpr int presentationDragImageWidth = 88;
inline constexpr int presentationDragImageHeight = 68;
// The thumbnail bytes as an image, else the original when it may be used, is reachable and is an
// image; none otherwise.
std::optional<QImage> dragThumbnailImage(const BrowserItem &item, bool mayUseOriginal);
// The count badge's rect in the card, top-left origin; empty below 2.
QRectF presentationDragBadgeRect(std::int64_t count);
// The card under the pointer: the item's picture or a placeholder line, and a count badge from
// 2 on, painted for the pixel ratio.
QPixmap makePresentationDragImage(const BrowserItem *item, std::int64_t count, bool mayUseOriginal,
                                  qreal devicePixelRatio);

} // namespace pondlark
