// Catalog sets: creating, renaming, moving and deleting sets with everything nested in them, and
// items joining and leaving a set in its manual order. None of these registers an undo step.
#include "editing/CatalogEditSets.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "editing/CatalogSetPaths.h"
#include "editing/ItemEditSnapshots.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserItem.h"
#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "items/ItemSlices.h"
#include "legacy/CatalogPathCollections.h"
#include "platform/Alert.h"
#include "records/CatalogTime.h"

#include <QHash>

#include <atomic>

namespace pondlark {

namespace {

QString plural(std::int64_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// The catalog's order of set lists: normal forms, the first of spellings equal ignoring case,
// in natural order (digit runs by value).
QStringList preparedSetList(QStringList paths)
{
    // Duplicates go before the sort, so the order given, and not the natural order, decides which
    // spelling survives: "Rome", "rome", "Athens" becomes "Athens", "Rome".
    paths = uniquedIgnoringCase(paths);
    sortNaturally(paths);
    return paths;
}

void commitLibrary(CatalogBrowserModel &browser, CatalogDocumentSession &session, QStringList paths)
{
    // The list is moved into the session inside the browser's local write, so a caller that still
    // needs its old value must keep a copy.
    writeLocally(browser, [&] { session.commitCatalogSetLibrary(std::move(paths)); });
}

// The rebase of one change, remembered per distinct text: a catalog's items share a few sets, so
// a rename over every item normalises each distinct path once.
class SetPathRebase {
public:
    SetPathRebase(QString from, QString to) : from_(std::move(from)), to_(std::move(to)) {}

    // Returns a reference into the hash, which a later call may invalidate by inserting. Use or
    // copy the answer before asking for the next path. An empty answer is remembered like any
    // other.
    const std::optional<QString> &operator()(const QString &path)
    {
        auto found = paths_.find(path);
        if (found == paths_.end())
            found = paths_.insert(path, rebasedCatalogSetPath(path, from_, to_));
        return *found;
    }

    // A list rebased, and whether that changed it: asked for every item, answered once per list.
    struct List {
        QStringList paths;
        bool changed = false;
    };
    List list(const QStringList &paths)
    {
        // The whole list is the key, so items with equal lists share one answer. It is returned by
        // value, and a caller may move the paths out of its copy without harming the remembered
        // one.
        auto found = lists_.find(paths);
        if (found != lists_.end())
            return *found;
        QStringList mapped;
        mapped.reserve(paths.size());
        for (const QString &path : paths) {
            // A path with no rebased form is dropped from the list, so the result can be shorter
            // than the input.
            if (const std::optional<QString> &rebased = (*this)(path))
                mapped.push_back(*rebased);
        }
        // Two sets can land on one path and a new name can sort elsewhere, so the list is made
        // unique and sorted again.
        mapped = preparedSetList(std::move(mapped));
        // The comparison is with the prepared list, so a list that was out of natural order counts
        // as changed even when none of its paths lies in the moved tree.
        const bool changed = mapped != paths;
        return *lists_.insert(paths, List{std::move(mapped), changed});
    }

private:
    QString from_;
    QString to_;
    QHash<QString, std::optional<QString>> paths_;
    QHash<QStringList, List> lists_;
};

// Changes the catalog sets (and their manual order) of the items the test picks in one write and
// marks them changed; returns how many it changed. The sets are searched in a text made from the
// items' lists, so no cached search text changes. Nothing is written when none is picked.
template <class Picks, class Change>
std::int64_t changePickedItems(CatalogBrowserModel &browser, CatalogDocumentSession &session,
                               const Picks &picks, const Change &change)
{
    // Testing before the write keeps a call that picks nothing from starting one, at the price of
    // a second pass over the items when something is picked.
    if (std::ranges::none_of(session.items(), picks))
        return 0;
    std::int64_t changed = 0;
    // One time is taken for the whole change, so all items marked by it carry the same moment.
    const double now = catalogNow();
    changeItemSetsLocally(browser, session, [&](std::vector<BrowserItem> &items) {
        for (BrowserItem &item : items) {
            if (!picks(item))
                continue;
            // The change is called once per picked item, in the order the session stores them.
            // Callers that number items as they go depend on that.
            change(item);
            ItemEditSnapshots::markChanged(item, now);
            ++changed;
        }
    });
    return changed;
}

// Prompts keep this identifier and compare it when answered. Two missing sessions compare equal,
// so a caller has to make sure that there is a session before it asks.
std::optional<Uuid> sessionIDOf(const std::shared_ptr<CatalogDocumentSession> &session)
{
    return session ? std::optional<Uuid>(session->id()) : std::nullopt;
}

} // namespace

// The whole path is compared, not its parts, and the given path is not normalised here, so callers
// pass a normal form. The list searched is the browser's cached one, not the session's library.
bool CatalogEditSets::isKnownCatalogSet(const QString &path) const
{
    const QStringList &known = browser().sessionItems().cachedCatalogSetPaths();
    return std::ranges::any_of(known, [&](const QString &entry) { return equalIgnoringCase(entry, path); });
}

void CatalogEditSets::newCatalogSet(const std::optional<QString> &parentPath)
{
    const std::optional<Uuid> sessionID = sessionIDOf(session());
    if (!sessionID)
        return;
    // A parent that has no normal form counts as no parent, and the prompt then offers a top-level
    // set.
    const std::optional<QString> parent = parentPath ? normalizedCatalogSetPath(*parentPath) : std::nullopt;
    AlertContent content;
    content.style = AlertStyle::informational;
    content.buttonTitles = {QStringLiteral("Create"), QStringLiteral("Cancel")};
    if (parent) {
        content.messageText = QStringLiteral("New Child Catalog Set");
        content.informativeText =
            QStringLiteral("Enter a child name for %1. Use | to create deeper nested sets.").arg(*parent);
        content.textField = AlertTextField{{}, QStringLiteral("Child Catalog Set"), 280};
    } else {
        content.messageText = QStringLiteral("New Catalog Set");
        content.informativeText =
            QStringLiteral("Enter a name. Use | for nested sets, such as Modern|Architecture.");
        content.textField = AlertTextField{{}, QStringLiteral("Catalog Set"), 280};
    }
    QPointer<CatalogEditSets> self(this);
    Alert::prompt(content, nullptr, [self, sessionID, parent](int response, const QString &typed) {
        // By the time of the answer the part may be gone or the window may show another catalog.
        // In either case the typed name is dropped, as it was meant for the catalog that was open
        // when the prompt appeared.
        if (response != alertFirstButtonReturn || !self || sessionIDOf(self->session()) != sessionID)
            return;
        const std::optional<QString> name = normalizedCatalogSetPath(typed);
        if (!name) {
            self->status().setStatusText(QStringLiteral("Enter a catalog set name"));
            return;
        }
        // The typed name may hold separators of its own: with parent "Modern", typing
        // "Architecture|Glass" creates "Modern|Architecture|Glass".
        self->createCatalogSet(parent ? *parent + u'|' + *name : *name);
    });
}

// The path goes into the library, the facet and the status text as given, so the caller passes a
// normal form, as newCatalogSet does. The new set also becomes the active view.
void CatalogEditSets::createCatalogSet(const QString &path)
{
    context().addCatalogSetLibraryPath(path);
    browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::catalogSet, path));
    browser().noteCatalogChanged();
    status().setStatusText(QStringLiteral("Created catalog set ") + path);
}

// Turns a path from the sidebar into its normal form if the set is still known. A path without a
// normal form, or a missing session, gives nothing silently; an unknown set is also reported in
// the status text. Rename and delete pass through here before they prompt.
std::optional<QString> CatalogEditSets::existingCatalogSet(const QString &givenPath)
{
    const std::optional<QString> path = normalizedCatalogSetPath(givenPath);
    if (!path || !session())
        return std::nullopt;
    if (!isKnownCatalogSet(*path)) {
        status().setStatusText(QStringLiteral("Catalog set %1 no longer exists").arg(*path));
        return std::nullopt;
    }
    return path;
}

void CatalogEditSets::renameCatalogSet(const QString &givenPath)
{
    const std::optional<QString> path = existingCatalogSet(givenPath);
    if (!path)
        return;
    const std::optional<Uuid> sessionID = sessionIDOf(session());
    AlertContent content;
    content.style = AlertStyle::informational;
    content.messageText = QStringLiteral("Rename Catalog Set");
    content.informativeText = QStringLiteral("Enter a new name or full | separated path for %1.").arg(*path);
    content.buttonTitles = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    // The field starts with the last part of the path, so a plain rename needs no retyping of the
    // sets above it.
    content.textField = AlertTextField{catalogSetLeafName(*path), {}, 280};
    QPointer<CatalogEditSets> self(this);
    // The lambda outlives this call, so it takes a copy of the path; the checks against the
    // catalog's sets are made in renameCatalogSetTo, after the answer.
    const QString renamed = *path;
    Alert::prompt(content, nullptr, [self, sessionID, renamed](int response, const QString &typed) {
        if (response == alertFirstButtonReturn && self && sessionIDOf(self->session()) == sessionID)
            self->renameCatalogSetTo(renamed, typed);
    });
}

void CatalogEditSets::renameCatalogSetTo(const QString &path, const QString &typed)
{
    const std::optional<QString> target = catalogSetRenameTarget(path, typed);
    if (!target)
        return;
    // Tested before the nesting check, which a path equal to itself would also meet, giving the
    // wrong message. A change of case alone, "modern" to "Modern", ends here as unchanged.
    if (equalIgnoringCase(*target, path)) {
        status().setStatusText(QStringLiteral("Catalog set name unchanged"));
        return;
    }
    // A set cannot become its own descendant: renaming "Places" to "Places|Old" would put the new
    // path inside the tree being moved.
    if (isSameOrDescendantCatalogSetPath(*target, path)) {
        status().setStatusText(QStringLiteral("Cannot rename %1 inside itself").arg(path));
        return;
    }
    if (catalogSetPathChangeCollides(path, *target)) {
        status().setStatusText(QStringLiteral("A catalog set already exists at ") + *target);
        return;
    }
    applyCatalogSetPathChange(path, *target);
    // The path change rebases the active facet if it was a catalog set in the tree. Setting it
    // here shows the renamed set whatever was active before.
    browser().filters().setActiveSidebarFacet(
        SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *target));
    status().setStatusText(QStringLiteral("Renamed %1 to %2").arg(path, *target));
}

// The destination is the set to nest under, not the new path: moving "Places|Rome" to "Trips"
// gives "Trips|Rome". Checks come before any write, so a false result leaves the catalog's sets as
// they were.
bool CatalogEditSets::moveCatalogSet(const QString &givenPath, const QString &destinationPath)
{
    const std::optional<QString> path = normalizedCatalogSetPath(givenPath);
    const std::optional<QString> destination = normalizedCatalogSetPath(destinationPath);
    if (!path || !destination || !session())
        return false;
    const QString alreadyThere = QStringLiteral("Catalog set is already there");
    if (equalIgnoringCase(*destination, *path)) {
        status().setStatusText(alreadyThere);
        return false;
    }
    if (!isKnownCatalogSet(*path) || !isKnownCatalogSet(*destination)) {
        status().setStatusText(QStringLiteral("Catalog set no longer exists"));
        return false;
    }
    if (isSameOrDescendantCatalogSetPath(*destination, *path)) {
        status().setStatusText(QStringLiteral("Cannot move %1 inside itself").arg(*path));
        return false;
    }
    const QString target = *destination + u'|' + catalogSetLeafName(*path);
    // This catches a drop on the set's present parent: "Places|Rome" moved to "Places" gives its
    // own path again. Without it the move would go on as a change to the same place.
    if (equalIgnoringCase(target, *path)) {
        status().setStatusText(alreadyThere);
        return false;
    }
    if (catalogSetPathChangeCollides(*path, target)) {
        status().setStatusText(QStringLiteral("A catalog set already exists at ") + target);
        return false;
    }
    applyCatalogSetPathChange(*path, target);
    browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::catalogSet, target));
    status().setStatusText(QStringLiteral("Moved %1 to %2").arg(*path, target));
    return true;
}

// Looks at the whole tree, since a nested set can collide too. Moving "Places|Rome" with
// "Places|Rome|Food" to "Trips|Rome" collides if "Trips|Rome|Food" is known outside the moved
// tree. Sets inside the tree do not count as obstacles, because they leave their paths with the
// change.
bool CatalogEditSets::catalogSetPathChangeCollides(const QString &oldPath, const QString &newPath) const
{
    const std::optional<QString> from = normalizedCatalogSetPath(oldPath);
    if (!from)
        return false;
    // The root is lowercased once, as the tree test expects both of its texts in lower case.
    const QString root = lowercasedText(*from);
    QSet<QString> outside;
    QStringList inside;
    for (const QString &known : browser().sessionItems().cachedCatalogSetPaths()) {
        const std::optional<QString> normalized = normalizedCatalogSetPath(known);
        if (!normalized)
            continue;
        if (liesInLowercasedPathTree(lowercasedText(*normalized), root))
            inside.push_back(*normalized);
        else
            outside.insert(caseFoldedText(known));
    }
    // One landing place that is taken is enough to refuse the change, so the caller never has to
    // merge two sets.
    return std::ranges::any_of(inside, [&](const QString &path) {
        const std::optional<QString> rebased = rebasedCatalogSetPath(path, *from, newPath);
        return rebased && outside.contains(caseFoldedText(*rebased));
    });
}

// Carries out a rename or a move that the caller has already checked. The library goes first, then
// the items, then the facets, and the browser is told last, when all of them agree on the new
// paths.
void CatalogEditSets::applyCatalogSetPathChange(const QString &oldPath, const QString &newPath)
{
    if (!session())
        return;
    // Asked before the first write, because the writes can make the derived lists out of date. The
    // answer is handed on at the end, with the notice of the change.
    const bool listsWereCurrent = browser().sessionItems().derivedItemCachesAreCurrent();
    SetPathRebase rebase(oldPath, newPath);
    // The copy is kept to find out later whether the library really changed.
    const QStringList before = session()->catalogSetLibrary();
    commitLibrary(browser(), *session(), rebase.list(before).paths);
    // Rebasing renames what was listed but does not add the sets above the new path. A rename to
    // "Trips|Rome" also needs "Trips" in the library.
    context().addCatalogSetLibraryPath(newPath);
    const bool libraryChanged = session()->catalogSetLibrary() != before;

    // Slices may run at the same time, so the flag they share is atomic. Relaxed order is enough
    // for a flag that guards no other data and is read after the slices are done.
    std::atomic<bool> anyChanged{false};
    const double now = catalogNow();
    changeItemSetsLocally(browser(), *session(), [&](std::vector<BrowserItem> &items) {
        forEachItemSlice(items.size(), [&](std::size_t begin, std::size_t end) {
            // Each slice with a rebase of its own, which remembers its answers; the items are apart
            // from one another.
            SetPathRebase sliceRebase = rebase;
            bool changed = false;
            for (std::size_t index = begin; index < end; ++index) {
                BrowserItem &item = items[index];
                // This is the slice's own copy of the answer, so moving its paths into the item
                // below leaves the remembered list whole for the next item with the same sets.
                SetPathRebase::List sets = sliceRebase.list(item.catalogSets);
                // Items whose list stays the same are not marked changed, so a rename touches the
                // items it concerns and no others.
                if (!sets.changed)
                    continue;
                item.catalogSets = std::move(sets.paths);
                // Keys that land on one path keep the first one's position.
                rekeyMap(item.catalogSetSortIndexes, sliceRebase);
                ItemEditSnapshots::markChanged(item, now);
                changed = true;
            }
            // The shared flag is written at most once per slice, which keeps the threads from
            // contending over it for every item.
            if (changed)
                anyChanged.store(true, std::memory_order_relaxed);
        });
    });
    const bool changed = anyChanged.load();

    const SidebarFacet &active = browser().filters().activeSidebarFacet();
    if (active.kind == SidebarFacet::Kind::catalogSet) {
        // Asking the same rebase that served the library keeps the view on the set under its new
        // path. An active facet without a rebased form is left as it is.
        if (const std::optional<QString> &rebased = rebase(active.text()))
            browser().filters().setActiveSidebarFacet(
                SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *rebased));
    }
    // The exclusions are built anew: other kinds pass through, set facets follow the change, and
    // one without a rebased form is dropped. Leaving old paths here would exclude sets that no
    // longer exist.
    SidebarFacetSet excluded;
    for (const SidebarFacet &facet : browser().filters().excludedSidebarFacets()) {
        if (facet.kind != SidebarFacet::Kind::catalogSet) {
            excluded.insert(facet);
        } else if (const std::optional<QString> &rebased = rebase(facet.text())) {
            excluded.insert(SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *rebased));
        }
    }
    browser().filters().setExcludedSidebarFacets(std::move(excluded));
    if (changed || libraryChanged)
        browser().noteCatalogSetsChanged(listsWereCurrent);
}

// Counts what the deletion would affect, for the prompt's text alone. The deletion itself starts
// afresh from the path, so changes made while the prompt is open do not upset it.
void CatalogEditSets::deleteCatalogSet(const QString &givenPath)
{
    const std::optional<QString> path = existingCatalogSet(givenPath);
    if (!path)
        return;
    const std::optional<Uuid> sessionID = sessionIDOf(session());
    const CatalogSetTreeTest inTree(*path);
    const std::vector<BrowserItem> &held = session()->items();
    // Slices add their counts to one atomic total. An item is counted once however many sets of
    // the tree it holds.
    std::atomic<std::int64_t> counted{0};
    forEachItemSlice(held.size(), [&](std::size_t begin, std::size_t end) {
        // Each slice with a test of its own: the test remembers its answers.
        CatalogSetTreeTest sliceTest = inTree;
        const auto inSlice =
            std::count_if(held.begin() + std::ptrdiff_t(begin), held.begin() + std::ptrdiff_t(end),
                          [&](const BrowserItem &item) { return sliceTest.holdsAnyOf(item.catalogSets); });
        counted.fetch_add(std::int64_t(inSlice), std::memory_order_relaxed);
    });
    const std::int64_t items = counted.load();
    std::int64_t nested = 0;
    for (const QString &known : browser().sessionItems().cachedCatalogSetPaths()) {
        // The set itself is left out of the nested count: deleting "Places" with "Places|Rome" and
        // "Places|Rome|Food" reports two.
        if (isSameOrDescendantCatalogSetPath(known, *path) && !equalIgnoringCase(known, *path))
            ++nested;
    }
    AlertContent content;
    content.style = AlertStyle::warning;
    content.messageText = QStringLiteral("Delete Catalog Set");
    content.informativeText =
        QStringLiteral("Delete %1?\nThis removes the set from %2 item%3 and deletes %4 nested set%5. "
                       "Files stay in the catalog.")
            .arg(*path)
            .arg(items)
            .arg(plural(items))
            .arg(nested)
            .arg(plural(nested));
    content.buttonTitles = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    QPointer<CatalogEditSets> self(this);
    const QString deleted = *path;
    // The same conditions as for the other prompts apply at the answer: first button, part still
    // there, same catalog. They also ensure that deleteCatalogSetNow finds a session.
    Alert::show(content, nullptr, [self, sessionID, deleted](int response) {
        if (response == alertFirstButtonReturn && self && sessionIDOf(self->session()) == sessionID)
            self->deleteCatalogSetNow(deleted);
    });
}

// Removes the set and all nested in it from the library, the items and the facets, without asking.
// It dereferences the session at once, so the caller must know that there is one.
void CatalogEditSets::deleteCatalogSetNow(const QString &path)
{
    const bool listsWereCurrent = browser().sessionItems().derivedItemCachesAreCurrent();
    CatalogSetTreeTest test(path);
    const auto inTree = [&](const QString &set) { return test(set); };
    QStringList library = session()->catalogSetLibrary();
    const qsizetype listed = library.size();
    library.removeIf(inTree);
    // Entries can only go, not change, so comparing the sizes is enough to tell whether the
    // library changed.
    const bool libraryChanged = library.size() != listed;
    commitLibrary(browser(), *session(), std::move(library));

    std::atomic<bool> anyChanged{false};
    const double now = catalogNow();
    changeItemSetsLocally(browser(), *session(), [&](std::vector<BrowserItem> &items) {
        forEachItemSlice(items.size(), [&](std::size_t begin, std::size_t end) {
            // Each slice with a test of its own; the items are apart from one another (their shared
            // texts and lists count references atomically).
            CatalogSetTreeTest sliceTest = test;
            const auto inSliceTree = [&](const QString &set) { return sliceTest(set); };
            // The sets a list keeps, its first gone one found already.
            const auto keptOf = [&](const QStringList &sets, QStringList::const_iterator gone) {
                QStringList kept;
                // At least the first set found is left out, so one place fewer is enough.
                kept.reserve(sets.size() - 1);
                kept.append(sets.cbegin(), gone);
                // The sets before the first gone one are known to stay, so the test resumes after
                // it. Deleting "B" from "A", "B", "B|x", "C" keeps "A" untested here and then "C".
                std::copy_if(gone + 1, sets.cend(), std::back_inserter(kept),
                             [&](const QString &set) { return !inSliceTree(set); });
                return kept;
            };
            bool changed = false;
            for (std::size_t index = begin; index < end; ++index) {
                BrowserItem &item = items[index];
                // Each set tested once: the kept ones are copied only when some set goes.
                const auto firstGone = std::ranges::find_if(std::as_const(item.catalogSets), inSliceTree);
                // The search reads the list as const, because a mutable iterator would detach a Qt
                // list that items share, copying it even where nothing goes.
                if (firstGone != item.catalogSets.cend()) {
                    // The kept list is complete before it replaces the old one; after the
                    // assignment the iterator no longer points into the item's list and must not
                    // be used.
                    item.catalogSets = keptOf(item.catalogSets, firstGone);
                    ItemEditSnapshots::markChanged(item, now);
                    // An item that loses nothing but a leftover position, in the step below, is
                    // neither marked nor counted as changed.
                    changed = true;
                }
                // Also an item that holds none of the sets may keep a position in one.
                removeCatalogSetSubtree(item.catalogSetSortIndexes, sliceTest);
            }
            if (changed)
                anyChanged.store(true, std::memory_order_relaxed);
        });
    });
    const bool changed = anyChanged.load();

    const SidebarFacet &active = browser().filters().activeSidebarFacet();
    // A view of a deleted set has nothing left to show, so the window goes back to the whole
    // catalog. A facet outside the tree stays active.
    if (!facetIsOutsideCatalogSetTree(active, path))
        browser().filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
    // Exclusions of deleted sets go as well, so that no filter refers to a set that is gone.
    browser().filters().setExcludedSidebarFacets(
        removingCatalogSetSubtreeFacets(browser().filters().excludedSidebarFacets(), path));
    if (changed || libraryChanged)
        browser().noteCatalogSetsChanged(listsWereCurrent);
    status().setStatusText(QStringLiteral("Deleted catalog set ") + path);
}

// Returns how many items joined, with 0 for a path without a normal form or a missing session. It
// reports a success in the status text and leaves the text for 0 to its callers.
std::int64_t CatalogEditSets::insertItemsIntoCatalogSet(const QList<Uuid> &itemIDs, const QString &givenPath)
{
    const std::optional<QString> path = normalizedCatalogSetPath(givenPath);
    if (!path || !session())
        return 0;
    const bool listsWereCurrent = browser().sessionItems().derivedItemCachesAreCurrent();
    // The library gets the path before the items are looked at, so the set is listed even if no
    // item joins.
    context().addCatalogSetLibraryPath(*path);
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    // Read once, before the write, and then counted on from. Reading it again for each item would
    // mean another search through all items.
    const std::int64_t next = nextCatalogSetSortIndex(*path, session()->items());
    // An item that holds the set under another case counts as a member already, so it gets neither
    // a second entry nor a new position.
    const auto joins = [&](const BrowserItem &item) {
        return wanted.contains(item.id) && !std::ranges::any_of(item.catalogSets, [&](const QString &set) {
                   return equalIgnoringCase(set, *path);
               });
    };
    std::int64_t added = 0;
    changePickedItems(browser(), *session(), joins, [&](BrowserItem &item) {
        item.catalogSets.push_back(*path);
        // Keeps the item's list in the order that preparedSetList gives, so a later rename
        // elsewhere does not find it changed merely because of its order.
        sortNaturally(item.catalogSets);
        // Newcomers go to the end of the manual order, in the catalog's order and not that of the
        // identifiers given: with next at 5, three joining items get 5, 6 and 7.
        item.catalogSetSortIndexes[*path] = next + added;
        ++added;
    });
    if (added == 0)
        return 0;
    browser().noteCatalogSetsChanged(listsWereCurrent);
    status().setStatusText(QStringLiteral("Added %1 item%2 to %3").arg(added).arg(plural(added)).arg(*path));
    return added;
}

std::int64_t CatalogEditSets::addSelectedItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    // The clock is read only while diagnostics are on; otherwise the start is a placeholder that
    // nothing uses.
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    const std::int64_t added = insertItemsIntoCatalogSet(itemIDs, path);
    if (timed)
        diagnostics.record(QStringLiteral("metadata.addCatalogSet"),
                           QString::number(itemIDs.size()) + QStringLiteral(" requested"), start, 0.02);
    return added;
}

void CatalogEditSets::addItemsToCatalogSet(const QList<Uuid> &itemIDs, const QString &path)
{
    if (itemIDs.isEmpty()) {
        status().setStatusText(QStringLiteral("Select items before adding to a catalog set"));
        return;
    }
    // On success the text set by insertItemsIntoCatalogSet stands, and the code below deals with
    // the case where nothing was added.
    if (addSelectedItemsToCatalogSet(itemIDs, path) > 0)
        return;
    const std::optional<QString> normalized = normalizedCatalogSetPath(path);
    if (!normalized)
        return;
    status().setStatusText((itemIDs.size() == 1 ? QStringLiteral("Item is already in ")
                                                : QStringLiteral("Selected items are already in ")) +
                           *normalized);
}

void CatalogEditSets::addSelectionToCatalogSet(const QString &path)
{
    const std::unordered_set<Uuid> selected = browser().selection().effectiveSelectedItemIDs();
    const QList<Uuid> ids(selected.begin(), selected.end());
    // Taken before the items are added, so the texts below name the selection as it was when the
    // command was given.
    const std::int64_t count = browser().selection().selectionCount();
    // The text set during the insert is replaced here. With five items selected and two of them
    // members already, it first says three were added, and the final text says five.
    if (addSelectedItemsToCatalogSet(ids, path) == 0) {
        status().setStatusText(count != 0 ? QStringLiteral("Selected items are already in ") + path
                                          : QStringLiteral("Select items before adding to a catalog set"));
        return;
    }
    // The whole selection is named, members included, as the sidebar's command took it.
    status().setStatusText(QStringLiteral("Added %1 item%2 to %3").arg(count).arg(plural(count)).arg(path));
}

void CatalogEditSets::removeSelectionFromCatalogSet(const QString &path)
{
    const std::unordered_set<Uuid> selected = browser().selection().effectiveSelectedItemIDs();
    if (selected.empty()) {
        status().setStatusText(QStringLiteral("Select items before removing from a catalog set"));
        return;
    }
    // The status text comes from removeItemsFromView, which also covers the case where none of the
    // selected items was in the set.
    removeItemsFromView(QList<Uuid>(selected.begin(), selected.end()), path);
}

// Takes items out of this one set, not out of those nested in it: an item in "Places" and
// "Places|Rome" that leaves "Places" keeps "Places|Rome". The removal view of the browser and the
// command on the selection both end here.
std::int64_t CatalogEditSets::removeItemsFromView(const QList<Uuid> &itemIDs, const QString &givenPath)
{
    const std::optional<QString> path = normalizedCatalogSetPath(givenPath);
    if (!path || itemIDs.isEmpty() || !session())
        return 0;
    const bool listsWereCurrent = browser().sessionItems().derivedItemCachesAreCurrent();
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    const auto holds = [&](const BrowserItem &item) {
        return wanted.contains(item.id) && std::ranges::any_of(item.catalogSets, [&](const QString &set) {
                   return equalIgnoringCase(set, *path);
               });
    };
    const std::int64_t removed = changePickedItems(browser(), *session(), holds, [&](BrowserItem &item) {
        // All spellings that are equal ignoring case go together, matching the test that picked
        // the item. Removing one alone could leave the item in the set.
        item.catalogSets.removeIf([&](const QString &set) { return equalIgnoringCase(set, *path); });
        // Only the key spelled as the set is: a manual order kept under another spelling belongs
        // to a set of that spelling.
        item.catalogSetSortIndexes.erase(*path);
    });
    // Unlike the insert, this reports both outcomes itself, so callers need no text of their own
    // for 0.
    status().setStatusText(
        removed > 0 ? QStringLiteral("Removed %1 item%2 from %3").arg(removed).arg(plural(removed)).arg(*path)
                    : QStringLiteral("Selected items were not in ") + *path);
    // The browser hears of the change only when an item left the set, as its lists have no reason
    // to be renewed otherwise.
    if (removed > 0)
        browser().noteCatalogSetsChanged(listsWereCurrent);
    return removed;
}

} // namespace pondlark
