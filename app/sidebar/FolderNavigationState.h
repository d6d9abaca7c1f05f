// The sidebar's folder tree as it is drawn: parents and children of the folder section's paths,
// the folders the user collapsed, the find-as-you-type filter and the rows left visible.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pondlark {

struct FolderNavigationState {
    // The folder section's paths in row order: a parent comes before its children.
    QStringList paths;
    // Only where the parent is itself one of the paths.
    QHash<QString, QString> parentByPath;
    // The paths with at least one child among the paths.
    QSet<QString> childPaths;
    // Folder key to the first path with that key.
    QHash<QString, QString> canonicalPathByKey;
    // Always childPaths intersected with preferredCollapsedPaths.
    QSet<QString> collapsedPaths;
    // What the user wants collapsed; may name folders the tree does not hold now.
    QSet<QString> preferredCollapsedPaths;
    // Raised on every change of the user's collapse preference, so the sidebar knows to save it.
    std::int64_t expansionRevision = 0;
    QString filter;
    QStringList visiblePaths;
    QSet<QString> visiblePathSet;
    // With a filter, how many paths contain the filter text themselves.
    std::int64_t matchCount = 0;

    // Rebuilds the tree from the paths, keeping the preference, the filter and the revision.
    void update(const QStringList &newPaths);
    void recomputeVisiblePaths();
    bool containsFolder(const QString &path) const;
    // Only folders with children collapse, and nothing changes while a filter is set.
    void toggleCollapsed(const QString &path);
    // Collapses every folder with children and forgets wishes for folders without; the shown rows
    // change only while no filter is set.
    void collapseAll();
    // Clears the filter, expands every ancestor and returns the folder's path as the tree spells
    // it; none when the tree has no folder of that key.
    std::optional<QString> reveal(const QString &path);

private:
    // The folder keys of the paths, made once per update; the filter tests containment in them.
    QStringList foldedPaths_;
};

} // namespace pondlark
