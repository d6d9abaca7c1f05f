// The paths, titles and volume names of catalog records, and the mount table, reach the relink
// rules unchecked: any texts must build an entry, give lookup names and folder likeness within
// their bounds, and any mount table must give volumes named by their mount folder. With the same
// texts as the files of an index, the matcher's candidates, ordered by the index's ranks and
// folder names made once, must be those that ranking each candidate afresh gives. Path pieces and
// ASCII lower case, made by hand for speed, must be what Qt's split and toLower give.
#include "originals/OfflineOriginalRelinkMatcher.h"
#include "originals/RelinkFileTreeIndex.h"
#include "originals/RelinkRecords.h"
#include "platform/MountedVolumes.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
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
    for (qsizetype at = 0; at < 5; ++at) {
        const QString piecesOf = text(at);
        QStringList split;
        for (const QStringView piece : QStringView(piecesOf).split(u'/', Qt::SkipEmptyParts))
            split.push_back(piece.toString());
        if (relinkPathComponents(piecesOf) != split)
            __builtin_trap();
        if (const std::optional<QString> lowered = asciiLowered(piecesOf); lowered && *lowered != piecesOf.toLower())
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
    // Files named by the texts, each also under a second folder; "." and ".." are left out, as a
    // URL made of them names another path than the one indexed.
    QStringList files;
    for (qsizetype at = 0; at < 4; ++at) {
        const QStringList pieces = relinkPathComponents(text(at));
        if (pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral("..")))
            return 0;
        files.push_back(text(at));
        files.push_back(QStringLiteral("Other 1/") + text(at));
    }
    const RelinkFileTreeIndex index = RelinkFileTreeIndex::fromRelativePaths(QUrl::fromLocalFile("/r"), files);
    for (std::size_t file = 0; file < index.fileCount(); ++file) {
        // A path the URL spells otherwise is ordered by another text; only the order is judged.
        if (index.url(RelinkFileTreeIndex::FileIndex(file)).path() != index.path(RelinkFileTreeIndex::FileIndex(file)))
            return 0;
    }
    const OfflineOriginalRelinkMatcher matcher(index, nullptr, {});
    RelinkCatalogEntry probe = entry;
    probe.recordedAbsolutePaths.clear();
    probe.volumeName.reset();
    const RelinkMatch match = matcher.match(probe);
    if (match.confidence == RelinkMatchConfidence::basename &&
        match.candidates != matcher.rankedCandidates(matcher.filenameCandidates(probe), probe))
        __builtin_trap();
    if (match.confidence == RelinkMatchConfidence::truncatedPrefix) {
        const auto truncated = truncatedFilenameParts(probe.recordedFilename());
        const QStringList extensions = equivalentExtensions(truncated->second);
        const std::vector<QUrl> urls =
            index.urlsWithBasenamePrefix(truncated->first, QSet<QString>(extensions.cbegin(), extensions.cend()));
        if (match.candidates != matcher.rankedCandidates(urls, probe))
            __builtin_trap();
    }
    return 0;
}
