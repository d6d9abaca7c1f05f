// The paths, titles and volume names of catalog records, and the mount table, reach the relink
// rules unchecked: any texts must build an entry, give lookup names and folder likeness within
// their bounds, and any mount table must give volumes named by their mount folder.
#include "originals/OfflineOriginalRelinkMatcher.h"
#include "originals/RelinkRecords.h"
#include "platform/MountedVolumes.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Texts are separated by a zero byte: file path, subtitle, title, source path, volume.
    const QList<QByteArray> parts = bytes.split('\0');
    const auto text = [&](qsizetype at) { return at < parts.size() ? QString::fromUtf8(parts[at]) : QString(); };

    BrowserItem item;
    item.id = Uuid::random();
    if (text(0).startsWith(u'/'))
        item.fileURL = QUrl::fromLocalFile(text(0));
    item.subtitle = text(1);
    item.title = text(2);
    if (!text(3).isEmpty()) {
        BrowserItemMetadata metadata;
        metadata.sourcePath = text(3);
        item.metadata = metadata;
    }
    if (!text(4).isEmpty())
        item.volumeName = text(4);
    const RelinkCatalogEntry entry(item);
    if (entry.recordedAbsolutePaths.size() > 2)
        __builtin_trap();
    for (const QString &name : entry.lookupFilenames()) {
        const QStringList spellings = equivalentFilenames(name);
        if (spellings.isEmpty() || spellings.front() != name || spellings.size() > 2)
            __builtin_trap();
    }
    QStringList recorded = relinkPathComponents(entry.recordedPath);
    const QStringList other = relinkPathComponents(text(1));
    const double similarity = relinkFolderSimilarity(recorded, other);
    // Halving weights bound the sum by 2, which a chain of more than 53 agreeing folders reaches
    // in floating point.
    if (!(similarity >= 0 && similarity <= 2))
        __builtin_trap();
    if (const auto parts = truncatedFilenameParts(entry.recordedFilename())) {
        if (parts->first.isEmpty() || parts->second.isEmpty() || parts->second != parts->second.toLower())
            __builtin_trap();
    }
    QString run = text(2);
    QString output;
    appendDigitRun(run, output);
    if (!run.isEmpty())
        __builtin_trap();

    for (const MountedVolume &volume : MountedVolumes::fromMountInfo(bytes, text(4), nullptr)) {
        if (volume.name.isEmpty() || !volume.mountPath.endsWith(u'/' + volume.name))
            __builtin_trap();
    }
    return 0;
}
