// The missing-originals search: one walk of the chosen folder for all items' names.
#include "originals/OriginalRelinkResolver.h"

#include "items/FolderPaths.h"
#include "items/ImportPathExclusion.h"
#include "originals/OriginalLocations.h"
#include "originals/RelinkFileTreeIndex.h"
#include "platform/SecurityScopedBookmark.h"

#include <QFile>

namespace pondlark {

namespace {

// Names compare as text: a precomposed accent and the same accent as a combining mark match.
QString nameKey(const QString &name)
{
    // Both sides of a match must pass through here: the wanted names when the set is built, and
    // the names met on disk during the walk.
    return name.normalized(QString::NormalizationForm_C).toLower();
}

} // namespace

std::optional<QUrl> OriginalRelinkResolver::currentURL(const BrowserItem &item)
{
    // A set fileURL decides alone: when its file no longer reads, the answer is nullopt and the
    // metadata path below is not tried.
    if (item.fileURL) {
        const QUrl url = *item.fileURL;
        return OriginalLocations::isReadableRegularFile(url) ? std::optional<QUrl>(url) : std::nullopt;
    }
    // Only an absolute source path is tried; a relative one has no folder to stand on here.
    if (item.metadata && item.metadata->sourcePath && item.metadata->sourcePath->startsWith(u'/')) {
        const QUrl url = QUrl::fromLocalFile(*item.metadata->sourcePath);
        if (OriginalLocations::isReadableRegularFile(url))
            return url;
    }
    return std::nullopt;
}

QString OriginalRelinkResolver::fileName(const BrowserItem &item)
{
    if (item.fileURL)
        return item.fileURL->fileName();
    // Without a file URL, the last path component of the subtitle serves as the name, and the
    // title only when that gives nothing.
    const QStringList components = relinkPathComponents(item.subtitle);
    if (!components.isEmpty() && !components.last().isEmpty())
        return components.last();
    return item.title;
}

QStringList OriginalRelinkResolver::candidateNames(const BrowserItem &item)
{
    const QString name = fileName(item);
    const QStringList parts = name.split(u'.');
    if (parts.size() < 2)
        return {name};
    // Only the text after the last dot counts as the extension and is lower-cased; the stem keeps
    // its spelling. "Scan.01.TIFF" gives "Scan.01.tif" and "Scan.01.tiff", while "Photo.PNG" gives
    // just "Photo.png".
    const QString base = parts.first(parts.size() - 1).join(u'.');
    const QString extension = parts.last().toLower();
    if (extension == u"tif" || extension == u"tiff")
        return {base + QStringLiteral(".tif"), base + QStringLiteral(".tiff")};
    if (extension == u"jpg" || extension == u"jpeg")
        return {base + QStringLiteral(".jpg"), base + QStringLiteral(".jpeg")};
    return {base + u'.' + extension};
}

QHash<QString, std::vector<QUrl>> OriginalRelinkResolver::search(const QUrl &folder,
                                                                 const QSet<QString> &lowercasedNames,
                                                                 const RelinkCancellation &isCancelled)
{
    QHash<QString, std::vector<QUrl>> index;
    if (lowercasedNames.isEmpty() || !folder.isLocalFile())
        return index;
    // Packages are judged as everywhere else; no catalog of its own is excluded here.
    const ImportPathExclusion exclusion(std::nullopt);
    walkRelinkFolder(standardizedPath(folder), exclusion, isCancelled, [&](const DirectoryWalker::Entry &entry) {
        const QString key = nameKey(QFile::decodeName(QByteArray(entry.name().data(), qsizetype(entry.name().size()))));
        // The name test comes first, so that files the walk meets under other names are not
        // checked for readability.
        if (!lowercasedNames.contains(key))
            return;
        const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(entry.path())));
        if (OriginalLocations::isReadableRegularFile(url))
            index[key].push_back(url);
    });
    for (std::vector<QUrl> &urls : index)
        sortURLsByPath(urls);
    return index;
}

std::vector<OriginalRelinkProposalItem> OriginalRelinkResolver::proposals(const std::optional<QUrl> &searchFolder,
                                                                          const RelinkCancellation &isCancelled) const
{
    // Stays nullopt without a folder, which keeps the candidate loop below from running.
    std::optional<QHash<QString, std::vector<QUrl>>> index;
    // Declared outside the block so that the access lasts through the walk and the readability
    // checks of the items, until the function returns.
    std::optional<SecurityScopedBookmark::ScopedAccess> access;
    if (searchFolder) {
        if (searchFolder->isLocalFile())
            access.emplace(searchFolder->toLocalFile());
        // The names of all items are gathered before the single walk; two items of one name share
        // a key and later both receive its whole list.
        QSet<QString> names;
        for (const BrowserItem &item : items) {
            for (const QString &name : candidateNames(item))
                names.insert(nameKey(name));
        }
        index = search(*searchFolder, names, isCancelled);
    }
    std::vector<OriginalRelinkProposalItem> proposals;
    proposals.reserve(items.size());
    for (const BrowserItem &item : items) {
        OriginalRelinkProposalItem proposal{item, std::nullopt, {}};
        // Cancellation is asked again for each item, and the proposal is stored either way, so the
        // result stays as long as items and in step with it.
        if (!(isCancelled && isCancelled())) {
            proposal.currentURL = currentURL(item);
            if (!proposal.currentURL && index) {
                // Each URL is kept once per item, at its first place.
                QSet<QUrl> seen;
                for (const QString &name : candidateNames(item)) {
                    for (const QUrl &url : index->value(nameKey(name))) {
                        if (seen.contains(url))
                            continue;
                        seen.insert(url);
                        proposal.candidates.push_back(url);
                    }
                }
            }
        }
        proposals.push_back(std::move(proposal));
    }
    return proposals;
}

} // namespace pondlark
