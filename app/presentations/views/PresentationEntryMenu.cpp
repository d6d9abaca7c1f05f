/*
 * Builds the context menu for one or several presentation entries. Both public functions take the
 * editor's current entries, work out a target of entry and item identifiers from the selection or
 * the clicked row, and hand it to one shared builder. Labels, enabled states and the Open With
 * list are settled while building. The commands hold copies of identifiers and callbacks and look
 * at the entries again when triggered, so the presentation may change while the menu is open.
 */
#include "presentations/views/PresentationEntryMenu.h"

#include "presentations/PresentationOrderEditing.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace pondlark {

namespace {

using IDs = ContentViewCallbacks::IDs;
using Entries = std::vector<PresentationBrowserItem>;

// entries and entryIDs run in parallel, while itemIDs is shorter when an item occurs in several
// entries. The primary item decides whether audio playback and, for a single item, image copying
// are offered.
struct Target {
    std::vector<PresentationBrowserItem> entries; // in presentation order
    IDs entryIDs;
    IDs itemIDs; // without repeats, each at its first occurrence
    BrowserItem primary;
};

// Walks all the entries instead of the selected set, because the set has no order; selected
// identifiers without an entry drop out. With entries e1 (item A), e2 (item B) and e3 (item A) all
// selected, entryIDs is e1, e2, e3 and itemIDs is A, B.
Target targetOf(const Entries &all, const std::unordered_set<Uuid> &selected)
{
    Target target;
    std::unordered_set<Uuid> seenItems;
    for (const PresentationBrowserItem &entry : all) {
        if (!selected.contains(entry.id()))
            continue;
        target.entries.push_back(entry);
        target.entryIDs.push_back(entry.id());
        if (seenItems.insert(entry.item.id).second)
            target.itemIDs.push_back(entry.item.id);
    }
    // With nothing selected the primary stays default-constructed, so callers must check entries
    // before they build a menu.
    if (!target.entries.empty())
        target.primary = target.entries.front().item;
    return target;
}

// Keeps the identifiers still shown when a command runs: entries by entry, items by item.
struct StillShown {
    QPointer<QObject> owner;
    std::function<std::shared_ptr<const Entries>()> entries;

    // The result keeps the order of ids and is empty when the owner is gone or no entries can be
    // had. byEntry must match the kind of identifier passed in, since entry and item identifiers
    // are looked up in different fields.
    IDs keep(const IDs &ids, bool byEntry) const
    {
        // The owner is tested before entries is called, because that function reaches into the
        // editor.
        if (!owner || !entries)
            return {};
        const std::shared_ptr<const Entries> now = entries();
        if (!now)
            return {};
        std::unordered_set<Uuid> shown;
        for (const PresentationBrowserItem &entry : *now)
            shown.insert(byEntry ? entry.id() : entry.item.id);
        IDs kept;
        for (const Uuid &id : ids)
            if (shown.contains(id))
                kept.push_back(id);
        return kept;
    }
};

// A command over identifiers: runs the callback with those still shown, and not at all when
// none are.
std::function<void()> over(const StillShown &shown, const IDs &ids, bool byEntry,
                           std::function<void(const IDs &)> callback)
{
    // Everything is captured by value, as the command runs long after the builder's arguments are
    // gone.
    return [shown, ids, byEntry, callback = std::move(callback)] {
        const IDs kept = shown.keep(ids, byEntry);
        if (!kept.isEmpty() && callback)
            callback(kept);
    };
}

// The target must not be empty. The menu belongs to parent; without one the caller has to delete
// it.
QMenu *build(const PresentationEntryMenuSource &source, const Entries &all, const Target &target,
             std::function<void()> playAudio, QWidget *parent)
{
    const ContentViewCallbacks &cb = source.callbacks;
    const StillShown shown{source.owner, source.entries};
    // Labels about files count distinct items and the removal label counts entries. Two entries of
    // one item give t = 1 and e = 2, hence "Copy Pathname" beside "Remove Selected from
    // Presentation".
    const auto t = target.itemIDs.size();
    const auto e = target.entryIDs.size();
    auto *menu = new QMenu(parent);

    if (target.primary.isAudio())
        addMenuCommand(menu, QStringLiteral("Play Audio"), std::move(playAudio));
    addMenuCommand(menu, QStringLiteral("Open"), over(shown, target.itemIDs, false, cb.onOpenItems));
    addMenuCommand(menu, QStringLiteral("Reveal in File Manager"),
                   over(shown, target.itemIDs, false, cb.onRevealItemsInFinder));
    addMenuCommand(menu, t == 1 ? QStringLiteral("Copy Pathname") : QStringLiteral("Copy Pathnames"),
                   over(shown, target.itemIDs, false, cb.onCopyPathnames));
    // A single item must be an image; with several items the command is offered whatever their
    // kinds.
    if (t > 1 || target.primary.isImage())
        addMenuCommand(menu, t == 1 ? QStringLiteral("Copy Image") : QStringLiteral("Copy Images"),
                       over(shown, target.itemIDs, false, cb.onCopyImages));

    QMenu *openWith = menu->addMenu(QStringLiteral("Open With"));
    QList<QUrl> existing;
    for (const PresentationBrowserItem &entry : target.entries)
        if (entry.item.fileURL && QFileInfo::exists(entry.item.fileURL->toLocalFile()))
            existing.push_back(*entry.item.fileURL);
    OpenWithCommands openCommands;
    // The callback also needs the chosen application, so the filtering of over is repeated here by
    // hand. Without a callback the handler stays unassigned.
    if (cb.onOpenItemsWithHelperApp)
        openCommands.openWithHelper = [shown, ids = target.itemIDs,
                                       open = cb.onOpenItemsWithHelperApp](const HelperApplication &app) {
            const IDs kept = shown.keep(ids, false);
            if (!kept.isEmpty())
                open(kept, app);
        };
    if (cb.onOpenItemsWithOtherApplication)
        openCommands.openWithOther = over(shown, target.itemIDs, false, cb.onOpenItemsWithOtherApplication);
    // The same fill runs now and is handed on for later refills, so it owns copies of all it uses.
    // Which files exist is decided once, above, and not tested again on a refill.
    const auto fillOpenWith = [entries = source.helperEntries, apps = source.helperApps, existing,
                               openCommands](QMenu *sub) {
        fillOpenWithMenu(sub, helperMenuEntries(entries, apps, existing), !existing.isEmpty(), openCommands, false);
    };
    fillOpenWith(openWith);
    refillOnHelperAvailability(openWith, fillOpenWith);
    menu->addSeparator();

    // No identifiers are involved, so only the owner is checked. The new value is the opposite of
    // what was shown when the menu was built, in line with the label.
    addMenuCommand(
        menu, source.showsFileNames ? QStringLiteral("Hide File Names") : QStringLiteral("Show File Names"),
        [owner = source.owner, set = cb.onSetShowsFileNames, shows = source.showsFileNames] {
            if (owner && set)
                set(!shows);
        });

    const std::unordered_set<Uuid> targetSet(target.entryIDs.begin(), target.entryIDs.end());
    // Slot i answers for allPresentationOrderMoves[i]. The table below reads slot 0 as top, 1 as
    // bottom, 2 as up and 3 as down, so a change in the order or length of that list must be
    // carried into both places.
    bool available[4] = {};
    bool anyAvailable = false;
    for (std::size_t i = 0; i < allPresentationOrderMoves.size(); ++i) {
        available[i] = PresentationOrderEditing::changesOrder(all, targetSet, allPresentationOrderMoves[i]);
        anyAvailable = anyAvailable || available[i];
    }
    // If no move would change the order the whole section is left out; otherwise all four are
    // listed and the useless ones disabled.
    if (anyAvailable) {
        menu->addSeparator();
        // Offered top, up, down, bottom; tested in the order of all moves.
        const std::pair<PresentationOrderMove, bool> offered[] = {
            {PresentationOrderMove::top, available[0]},
            {PresentationOrderMove::up, available[2]},
            {PresentationOrderMove::down, available[3]},
            {PresentationOrderMove::bottom, available[1]},
        };
        for (const auto &[move, enabled] : offered) {
            const PresentationOrderMove chosen = move;
            // Moves go by entry identifier, because one item may stand at several positions. The
            // inner test of moveEntries is needed: the wrapping lambda is never empty, so the test
            // in over cannot notice a missing callback.
            addMenuCommand(menu, orderMoveTitle(chosen),
                           over(shown, target.entryIDs, true,
                                [moveEntries = cb.onMoveEntries, chosen](const IDs &ids) {
                                    if (moveEntries)
                                        moveEntries(chosen, ids);
                                }),
                           enabled);
        }
    }
    menu->addSeparator();

    addMenuCommand(menu,
                   e == 1 ? QStringLiteral("Remove from Presentation")
                          : QStringLiteral("Remove Selected from Presentation"),
                   over(shown, target.entryIDs, true, cb.onRemoveItemsFromSlideshow));
    addMenuCommand(menu, QStringLiteral("Remove from Catalog"),
                   over(shown, target.itemIDs, false, cb.onRemoveItemsFromCatalog));
    // One entry with an available original is enough to offer the command, which then receives all
    // target items still shown.
    const bool canTrash =
        std::any_of(target.entries.begin(), target.entries.end(), [](const PresentationBrowserItem &entry) {
            return entry.item.fileURL && entry.item.originalStatus == BrowserItemOriginalStatus::available;
        });
    if (canTrash)
        addMenuCommand(menu,
                       t == 1 ? QStringLiteral("Move Original to Trash")
                              : QStringLiteral("Move Originals to Trash"),
                       over(shown, target.itemIDs, false, cb.onMoveItemsToTrash));
    return menu;
}

// Opens the preview of the entry while it is still shown; selectFirst makes it the only
// selection before.
std::function<void()> previewOf(const PresentationEntryMenuSource &source,
                                const PresentationBrowserItem &entry, std::function<void(int)> selectFirst)
{
    // Remembers the entry's identifier, not its position: an entry built at position 4 that now
    // stands at 2 is selected as 2.
    return [owner = source.owner, entries = source.entries, open = source.callbacks.onOpenPreview,
            id = entry.id(), selectFirst = std::move(selectFirst)] {
        if (!owner || !entries)
            return;
        // Holding this pointer keeps the found entry valid even if selecting makes the editor
        // replace its list.
        const std::shared_ptr<const Entries> now = entries();
        if (!now)
            return;
        const auto found =
            std::find_if(now->begin(), now->end(),
                         [&](const PresentationBrowserItem &candidate) { return candidate.id() == id; });
        if (found == now->end())
            return;
        if (selectFirst)
            selectFirst(static_cast<int>(found - now->begin()));
        if (open)
            open(found->item);
    };
}

} // namespace

QMenu *makePresentationSelectionMenu(const PresentationEntryMenuSource &source, QWidget *parent)
{
    const std::shared_ptr<const Entries> all = source.entries ? source.entries() : nullptr;
    if (!all || !source.selectedEntryIDs)
        return nullptr;
    const Target target = targetOf(*all, source.selectedEntryIDs());
    if (target.entries.empty())
        return nullptr;
    // No selection function is passed, so playing from this menu leaves a multiple selection as it
    // is.
    return build(source, *all, target, previewOf(source, target.entries.front(), {}), parent);
}

QMenu *makePresentationEntryMenu(int position, const PresentationEntryMenuSource &source, QWidget *parent)
{
    std::shared_ptr<const Entries> all = source.entries ? source.entries() : nullptr;
    if (!all || position < 0 || static_cast<std::size_t>(position) >= all->size())
        return nullptr;
    const PresentationBrowserItem clicked = (*all)[static_cast<std::size_t>(position)];
    std::unordered_set<Uuid> selected =
        source.selectedEntryIDs ? source.selectedEntryIDs() : std::unordered_set<Uuid>{};
    // A click inside the selection keeps it, so the commands act on all of it. Otherwise the
    // selection is changed first and then read again, for the target to follow what the editor
    // really selected.
    if (!selected.contains(clicked.id()) && source.selectAlone) {
        source.selectAlone(position);
        selected = source.selectedEntryIDs();
    }
    Target target;
    if (selected.contains(clicked.id())) {
        target = targetOf(*all, selected);
    } else {
        // Reached when the clicked entry is still not among the selected ones; the menu then
        // serves that entry alone.
        target.entries = {clicked};
        target.entryIDs = {clicked.id()};
        target.itemIDs = {clicked.item.id};
    }
    // Replaces the first selected item chosen by targetOf. With an image at 0 and audio at 3 both
    // selected, a click on 3 offers Play Audio.
    target.primary = clicked.item;
    return build(source, *all, target, previewOf(source, clicked, source.selectAlone), parent);
}

} // namespace pondlark
