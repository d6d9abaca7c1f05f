// Counting a catalog's items into the sidebar's sections: one pass over the summaries per
// section into hash maps, and one natural sort of the distinct values.
#include "sidebar/SidebarFacetSections.h"

#include "browser/BrowserItemSorter.h"
#include "database/ParallelFor.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "legacy/CatalogPathCollections.h"
#include "metadata/HeuristicAIOriginAssessment.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace pondlark {

namespace {

using Kind = SidebarFacet::Kind;

// The positions of the texts in natural order, each text collated once.
std::vector<qsizetype> naturalOrder(const QStringList &texts)
{
    // sortNaturally yields texts, not positions, so it works on a copy and the hash leads each
    // text back to where it stood. The texts must be distinct: a repeated one would keep just its
    // last position, and that position would then appear twice. Callers meet this by appending a
    // value only when it is first seen. For "b", "a" the result is 1, 0.
    QStringList sorted = texts;
    sortNaturally(sorted);
    QHash<QString, qsizetype> positionByText;
    positionByText.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        positionByText.insert(texts[i], i);
    std::vector<qsizetype> order;
    order.reserve(static_cast<std::size_t>(sorted.size()));
    for (const QString &text : sorted)
        order.push_back(positionByText.value(text));
    return order;
}

// Sets the four values shared by the sections' rows. The colour label, file type, reset flag and
// depth keep their defaults, and callers that need them fill them in on the returned row.
SidebarFacetRow plainRow(SidebarFacet facet, QString title, std::int64_t count,
                         std::optional<QString> systemImage = std::nullopt)
{
    SidebarFacetRow row;
    row.facet = std::move(facet);
    row.title = std::move(title);
    row.count = count;
    row.systemImage = std::move(systemImage);
    return row;
}

// Gives the same four rows for every catalog, even an empty one, where all counts are 0. The
// offline tally is independent of the AI split: 10 items with 3 AI and 2 offline give 10, 3, 7 and
// 2, and one item may be in both the 3 and the 2.
SidebarFacetSection librarySection(const std::vector<SidebarFacetItem> &items)
{
    const auto total = static_cast<std::int64_t>(items.size());
    std::int64_t ai = 0;
    std::int64_t offline = 0;
    for (const SidebarFacetItem &item : items) {
        ai += item.isAIMedia ? 1 : 0;
        offline += item.isOffline ? 1 : 0;
    }
    return {SidebarFacetSectionID::library,
            QStringLiteral("Catalog Fields"),
            {plainRow(SidebarFacet::of(Kind::catalog), QStringLiteral("Catalog"), total,
                      QStringLiteral("rectangle.grid.2x2")),
             plainRow(SidebarFacet::of(Kind::aiMedia), QStringLiteral("AI Media"), ai,
                      QStringLiteral("sparkles")),
             plainRow(SidebarFacet::of(Kind::nonAIMedia), QStringLiteral("Non-AI Media"),
                      std::max<std::int64_t>(total - ai, 0), QStringLiteral("photo")),
             plainRow(SidebarFacet::of(Kind::offlineMedia), QStringLiteral("Missing Originals"), offline,
                      QStringLiteral("externaldrive.badge.xmark"))}};
}

// Groups by the displayed label name, compared exactly, while the colour itself is carried along
// for the row. An item without a label adds to no group, so a catalog without labels gives no rows
// and build() drops the section.
SidebarFacetSection labelSection(const std::vector<SidebarFacetItem> &items)
{
    struct Group {
        std::int64_t count = 0;
        std::optional<ColorLabel> colorLabel;
    };
    QHash<QString, Group> groups;
    QStringList names;
    for (const SidebarFacetItem &item : items) {
        if (item.colorLabelDisplay == u"-")
            continue;
        auto found = groups.find(item.colorLabelDisplay);
        if (found == groups.end()) {
            found = groups.insert(item.colorLabelDisplay, {});
            names.push_back(item.colorLabelDisplay);
        }
        ++found->count;
        // Items sharing a name may lack a colour value; the first one that has it supplies the
        // colour for the whole group, and later ones do not replace it.
        if (!found->colorLabel)
            found->colorLabel = item.colorLabel;
    }
    SidebarFacetSection section{SidebarFacetSectionID::labels, QStringLiteral("Label"), {}};
    // The hash has no useful order, so the rows follow the names list, which holds each group's
    // name once.
    for (qsizetype position : naturalOrder(names)) {
        const QString &name = names[position];
        SidebarFacetRow row =
            plainRow(SidebarFacet::withText(Kind::label, name), name, groups.value(name).count);
        row.colorLabel = groups.value(name).colorLabel;
        section.rows.push_back(std::move(row));
    }
    return section;
}

SidebarFacetSection ratingSection(const std::vector<SidebarFacetItem> &items)
{
    // Six slots let the star count serve directly as the index; slot 0 stays unused. Ratings
    // outside 1 to 5, unrated items among them, are left out by the range check, which also keeps
    // the index within the array.
    std::array<std::int64_t, 6> counts{};
    for (const SidebarFacetItem &item : items) {
        if (item.rating >= 1 && item.rating <= 5)
            ++counts[static_cast<std::size_t>(item.rating)];
    }
    SidebarFacetSection section{SidebarFacetSectionID::ratings, QStringLiteral("Rating"), {}};
    // Runs from five stars down and skips empty counts: ratings 5, 3, 3 and 0 give a five-star row
    // with 1 and a three-star row with 2.
    for (std::int64_t stars = 5; stars >= 1; --stars) {
        if (const std::int64_t count = counts[static_cast<std::size_t>(stars)]; count > 0) {
            SidebarFacet facet = SidebarFacet::rating(stars);
            // The title is read before the facet is moved into the row, since a moved-from facet
            // could no longer be relied on for it.
            QString title = facet.title();
            section.rows.push_back(
                plainRow(std::move(facet), std::move(title), count, QStringLiteral("star")));
        }
    }
    return section;
}

// The rows of a tree, depth first from the nodes without a parent, siblings in natural order of
// their full paths; the symbol stands on top-level rows only unless it stands at every depth.
std::vector<SidebarFacetRow> depthFirstRows(const QStringList &paths, const QStringList &titles,
                                            const std::vector<int> &parents,
                                            const std::vector<std::int64_t> &counts, Kind kind,
                                            const QString &symbol, bool symbolAtEveryDepth)
{
    // The four input lists run in parallel: one index means the same node in each, and a parent is
    // an index into them or -1 for a root.
    std::vector<std::vector<int>> children(static_cast<std::size_t>(paths.size()));
    std::vector<int> roots;
    // One sort of all paths is enough. Handing the nodes out to their parents in that order leaves
    // each sibling list sorted as well, so no list needs sorting on its own.
    for (qsizetype position : naturalOrder(paths)) {
        const int parent = parents[static_cast<std::size_t>(position)];
        (parent < 0 ? roots : children[static_cast<std::size_t>(parent)])
            .push_back(static_cast<int>(position));
    }
    std::vector<SidebarFacetRow> rows;
    rows.reserve(static_cast<std::size_t>(paths.size()));
    // A lambda cannot name itself, so it receives itself as the first argument in order to
    // recurse.
    const auto emit = [&](const auto &self, const std::vector<int> &nodes, std::int64_t depth) -> void {
        for (int node : nodes) {
            const auto index = static_cast<std::size_t>(node);
            SidebarFacetRow row =
                plainRow(SidebarFacet::withText(kind, paths[node]), titles[node], counts[index],
                         depth == 0 || symbolAtEveryDepth ? std::optional<QString>(symbol) : std::nullopt);
            row.depth = depth;
            // The parent's row is added before its children's, so a flat list together with the
            // depths describes the tree: a row's descendants are the rows after it, up to the next
            // one that is no deeper.
            rows.push_back(std::move(row));
            self(self, children[index], depth + 1);
        }
    };
    emit(emit, roots, 0);
    return rows;
}

// A tree of "|" paths whose nodes count each item once, however many of its paths pass through.
// Nodes are told apart ignoring letter case, as the facet matches its items, so a set spelt one way
// in the library and another way on an item is one row, spelt as met first.
class PathTree {
public:
    // The nodes of the path's prefixes, made when new; memoised per path text.
    const std::vector<int> &prefixNodes(const QString &path)
    {
        // Many items share the same path text, so the splitting and lowercasing below run once per
        // distinct spelling.
        if (const auto found = prefixesByPath_.find(path); found != prefixesByPath_.end())
            return found->second;
        std::vector<int> nodes;
        QString prefix;
        // Blank pieces are dropped and the others trimmed, so "Trips | |Rome" visits the nodes
        // "Trips" and "Trips|Rome", and returns them in that order. A path with nothing but blanks
        // returns no nodes and is not counted.
        for (const QString &rawPiece : path.split(u'|', Qt::SkipEmptyParts)) {
            const QString piece = rawPiece.trimmed();
            if (piece.isEmpty())
                continue;
            // The node visited just before is the parent. It has a smaller index than a node made
            // now, because prefixes are created from the top down.
            const int parent = nodes.empty() ? -1 : nodes.back();
            prefix = prefix.isEmpty() ? piece : prefix + u'|' + piece;
            // The lowercased prefix serves for lookup alone; the path and title stored for a new
            // node keep the spelling at hand.
            const QString key = lowercasedText(prefix);
            auto node = indexByPath_.find(key);
            if (node == indexByPath_.end()) {
                // The new index is the size of the lists before they grow, so all five must be
                // extended together here or the indices drift apart.
                node = indexByPath_.emplace(key, static_cast<int>(paths_.size())).first;
                paths_.push_back(prefix);
                titles_.push_back(piece);
                parents_.push_back(parent);
                counts_.push_back(0);
                // Items are numbered from 0, so -1 means no item has been counted yet; a 0 here
                // would make the first item look counted already.
                lastItem_.push_back(-1);
            }
            nodes.push_back(node->second);
        }
        // The returned reference stays valid when later paths are added, because unordered_map
        // does not move its elements on a rehash.
        return prefixesByPath_.emplace(path, std::move(nodes)).first->second;
    }

    // All paths of an item must arrive in one call, or at least before the next item's, as each
    // node recalls one item only. An item with "Trips|Rome" and "Trips|Oslo" adds 1 to "Trips", 1
    // to "Rome" and 1 to "Oslo"; the second visit to "Trips" finds its own index and is skipped.
    void count(std::int64_t itemIndex, const QStringList &paths)
    {
        for (const QString &path : paths) {
            for (int node : prefixNodes(path)) {
                if (lastItem_[static_cast<std::size_t>(node)] == itemIndex)
                    continue;
                lastItem_[static_cast<std::size_t>(node)] = itemIndex;
                ++counts_[static_cast<std::size_t>(node)];
            }
        }
    }

    std::vector<SidebarFacetRow> rows(Kind kind, const QString &symbol) const
    {
        return depthFirstRows(paths_, titles_, parents_, counts_, kind, symbol, false);
    }

private:
    // Maps a lowercased prefix to its node.
    std::unordered_map<QString, int> indexByPath_;
    // Maps a path text, exactly as given, to the nodes of its prefixes, top level first.
    std::unordered_map<QString, std::vector<int>> prefixesByPath_;
    // From here on the members are parallel lists indexed by node.
    QStringList paths_;
    QStringList titles_;
    std::vector<int> parents_;
    std::vector<std::int64_t> counts_;
    // The last item counted in each node, so that an item counts once per node.
    std::vector<std::int64_t> lastItem_;
};

// Builds a section from "|" paths. The pathsOf callable picks the list of paths out of an item,
// which lets sets, dates, places and hierarchical keywords share this one routine.
template <class Paths>
SidebarFacetSection pathTreeSection(SidebarFacetSectionID id, QString title, const QStringList &knownPaths,
                                    const std::vector<SidebarFacetItem> &items, Paths pathsOf, Kind kind,
                                    const QString &symbol)
{
    PathTree tree;
    // Known paths go in before any item, so they get a row even with a count of 0 and their
    // spelling wins over the items' spelling.
    for (const QString &path : knownPaths)
        tree.prefixNodes(path);
    // The position in the list identifies the item for the once-per-node rule; it is unique within
    // this tree, which lives for this call alone.
    for (std::size_t i = 0; i < items.size(); ++i)
        tree.count(static_cast<std::int64_t>(i), pathsOf(items[i]));
    return {id, std::move(title), tree.rows(kind, symbol)};
}

// Counts single values without any hierarchy. The valuesOf callable may return one text or a list
// of texts. Values are trimmed but compared with letter case, so "Rome " joins "Rome" while "rome"
// gets a row of its own, unlike in PathTree.
template <class Values>
std::vector<SidebarFacetRow> flatRows(const std::vector<SidebarFacetItem> &items, Values valuesOf, Kind kind,
                                      const QString &symbol, bool isFileType)
{
    QHash<QString, std::int64_t> counts;
    QStringList distinct;
    const auto add = [&](const QString &value) {
        const QString trimmed = value.trimmed();
        // An item whose value is blank adds to no row, so the counts of a section need not sum to
        // the number of items.
        if (trimmed.isEmpty())
            return;
        auto found = counts.find(trimmed);
        if (found == counts.end()) {
            found = counts.insert(trimmed, 0);
            distinct.push_back(trimmed);
        }
        ++*found;
    };
    for (const SidebarFacetItem &item : items) {
        // The choice is made at compile time, since looping over a single QString would walk its
        // characters. The decay strips the reference and const that the callables return.
        if constexpr (std::is_same_v<std::decay_t<decltype(valuesOf(item))>, QString>)
            add(valuesOf(item));
        else
            for (const QString &value : valuesOf(item))
                add(value);
    }
    std::vector<SidebarFacetRow> rows;
    rows.reserve(static_cast<std::size_t>(distinct.size()));
    for (qsizetype position : naturalOrder(distinct)) {
        const QString &text = distinct[position];
        SidebarFacetRow row = plainRow(SidebarFacet::withText(kind, text), text, counts.value(text), symbol);
        // Marks the row as a file type, which sets it apart from the people and keyword rows also
        // made here.
        if (isFileType)
            row.fileType = text;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The folder tree below the candidates' nearest common ancestor. Nodes are told apart by their
// folder key, so two directories differing only in letter case or accents are one row, spelt as
// met first, and count together.
class FolderTree {
public:
    // The candidates should share their first rootComponentCount components; every chain stops at
    // that depth, so they meet in one root. With a count of 0 or 1 the chains run up to their
    // first component and several roots are possible.
    FolderTree(const QStringList &candidates, qsizetype rootComponentCount) : rootCount_(rootComponentCount)
    {
        for (const QString &candidate : candidates)
            addChain(candidate);
    }

    // The node of a folder path, or -1 when the tree has none.
    int nodeOf(const QString &path)
    {
        // Lookup goes from the exact spelling to the folder key, so the key is computed once per
        // spelling.
        if (const auto found = nodeByPath_.find(path); found != nodeByPath_.end())
            return found->second;
        const auto found = nodeByKey_.find(folderKey(path));
        const int node = found == nodeByKey_.end() ? -1 : found->second;
        // A miss is remembered too, as -1; addChain therefore has to overwrite this entry when it
        // creates the node.
        nodeByPath_.emplace(path, node);
        return node;
    }

    // Adds to the node and, if asked, to each ancestor up to the root. Without ancestors the loop
    // ends after one step, and a node of -1 adds nothing. With 2 items in "/a/b/c" and 3 in
    // "/a/b/d", "/a/b" shows 5 with ancestors and 0 without.
    void add(int node, std::int64_t count, bool toAncestors)
    {
        for (; node >= 0; node = toAncestors ? parents_[static_cast<std::size_t>(node)] : -1)
            counts_[static_cast<std::size_t>(node)] += count;
    }

    std::vector<SidebarFacetRow> rows() const
    {
        return depthFirstRows(paths_, titles_, parents_, counts_, Kind::folder, QStringLiteral("folder"),
                              true);
    }

private:
    // The chain from the root's depth down to the candidate, walked upwards until a folder the
    // tree holds already.
    void addChain(const QString &candidate)
    {
        const QStringList components = folderPathComponents(candidate);
        int child = -1;
        // Walking upwards allows an early stop: a folder already in the tree has its own chain to
        // the root. After "/a/b/c" with a root depth of 3, the candidate "/a/b/d" creates one
        // node, finds "/a/b" and ends there.
        for (qsizetype count = components.size(); count >= std::max<qsizetype>(rootCount_, 1); --count) {
            const QString path = pathOfFolderComponents(components, count);
            int node = nodeOf(path);
            const bool existed = node >= 0;
            if (!existed) {
                node = static_cast<int>(paths_.size());
                paths_.push_back(path);
                titles_.push_back(components[count - 1]);
                // The parent is not known yet on the way up. It is filled in by the next round,
                // and the topmost node keeps -1, which makes it a root.
                parents_.push_back(-1);
                counts_.push_back(0);
                nodeByKey_.emplace(folderKey(path), node);
                // nodeOf has just stored -1 for this path, and emplace would leave that in place,
                // so the entry is assigned over.
                nodeByPath_.insert_or_assign(path, node);
            }
            // Linking comes before the early return, otherwise a new folder below an existing one
            // would stay a root.
            if (child >= 0)
                parents_[static_cast<std::size_t>(child)] = node;
            if (existed)
                return;
            child = node;
        }
    }

    // The number of components in the root's path, "/" counting as one.
    qsizetype rootCount_;
    std::unordered_map<QString, int> nodeByPath_;
    std::unordered_map<QString, int> nodeByKey_;
    QStringList paths_;
    QStringList titles_;
    std::vector<int> parents_;
    std::vector<std::int64_t> counts_;
};

// Takes the folders of the items and the registered ones, finds the deepest folder common to them
// and counts the items into the tree below it. Registered folders without items still get a row.
std::vector<SidebarFacetRow> folderRows(const std::vector<SidebarFacetItem> &items,
                                        const QStringList &registered, bool includesSubfolders)
{
    // Items of one folder are counted once per exact spelling, then per node.
    QHash<QString, std::int64_t> countByFolder;
    QStringList candidates = registered;
    for (const SidebarFacetItem &item : items) {
        // Items without a file location are in no folder row.
        if (!item.folderPath)
            continue;
        auto found = countByFolder.find(*item.folderPath);
        if (found == countByFolder.end()) {
            found = countByFolder.insert(*item.folderPath, 0);
            candidates.push_back(*item.folderPath);
        }
        ++*found;
    }
    candidates = uniquedIgnoringCase(candidates);
    if (candidates.isEmpty())
        return {};
    QStringList common = folderPathComponents(candidates.front());
    if (common.isEmpty())
        return {};
    // The shared beginning can only shrink from one candidate to the next. "/pics/2023/may" and
    // "/pics/2024" leave "/" and "pics", so the tree starts at "/pics" with depth 3 for "2023/may"
    // counted from "/". A single candidate keeps all its components and becomes the root itself.
    for (const QString &candidate : candidates) {
        const QStringList components = folderPathComponents(candidate);
        qsizetype shared = 0;
        while (shared < common.size() && shared < components.size() &&
               common[shared].compare(components[shared], Qt::CaseInsensitive) == 0)
            ++shared;
        common.resize(shared);
    }
    // Paths with nothing in common, such as an absolute and a relative one, still need at least
    // one component per node, hence the 1.
    FolderTree tree(candidates, common.isEmpty() ? 1 : common.size());
    // Spellings that share a folder key reach the same node here, so their separate counts add up.
    for (auto folder = countByFolder.cbegin(); folder != countByFolder.cend(); ++folder)
        tree.add(tree.nodeOf(folder.key()), folder.value(), includesSubfolders);
    return tree.rows();
}

} // namespace

QStringList folderPathComponents(const QString &path)
{
    const QString standardized = standardizedPath(path);
    QStringList components = standardized.split(u'/', Qt::SkipEmptyParts);
    // Splitting drops the empty piece before the leading slash, so "/" is put back as a component;
    // "/a/b" gives "/", "a", "b" and stays distinct from the relative "a/b".
    if (standardized.startsWith(u'/'))
        components.prepend(QStringLiteral("/"));
    return components;
}

QString pathOfFolderComponents(const QStringList &components, qsizetype count)
{
    // This check also covers an empty list with a count of 0, for which front() below would be
    // invalid. A positive count requires components.
    if (count <= 0)
        return {};
    if (components.front() != u"/")
        return components.mid(0, count).join(u'/');
    // The "/" component is written by hand, since joining it with the rest would double the slash:
    // "/", "a", "b" with a count of 2 gives "/a", and with 1 gives "/".
    return u'/' + components.mid(1, count - 1).join(u'/');
}

SidebarFacetItem SidebarFacetItem::from(const BrowserItem &item, const SmartOriginalObservation *observation)
{
    SidebarFacetItem summary;
    summary.id = item.id;
    // A null observation, or one that no longer applies, falls back to the status stored in the
    // item.
    const BrowserItemOriginalStatus status =
        observation && observation->applies(item) ? observation->status : item.originalStatus;
    summary.isOffline = status == BrowserItemOriginalStatus::offline;
    if (item.fileURL)
        summary.folderPath = folderPathOfFile(item.fileURL);
    summary.colorLabelDisplay = item.colorLabelDisplayName();
    summary.colorLabel = item.colorLabel;
    summary.rating = item.rating;
    summary.catalogSets = item.catalogSets;
    // The qualification is needed: inside this member function the plain name finds the field
    // dateFinderPath, which hides the free function.
    summary.dateFinderPath = pondlark::dateFinderPath(item);
    summary.hierarchicalKeywords = item.hierarchicalKeywords;
    summary.keywords = item.keywords;
    summary.people = item.people;
    summary.placePaths = placePath(item);
    summary.fileTypeDisplayName = item.kindDisplayName();
    // Items without metadata count as non-AI media.
    summary.isAIMedia = item.metadata && countsAsAIMedia(*item.metadata);
    return summary;
}

std::vector<SidebarFacetSection> SidebarFacetSections::build() const
{
    // Each section reads the summaries alone, so they are built side by side; the order below is
    // the sidebar's, and a section marked optional is left out when it has no rows.
    struct Builder {
        bool optional;
        std::function<SidebarFacetSection()> make;
    };
    // The lambdas refer to this object's lists, so those must not change while build() runs. The
    // list order fixes the order of the result, whichever section finishes first.
    const std::vector<Builder> builders = {
        {false, [&] { return librarySection(items); }},
        {true, [&] { return labelSection(items); }},
        {true, [&] { return ratingSection(items); }},
        {false,
         [&] {
             // Passes the catalog's own sets as known paths, so sets without items show with a
             // count of 0.
             return pathTreeSection(
                 SidebarFacetSectionID::catalogSets, QStringLiteral("Catalog Sets"), catalogSetPaths, items,
                 [](const SidebarFacetItem &item) { return item.catalogSets; }, Kind::catalogSet,
                 QStringLiteral("folder"));
         }},
        // Every path an item carries is known already when it is counted.
        {true,
         [&] {
             return pathTreeSection(
                 SidebarFacetSectionID::dateFinder, QStringLiteral("Date Finder"), {}, items,
                 [](const SidebarFacetItem &item) {
                     // Turns the optional path into a list of one or none, the shape PathTree
                     // counts.
                     return item.dateFinderPath ? QStringList{*item.dateFinderPath} : QStringList{};
                 },
                 Kind::dateFinder, QStringLiteral("calendar"));
         }},
        {true,
         [&] {
             return pathTreeSection(
                 SidebarFacetSectionID::places, QStringLiteral("Place Finder"), {}, items,
                 [](const SidebarFacetItem &item) { return item.placePaths; }, Kind::place,
                 QStringLiteral("mappin.and.ellipse"));
         }},
        {false,
         [&] {
             SidebarFacetSection fileTypes{SidebarFacetSectionID::fileTypes, QStringLiteral("File Type"), {}};
             SidebarFacetRow allTypes = plainRow(SidebarFacet::of(Kind::catalog), QStringLiteral("All Types"),
                                                 static_cast<std::int64_t>(items.size()),
                                                 QStringLiteral("line.3.horizontal.decrease.circle"));
             // This row carries the same catalog facet as the library's "Catalog" row; the flag is
             // what tells the two apart.
             allTypes.isFileTypeReset = true;
             // Added ahead of the sorted types, so it stays on top and the section has a row even
             // for an empty catalog.
             fileTypes.rows.push_back(std::move(allTypes));
             for (SidebarFacetRow &row :
                  flatRows(
                      items,
                      [](const SidebarFacetItem &item) -> const QString & { return item.fileTypeDisplayName; },
                      Kind::fileType, QStringLiteral("doc"), true))
                 fileTypes.rows.push_back(std::move(row));
             return fileTypes;
         }},
        {true,
         [&] {
             return SidebarFacetSection{
                 SidebarFacetSectionID::people, QStringLiteral("People"),
                 flatRows(
                     items, [](const SidebarFacetItem &item) -> const QStringList & { return item.people; },
                     Kind::person, QStringLiteral("tag"), false)};
         }},
        {true,
         [&] {
             return SidebarFacetSection{
                 SidebarFacetSectionID::keywords, QStringLiteral("Keywords"),
                 flatRows(
                     items, [](const SidebarFacetItem &item) -> const QStringList & { return item.keywords; },
                     Kind::keyword, QStringLiteral("tag"), false)};
         }},
        {true,
         [&] {
             return pathTreeSection(
                 SidebarFacetSectionID::hierarchicalKeywords, QStringLiteral("Hierarchical Keywords"), {}, items,
                 [](const SidebarFacetItem &item) { return item.hierarchicalKeywords; },
                 Kind::hierarchicalKeyword, QStringLiteral("tag"));
         }},
        {true,
         [&] {
             return SidebarFacetSection{SidebarFacetSectionID::folders, QStringLiteral("Catalog Folders"),
                                        folderRows(items, catalogFolderPaths, includesItemsInSubfolders)};
         }},
    };
    // Sized in advance so that each builder writes its own slot: nothing is appended or
    // reallocated during the parallel run, and no lock is needed.
    std::vector<SidebarFacetSection> built(builders.size());
    const auto buildOne = [&](std::size_t index) { built[index] = builders[index].make(); };
    if (buildsInParallel) {
        // One thread per section: they differ too much in cost to share slices.
        parallelFor(builders.size(), static_cast<unsigned>(builders.size()), buildOne);
    } else {
        for (std::size_t index = 0; index < builders.size(); ++index)
            buildOne(index);
    }
    std::vector<SidebarFacetSection> sections;
    sections.reserve(built.size());
    for (std::size_t index = 0; index < built.size(); ++index) {
        // Both lists share the index, so the optional flag belongs to the section tested. Dropping
        // happens after all are built, since emptiness is not known earlier.
        if (!builders[index].optional || !built[index].rows.empty())
            sections.push_back(std::move(built[index]));
    }
    return sections;
}

} // namespace pondlark
