// The folder tree's structure, collapse state and filter.
#include "sidebar/FolderNavigationState.h"

#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <QUrl>

namespace pondlark {

// Rebuilds everything derived from the path list. The list must name parents before their
// children, because recomputeVisiblePaths settles each folder from its parent's result in one
// pass.
void FolderNavigationState::update(const QStringList &newPaths)
{
    paths = newPaths;
    canonicalPathByKey.clear();
    parentByPath.clear();
    childPaths.clear();
    foldedPaths_.clear();
    foldedPaths_.reserve(paths.size());
    const QSet<QString> all(paths.cbegin(), paths.cend());
    for (const QString &path : paths) {
        const QString key = folderKey(path);
        // The key is the folded path, which the filter's containment test needs as well.
        foldedPaths_.push_back(key);
        // When two paths fold to the same key, the first one listed is the spelling that reveal
        // returns.
        if (!canonicalPathByKey.contains(key))
            canonicalPathByKey.insert(key, path);
        const QString parent = standardizedPath(folderPathOfFile(QUrl::fromLocalFile(path)));
        // A folder whose parent is not in the list becomes a root: with /a, /a/b and /x/y, both /a
        // and /x/y are roots. The test against the path itself keeps a top folder from being its
        // own parent, which would make the walks up the tree endless.
        if (parent != path && all.contains(parent)) {
            parentByPath.insert(path, parent);
            childPaths.insert(parent);
        }
    }
    // The preferences may name folders that are absent or have no children now. They stay in
    // preferredCollapsedPaths and apply again once such a folder has children after a later
    // update.
    collapsedPaths = childPaths & preferredCollapsedPaths;
    recomputeVisiblePaths();
}

void FolderNavigationState::recomputeVisiblePaths()
{
    matchCount = 0;
    QSet<QString> shown;
    if (filter.isEmpty()) {
        // Hiding passes down through the list: with /a collapsed, /a/b is hidden by the collapse
        // and /a/b/c because its parent is already hidden.
        QSet<QString> hidden;
        for (const QString &path : paths) {
            const auto parent = parentByPath.constFind(path);
            if (parent == parentByPath.cend())
                shown.insert(path);
            else if (hidden.contains(*parent) || collapsedPaths.contains(*parent))
                hidden.insert(path);
            else
                shown.insert(path);
        }
    } else {
        // While a filter is set the collapse state is ignored. The needle is looked for in the
        // whole folded path: "jun" over /p, /p/june, /p/june/raw and /p/july matches two folders,
        // shows /p as an ancestor and leaves out /p/july.
        const QString needle = foldedText(filter);
        QSet<QString> matched;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (!foldedPaths_.value(i).contains(needle))
                continue;
            // Counts the folders that contain the text themselves, not the ancestors or
            // descendants shown with them.
            ++matchCount;
            const QString &path = paths[i];
            shown.insert(path);
            matched.insert(path);
            for (auto parent = parentByPath.constFind(path); parent != parentByPath.cend();
                 parent = parentByPath.constFind(*parent))
                shown.insert(*parent);
        }
        // The whole subtree below a match shows: parents come before their children.
        for (const QString &path : paths) {
            const auto parent = parentByPath.constFind(path);
            if (parent != parentByPath.cend() && matched.contains(*parent)) {
                shown.insert(path);
                matched.insert(path);
            }
        }
    }
    // Built from paths and not from the set, because the set has no order.
    visiblePaths.clear();
    for (const QString &path : paths) {
        if (shown.contains(path))
            visiblePaths.push_back(path);
    }
    visiblePathSet = std::move(shown);
}

bool FolderNavigationState::containsFolder(const QString &path) const
{
    return canonicalPathByKey.contains(folderKey(path));
}

void FolderNavigationState::toggleCollapsed(const QString &path)
{
    // A filter overrides collapsing and a folder without children has nothing to collapse, so both
    // leave the preferences and the revision as they were.
    if (!filter.isEmpty() || !childPaths.contains(path))
        return;
    // remove returns true if the folder was collapsed, which expands it; otherwise it is inserted.
    if (!preferredCollapsedPaths.remove(path))
        preferredCollapsedPaths.insert(path);
    collapsedPaths = childPaths & preferredCollapsedPaths;
    ++expansionRevision;
    recomputeVisiblePaths();
}

void FolderNavigationState::collapseAll()
{
    // Replaces the preferences outright, so those kept for folders outside the current tree are
    // dropped.
    preferredCollapsedPaths = childPaths;
    collapsedPaths = childPaths;
    ++expansionRevision;
    if (filter.isEmpty())
        recomputeVisiblePaths();
}

std::optional<QString> FolderNavigationState::reveal(const QString &path)
{
    const auto found = canonicalPathByKey.constFind(folderKey(path));
    if (found == canonicalPathByKey.cend())
        return std::nullopt;
    const QString canonical = *found;
    // A filter could keep the folder out of view, so it is cleared along with the collapsed state
    // of each ancestor. The folder's own state stays.
    filter.clear();
    bool preferenceChanged = false;
    for (auto parent = parentByPath.constFind(canonical); parent != parentByPath.cend();
         parent = parentByPath.constFind(*parent)) {
        // The removal stands first because || would skip it once the flag is true, leaving the
        // higher ancestors collapsed in the preferences.
        preferenceChanged = preferredCollapsedPaths.remove(*parent) || preferenceChanged;
        collapsedPaths.remove(*parent);
    }
    if (preferenceChanged)
        ++expansionRevision;
    // Needed even when no preference changed, since the filter may just have been cleared.
    recomputeVisiblePaths();
    return canonical;
}

} // namespace pondlark
