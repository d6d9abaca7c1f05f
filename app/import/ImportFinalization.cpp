// The sentence is put together in one order only, so that every import reads alike: summary,
// access, previews, visibility, stop.
#include "import/ImportFinalization.h"

#include "import/ImportPathPartition.h"
#include "items/FolderPaths.h"
#include "platform/SecurityScopedBookmark.h"

#include <QSet>

namespace pondlark::ImportFinalization {

// Prepares what an import leaves behind: the merged items, the folder grants and the texts for the
// user and the log. The functions share no state and are joined by their values: the list from
// grantFolderPaths has the form makeFolderAccessGrants takes, and statusText gets ready-made
// counts and calls undecodableNamesNote for one clause. finalize merges the overlay before it
// sorts, so that the snapshot is built from the merged metadata, and moves the items out last
// because the sort still reads them.
Result finalize(std::vector<BrowserItem> items, const MetadataOverlay &overlay, const BrowserItemSorter &sorter,
                bool buildsDisplayedSnapshot)
{
    Result result;
    result.mergedCount = mergeMetadataOverlay(overlay, items);
    if (buildsDisplayedSnapshot)
        result.displayed = BrowserDisplayedItemsSnapshot::fromItems(sorter.sorted(items));
    result.items = std::move(items);
    return result;
}

// Remembers the previous folder besides the set, because neighbouring items often share one and a
// plain comparison then spares the lookup. For folders A, A, B, A the second A is caught by
// previous and the last by the set, which leaves A, B.
QStringList grantFolderPaths(const std::vector<BrowserItem> &items)
{
    QStringList folders;
    QSet<QString> seen;
    QString previous;
    // Keeps an empty folder path on the first item from matching the still empty previous.
    bool hasPrevious = false;
    for (const BrowserItem &item : items) {
        if (!item.fileURL)
            continue;
        const QString folder = folderPathOfFile(item.fileURL);
        if ((hasPrevious && folder == previous) || seen.contains(folder)) {
            previous = folder;
            continue;
        }
        previous = folder;
        hasPrevious = true;
        seen.insert(folder);
        folders.append(standardizedPath(folderPathOfFile(standardizedFileURL(*item.fileURL))));
        // Tested after the append, so the loop ends with the twelfth folder and later items are
        // not looked at.
        if (std::size_t(folders.size()) >= maximumGrantFolders)
            break;
    }
    return folders;
}

// A folder whose bookmark cannot be made is passed over, so the result can be shorter than
// folderPaths; count the grants, not the paths.
std::vector<OriginalFolderAccessGrant> makeFolderAccessGrants(const QStringList &folderPaths, CatalogTime now)
{
    std::vector<OriginalFolderAccessGrant> grants;
    for (const QString &folder : folderPaths) {
        const QString path = standardizedPath(folder);
        const std::optional<QByteArray> bookmark = SecurityScopedBookmark::create(path);
        if (!bookmark)
            continue;
        OriginalFolderAccessGrant grant;
        grant.id = Uuid::random();
        grant.folderPath = standardizedPath(QUrl::fromLocalFile(path));
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        grant.bookmarkDataBase64 = QString::fromLatin1(bookmark->toBase64());
        grant.createdAt = now;
        grant.modifiedAt = now;
        grants.push_back(std::move(grant));
    }
    return grants;
}

QString statusText(const StatusParts &parts)
{
    QString phrase;
    std::optional<QString> destination;
    // The set path wins when both it and a label are given; with neither, the phrase stays empty
    // and destination none.
    if (parts.targetSetPath) {
        phrase = QStringLiteral(" to ") + *parts.targetSetPath;
        destination = parts.targetSetPath;
    } else if (parts.labelText) {
        phrase = QStringLiteral(" as ") + *parts.labelText;
        destination = parts.labelText;
    }
    QString text = ImportPathPartition::summaryText(parts.committed, parts.updated, parts.alreadyPresent, phrase,
                                                    destination);
    if (parts.grantedFolders != 0)
        text += QStringLiteral("; saved access to ") + QString::number(parts.grantedFolders) +
                QStringLiteral(" source folder") + (parts.grantedFolders == 1 ? QString() : QStringLiteral("s"));
    // Previews and the visibility note concern added items, so an import that only updated items
    // mentions neither. With 3 committed, 2 ready and 1 failed the text gains "; previews 2 ready,
    // 1 failed".
    if (parts.committed > 0) {
        if (parts.previewsReady + parts.previewsFailed > 0)
            text += QStringLiteral("; previews ") + QString::number(parts.previewsReady) + QStringLiteral(" ready, ") +
                    QString::number(parts.previewsFailed) + QStringLiteral(" failed");
        if (parts.visibilityNote)
            text += QStringLiteral("; ") + *parts.visibilityNote;
    }
    // Outside the block above, so skipped names are reported even when nothing was committed.
    text += undecodableNamesNote(parts.undecodableNames);
    if (parts.stoppedEarly)
        text += QStringLiteral(" (stopped early; items already added are kept)");
    return text;
}

// Brings its own leading "; " so that it can be appended as it is; a count of 1 gives "; skipped 1
// name that is not valid UTF-8".
QString undecodableNamesNote(std::int64_t count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("; skipped ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" name that is") : QStringLiteral(" names that are")) +
           QStringLiteral(" not valid UTF-8");
}

QString stoppedLine(bool taskCancelled, bool sessionChanged, std::int64_t committed, std::int64_t previewReady)
{
    const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("IMPORT-STOPPED taskCancelled=") + word(taskCancelled) + QStringLiteral(" sessionChanged=") +
           word(sessionChanged) + QStringLiteral(" committed=") + QString::number(committed) +
           QStringLiteral(" previewReady=") + QString::number(previewReady);
}

} // namespace pondlark::ImportFinalization
