// Files dropped onto the browser come from any program as a URI list: whatever the list holds,
// the drop's log line stays one line and only local files go on to the import.
#include "window/MainBrowserEventObserver.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QMimeData dropped;
    dropped.setData(QStringLiteral("text/uri-list"), bytes);
    const QList<QUrl> urls = dropped.urls();
    const QString line = pondlark::ContentRegionDrop::logLine(urls);
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        __builtin_trap();
    const QList<QUrl> local = pondlark::ContentRegionDrop::localFiles(urls);
    for (const QUrl &url : local) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            __builtin_trap();
    }
    if (pondlark::ContentRegionDrop::offersLocalFiles(dropped) != !local.isEmpty())
        __builtin_trap();
    return 0;
}
