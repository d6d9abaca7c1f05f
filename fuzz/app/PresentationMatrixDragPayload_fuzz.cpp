// A drop on the matrix editor brings whatever another program put on the drag: each format is
// read from any bytes, identifiers come out without repeats, and only local files are kept.
#include "browser/drag/ItemPasteboardFormats.h"
#include "presentations/views/PresentationEntryDragPayload.h"
#include "presentations/views/PresentationMatrixDragPayload.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace {

void checkPayload(const std::optional<pondlark::PresentationMatrixDragPayload> &payload)
{
    if (!payload)
        return;
    if (payload->itemIDs.empty())
        __builtin_trap();
    const std::unordered_set<pondlark::Uuid> unique(payload->itemIDs.begin(), payload->itemIDs.end());
    if (unique.size() != payload->itemIDs.size())
        __builtin_trap();
    const pondlark::PresentationMatrixDragPayload again =
        pondlark::parseMatrixDragTexts({pondlark::encodeMatrixDragPayload(payload->itemIDs, payload->kind)});
    if (again.itemIDs != payload->itemIDs || again.kind != payload->kind)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const QString &type :
         {pondlark::presentationReorderMimeType(), pondlark::itemIDsMimeType(), QStringLiteral("text/plain")}) {
        QMimeData mime;
        mime.setData(type, bytes);
        checkPayload(pondlark::readMatrixDragPayload(&mime));
    }
    QMimeData files;
    files.setData(QStringLiteral("text/uri-list"), bytes);
    for (const QUrl &url : pondlark::readDroppedFileURLs(&files)) {
        if (!url.isLocalFile())
            __builtin_trap();
    }
    return 0;
}
