// Reorder text comes from whatever program puts it on a drag: reading it must take any bytes,
// and what it reads must survive its own encoding.
#include "presentations/views/PresentationEntryDragPayload.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    const std::vector<pondlark::Uuid> ids = pondlark::decodePresentationReorderEntryIDs(text);
    if (pondlark::decodePresentationReorderEntryIDs(pondlark::encodePresentationReorderEntryIDs(ids)) != ids)
        __builtin_trap();
    for (const QString &line : pondlark::splitIntoLines(text)) {
        if (line.isEmpty())
            __builtin_trap();
    }
    QMimeData mime;
    mime.setData(pondlark::presentationReorderMimeType(), bytes);
    const bool withinLimit = bytes.size() <= pondlark::presentationReorderTextByteLimit;
    if (pondlark::presentationReorderEntryIDs(&mime) != (withinLimit ? ids : std::vector<pondlark::Uuid>{}))
        __builtin_trap();
    return 0;
}
