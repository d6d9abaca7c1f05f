// The image sources an export draws from: a catalog item's cached preview (its bytes, its file or a
// byte range of that file) and a readable original, each only when a reader recognises an image.
#pragma once

#include "items/BrowserItem.h"
#include "platform/ImageThumbnailSource.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace pondlark {

// The source, kept only when it holds at least one image.
std::optional<ImageThumbnailSource> withImages(std::optional<ImageThumbnailSource> source);

// The cached preview: the bytes when a reader takes them, else the file, or the range of it. Ranges
// come from the catalog and may be hostile: only 0 ≤ lower < upper ≤ the file's size, at most
// 64 MiB, is read; any other range gives none.
std::optional<ImageThumbnailSource> exportPreviewSource(const std::optional<QByteArray> &data,
                                                        const std::optional<QString> &path,
                                                        const std::optional<BrowserItemByteRange> &range);
// The item's catalog preview; for an item that has none yet, the shared loader's picture of it,
// else one decoded from its original on this thread.
std::optional<ImageThumbnailSource> exportPreviewSource(const BrowserItem &item);

// The item's original when it has a local file that is readable and holds an image; its header is
// read, its pixels are not.
std::optional<ImageThumbnailSource> exportOriginalSource(const BrowserItem &item);

} // namespace pondlark
