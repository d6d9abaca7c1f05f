// The sidebar's remembered state is read back from the settings file, which anything may have
// written, and its folder tree is built from the folder paths of whatever catalog is open. The
// input's first line is the stored folder text; the rest are folder paths, the last of them also
// the filter. Any bytes must decode, and the tree must keep its own rules whatever it is given.
#include "sidebar/FolderExpansionStore.h"
#include "sidebar/FolderNavigationState.h"
#include "sidebar/SidebarFacetSection.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QStringList lines = text.split(u'\n');
    const QString stored = lines.takeFirst();

    const std::unordered_set<SidebarFacetSectionID> sections = decodeCollapsedSections(stored);
    if (decodeCollapsedSections(encodeCollapsedSections(sections)) != sections)
        __builtin_trap();

    std::vector<FolderExpansionStore::Entry> entries = FolderExpansionStore::decode(stored);
    QSet<QString> preferred;
    for (const FolderExpansionStore::Entry &entry : entries)
        preferred.unite(FolderExpansionStore::collapsedPaths(entry.catalogKey, entries));
    FolderExpansionStore::setCollapsedPaths(preferred, lines.value(0), entries);
    if (entries.size() > FolderExpansionStore::maximumEntries)
        __builtin_trap();
    // What is written reads back as as many entries.
    if (FolderExpansionStore::decode(FolderExpansionStore{entries}.encodedText()).size() != entries.size())
        __builtin_trap();

    FolderNavigationState tree;
    tree.preferredCollapsedPaths = preferred;
    tree.update(lines);
    const auto keepsItsRules = [&tree] {
        for (const QString &path : tree.collapsedPaths)
            if (!tree.childPaths.contains(path))
                __builtin_trap();
        for (const QString &path : tree.visiblePaths)
            if (!tree.visiblePathSet.contains(path) || !tree.paths.contains(path))
                __builtin_trap();
    };
    keepsItsRules();
    for (const QString &path : lines)
        tree.toggleCollapsed(path);
    keepsItsRules();
    tree.filter = lines.value(lines.size() - 1).trimmed();
    tree.recomputeVisiblePaths();
    keepsItsRules();
    tree.collapseAll();
    keepsItsRules();
    if (const std::optional<QString> revealed = tree.reveal(lines.value(0))) {
        if (!tree.paths.contains(*revealed) || !tree.filter.isEmpty() || !tree.visiblePathSet.contains(*revealed))
            __builtin_trap();
    }
    keepsItsRules();
    return 0;
}
