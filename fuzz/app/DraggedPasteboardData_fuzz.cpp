// Pasteboard and drop data come from any program: every decoder must take any bytes, and what
// decodes must survive its own encoding.
#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/LazyMimeData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    const std::vector<pondlark::Uuid> fromData = pondlark::decodeItemIDsFromData(bytes);
    const std::vector<pondlark::Uuid> fromText = pondlark::decodeItemIDsFromPlainText(text);
    (void)pondlark::decodeDraggedItemIDs(text);
    (void)pondlark::decodeDraggedCatalogSetPath(text);
    if (pondlark::decodeItemIDsFromData(pondlark::itemIDsPasteboardData(fromData)) != fromData)
        __builtin_trap();
    // The clipboard's strict reading takes only what the lenient one takes from a JSON array.
    const std::vector<pondlark::Uuid> copied = pondlark::decodeCopiedItemIDs(bytes);
    if (!copied.empty() && copied != fromData)
        __builtin_trap();
    if (pondlark::decodeDraggedItemIDs(pondlark::itemIDsPasteboardText(fromText)) != fromText)
        __builtin_trap();
    for (const QUrl &url : pondlark::fileURLsFromUriList(bytes)) {
        if (!url.isLocalFile() || !url.toLocalFile().startsWith(u'/'))
            __builtin_trap();
    }
    return 0;
}
