// The relink matcher's rules, cheapest certain answer first.
#include "originals/OfflineOriginalRelinkMatcher.h"

#include "items/FolderPaths.h"
#include "originals/AdaptiveRelinkLearning.h"
#include "originals/OriginalLocations.h"

#include <QSet>

#include <algorithm>

namespace pondlark {

namespace {

RelinkMatch singleTargetMatch(const RelinkCatalogEntry &entry, RelinkMatchConfidence confidence, const QUrl &target,
                              int matchedFolders = 0)
{
    RelinkMatch match;
    match.entry = entry;
    match.confidence = confidence;
    match.candidates = {RelinkCandidate{target, 1.0, std::nullopt}};
    match.preselected = target;
    match.matchedFolderComponents = matchedFolders;
    return match;
}

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    return text.sliced(first, last - first);
}

QStringList recordedFolders(const RelinkCatalogEntry &entry)
{
    QStringList folders = relinkPathComponents(entry.recordedPath);
    if (!folders.isEmpty())
        folders.removeLast();
    return folders;
}

} // namespace

RelinkMatch OfflineOriginalRelinkMatcher::match(const RelinkCatalogEntry &entry) const
{
    if (const std::optional<QUrl> target = recordedPathTarget(entry))
        return singleTargetMatch(entry, RelinkMatchConfidence::recordedPath, *target);
    const QStringList names = entry.lookupFilenames();
    if (const std::optional<QUrl> target = mountedVolumeTarget(entry, names))
        return singleTargetMatch(entry, RelinkMatchConfidence::volumeMount, *target);
    if (learning_) {
        if (std::optional<RelinkMatch> suggestion = learning_->suggestion(entry, *this))
            return std::move(*suggestion);
    }
    if (const auto target = folderSuffixTarget(entry, names))
        return singleTargetMatch(entry, RelinkMatchConfidence::suffix, target->first, target->second);

    RelinkMatch match;
    match.entry = entry;
    if (const auto files = filenameFiles(names); !files.empty()) {
        match.confidence = RelinkMatchConfidence::basename;
        match.candidates = rankedFiles(files, entry);
        match.preselected = filenamePreselection(match.candidates);
        return match;
    }
    if (const auto parts = truncatedFilenameParts(entry.recordedFilename())) {
        const QStringList extensions = equivalentExtensions(parts->second);
        const auto files =
            index_->filesWithBasenamePrefix(parts->first, QSet<QString>(extensions.cbegin(), extensions.cend()));
        if (!files.empty()) {
            match.confidence = RelinkMatchConfidence::truncatedPrefix;
            match.candidates = rankedFiles(files, entry);
            if (match.candidates.size() == 1)
                match.preselected = match.candidates.front().url;
            return match;
        }
    }
    match.confidence = RelinkMatchConfidence::unmatched;
    return match;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::recordedPathTarget(const RelinkCatalogEntry &entry) const
{
    for (const QString &path : entry.recordedAbsolutePaths) {
        if (!path.startsWith(u'/'))
            continue;
        const QUrl url = QUrl::fromLocalFile(standardizedPath(path));
        if (OriginalLocations::isReadableRegularFile(url))
            return url;
    }
    return std::nullopt;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::mountedVolumeTarget(const RelinkCatalogEntry &entry) const
{
    return mountedVolumeTarget(entry, entry.lookupFilenames());
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::mountedVolumeTarget(const RelinkCatalogEntry &entry,
                                                                      const QStringList &names) const
{
    if (!entry.volumeName || entry.recordedPath.startsWith(u'/'))
        return std::nullopt;
    const QString volumeName = trimmedOfSpacesAndTabs(*entry.volumeName).toLower();
    if (volumeName.isEmpty())
        return std::nullopt;
    const auto volume = std::find_if(volumes_.cbegin(), volumes_.cend(),
                                     [&](const MountedVolume &mounted) { return mounted.name.toLower() == volumeName; });
    if (volume == volumes_.cend())
        return std::nullopt;
    const QString folderPart = recordedFolders(entry).join(u'/');
    for (const QString &name : names) {
        const QString relative = folderPart.isEmpty() ? name : folderPart + u'/' + name;
        const QUrl url = QUrl::fromLocalFile(standardizedPath(volume->mountPath + u'/' + relative));
        if (OriginalLocations::isReadableRegularFile(url))
            return url;
    }
    return std::nullopt;
}

std::optional<std::pair<QUrl, int>> OfflineOriginalRelinkMatcher::folderSuffixTarget(const RelinkCatalogEntry &entry) const
{
    return folderSuffixTarget(entry, entry.lookupFilenames());
}

std::optional<std::pair<QUrl, int>> OfflineOriginalRelinkMatcher::folderSuffixTarget(const RelinkCatalogEntry &entry,
                                                                                     const QStringList &names) const
{
    const QStringList folders = recordedFolders(entry);
    if (folders.isEmpty())
        return std::nullopt;
    // Looked up by name, whose files are few, then by folder: no key is made for each pair.
    std::vector<std::vector<RelinkFileTreeIndex::FileIndex>> named;
    for (const QString &name : names)
        named.push_back(index_->filesWithBasename(name));
    if (std::all_of(named.cbegin(), named.cend(), [](const auto &files) { return files.empty(); }))
        return std::nullopt;
    for (qsizetype d = 0; d < folders.size(); ++d) {
        const QString suffix = folders.sliced(d).join(u'/');
        const QString suffixKey = RelinkFileTreeIndex::key(suffix);
        for (qsizetype n = 0; n < names.size(); ++n) {
            // Layout matches are applied in bulk, so a hit must be the very path recorded; a file
            // that only equals it ignoring case goes to review through the same-name rule.
            std::optional<RelinkFileTreeIndex::FileIndex> exact;
            int exactCount = 0;
            QString wanted;
            for (const RelinkFileTreeIndex::FileIndex file : named[std::size_t(n)]) {
                if (index_->folderKey(file) != suffixKey)
                    continue;
                if (wanted.isEmpty())
                    wanted = (suffix + u'/' + names[n]).normalized(QString::NormalizationForm_C);
                if (index_->relativePath(file).normalized(QString::NormalizationForm_C) == wanted) {
                    exact = file;
                    ++exactCount;
                }
            }
            if (exactCount == 1)
                return std::pair{index_->url(*exact), static_cast<int>(folders.size() - d)};
        }
    }
    return std::nullopt;
}

std::vector<QUrl> OfflineOriginalRelinkMatcher::filenameCandidates(const RelinkCatalogEntry &entry) const
{
    std::vector<QUrl> urls;
    for (const RelinkFileTreeIndex::FileIndex file : filenameFiles(entry.lookupFilenames()))
        urls.push_back(index_->url(file));
    return urls;
}

std::vector<RelinkFileTreeIndex::FileIndex> OfflineOriginalRelinkMatcher::filenameFiles(const QStringList &names) const
{
    std::vector<RelinkFileTreeIndex::FileIndex> files;
    for (const QString &name : names) {
        for (const RelinkFileTreeIndex::FileIndex file : index_->filesWithBasename(name)) {
            if (std::find(files.cbegin(), files.cend(), file) == files.cend())
                files.push_back(file);
        }
    }
    return files;
}

std::vector<RelinkCandidate> OfflineOriginalRelinkMatcher::rankedFiles(const std::vector<RelinkFileTreeIndex::FileIndex> &files,
                                                                       const RelinkCatalogEntry &entry) const
{
    const QStringList folders = recordedFolders(entry);
    std::vector<RelinkCandidate> candidates;
    candidates.reserve(files.size());
    for (const RelinkFileTreeIndex::FileIndex file : files)
        candidates.push_back({index_->url(file), relinkFolderSimilarity(folders, index_->folderComponents(file)), std::nullopt});
    sortRelinkCandidates(candidates);
    return candidates;
}

std::vector<RelinkCandidate> OfflineOriginalRelinkMatcher::rankedCandidates(const std::vector<QUrl> &urls,
                                                                            const RelinkCatalogEntry &entry) const
{
    const QStringList folders = recordedFolders(entry);
    std::vector<RelinkCandidate> candidates;
    candidates.reserve(urls.size());
    for (const QUrl &url : urls)
        candidates.push_back({url, relinkFolderSimilarity(folders, index_->relativeFolderComponents(url)), std::nullopt});
    sortRelinkCandidates(candidates);
    return candidates;
}

std::optional<QUrl> OfflineOriginalRelinkMatcher::filenamePreselection(const std::vector<RelinkCandidate> &ranked)
{
    if (ranked.empty())
        return std::nullopt;
    if (ranked.size() == 1 || ranked[0].folderSimilarity > ranked[1].folderSimilarity)
        return ranked[0].url;
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> truncatedFilenameParts(const QString &filename)
{
    if (filename.size() >= 32)
        return std::nullopt;
    const qsizetype hash = filename.lastIndexOf(u'#');
    const qsizetype dot = filename.lastIndexOf(u'.');
    if (hash < 0 || dot < 0 || hash > dot)
        return std::nullopt;
    const qsizetype digits = dot - hash - 1;
    if (digits < 4 || digits > 6)
        return std::nullopt;
    for (qsizetype at = hash + 1; at < dot; ++at) {
        const char16_t c = filename[at].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    const QString stem = filename.first(hash);
    const QString extension = filename.sliced(dot + 1).toLower();
    if (stem.isEmpty() || extension.isEmpty())
        return std::nullopt;
    return std::pair{stem, extension};
}

std::vector<RelinkMatch> RelinkPlan::matchEntries(const std::vector<RelinkCatalogEntry> &entries,
                                                  const OfflineOriginalRelinkMatcher &matcher,
                                                  const RelinkProgress &progress, const RelinkCancellation &isCancelled)
{
    std::vector<RelinkMatch> matches;
    matches.reserve(entries.size());
    for (const RelinkCatalogEntry &entry : entries) {
        if (isCancelled && isCancelled())
            break;
        matches.push_back(matcher.match(entry));
        if (matches.size() % 250 == 0 && progress)
            progress(static_cast<int>(matches.size()));
    }
    return matches;
}

} // namespace pondlark
