/*
 * Builds an item's context menu from gathered inputs, a host's options and a set of callbacks. The
 * rows gather their inputs in forRows, which captures finished facts; the collection grid gathers
 * them in makeCollectionGridItemMenu, whose lambdas ask the controller again when a submenu is
 * filled. Both kinds of input go to makeItemContextMenu, where Builder adds the entries. Command
 * handlers hold copies of their callbacks and targets, so they still work after the build has
 * returned, while refillable submenus hold the Builder itself. For that reason build must run on a
 * Builder owned by a shared pointer.
 */
#include "grid/ItemContextMenu.h"

#include "items/BrowserText.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace pondlark {

namespace {

// Held by the lazy submenus, which fill themselves after the build has returned.
struct Builder : std::enable_shared_from_this<Builder> {
    // Own copies, because a submenu may be filled long after the caller's inputs have gone out of
    // scope.
    ItemContextMenuInputs inputs;
    MediaGridActions actions;
    ItemContextMenuHost host;

    Builder(ItemContextMenuInputs inputs, MediaGridActions actions, ItemContextMenuHost host)
        : inputs(std::move(inputs)), actions(std::move(actions)), host(std::move(host))
    {
    }

    // The translation context is the same one fillOpenWithMenu uses, so its titles and these are
    // looked up together. A title that contains outside text must not pass through here.
    QString fixed(const char *title) const
    {
        return host.translatesFixedTitles ? QCoreApplication::translate("ItemContextMenu", title)
                                          : QString::fromUtf8(title);
    }

    // A command entry: its own handler, enabled unless told otherwise.
    static QAction *command(QMenu *menu, const QString &title, std::function<void()> handler, bool enabled = true)
    {
        return addMenuCommand(menu, title, std::move(handler), enabled);
    }

    // An entry that runs the action over the targets; disabled while the action is not there.
    QAction *targetsCommand(QMenu *menu, const QString &title,
                            const std::function<void(const MediaGridActions::Items &)> &action) const
    {
        // The targets function is called inside the handler, so the IDs are fetched when the entry
        // is chosen, not when the menu is built. A missing action still gets its entry, greyed
        // out, and the handler relies on that: it calls the action without testing it.
        return command(
            menu, title, [action, targets = inputs.targets] { action(targets()); }, bool(action));
    }

    static QAction *placeholder(QMenu *menu, const QString &title)
    {
        QAction *action = menu->addAction(title);
        action->setEnabled(false);
        return action;
    }

    // The submenu is filled now, or every time it opens; a fill that gives none leaves it empty.
    QMenu *submenu(QMenu *menu, const QString &title, std::function<void(QMenu *)> fill) const
    {
        QMenu *sub = menu->addMenu(title);
        if (!host.fillsSubmenusWhenOpened) {
            fill(sub);
            return sub;
        }
        // The submenu lives on between openings, so it is cleared first; without that, 4 entries
        // would be 8 at the second opening. The submenu is also the context of the connection,
        // which therefore ends with it, along with the captured pointer and fill.
        QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, fill = std::move(fill)] {
            sub->clear();
            fill(sub);
        });
        return sub;
    }

    void fillOpenWith(QMenu *sub) const
    {
        // A missing callback differs from one that returns none. The first counts as an empty file
        // list and still gets the fixed entries; the second stops here and leaves the submenu
        // bare.
        const std::optional<QList<QUrl>> urls = inputs.menuFileURLs ? inputs.menuFileURLs() : QList<QUrl>{};
        if (!urls)
            return;
        const auto targets = inputs.targets;
        OpenWithCommands commands;
        // A command is set only when its action is there, because fillOpenWithMenu takes an empty
        // command as the sign to disable the entry. Wrapping a missing action in a lambda would
        // make the command look present.
        if (actions.openItemsWithHelperApp)
            commands.openWithHelper = [open = actions.openItemsWithHelperApp, targets](const HelperApplication &app) {
                open(targets(), app);
            };
        if (actions.openItemsWithOtherApplication)
            commands.openWithOther = [open = actions.openItemsWithOtherApplication, targets] { open(targets()); };
        fillOpenWithMenu(sub, helperMenuEntries(host.helperEntries, inputs.helperApps, *urls), !urls->isEmpty(),
                         commands, host.translatesFixedTitles);
    }

    // Gives one of three results: nothing at all when the callback returns none, a disabled line
    // when the list is empty, or one entry per path in the order given.
    void fillRemoveFromCatalogSet(QMenu *sub) const
    {
        const std::optional<QStringList> paths =
            inputs.assignedCatalogSetPaths ? inputs.assignedCatalogSetPaths() : QStringList{};
        if (!paths)
            return;
        if (paths->isEmpty()) {
            placeholder(sub, fixed("No Assigned Catalog Sets"));
            return;
        }
        for (const QString &path : *paths) {
            // Only the title is escaped; the handler keeps the raw path. For the path "Cats &
            // Dogs" the title is set to "Cats && Dogs", but the callback receives "Cats & Dogs".
            command(
                sub, plainMenuTitle(path),
                [remove = actions.removeItemsFromCatalogSet, targets = inputs.targets, path] {
                    remove(targets(), path);
                },
                bool(actions.removeItemsFromCatalogSet));
        }
    }

    QMenu *build(QWidget *parent)
    {
        auto *menu = new QMenu(parent);
        const BrowserItem &clicked = inputs.clickedItem;
        // The wording follows the target count. With 3 items selected, a right click on one of
        // them gives "Copy Pathnames"; a right click on a fourth item counts 1 and gives "Copy
        // Pathname".
        const bool plural = inputs.targetCount > 1;
        const auto targets = inputs.targets;
        const auto selectAlone = inputs.selectClickedAlone;
        const auto selectAloneUnlessSelected = inputs.clickedIsSelected ? std::function<void()>{} : selectAlone;
        // Chains an optional selection step with the action, in that order, so that the action
        // already finds the new selection. An empty select is skipped, which is how an entry keeps
        // the current selection.
        const auto run = [](const std::function<void()> &select, const std::function<void()> &then) {
            return [select, then] {
                if (select)
                    select();
                then();
            };
        };

        if (clicked.isAudio())
            command(menu, fixed("Play Audio"), run(selectAlone, [open = actions.openPreview, clicked] { open(clicked); }));
        targetsCommand(menu, fixed("Open"), actions.openItems);
        targetsCommand(menu, fixed("Reveal in File Manager"), actions.revealItemsInFinder);
        if (host.offersExportMedia)
            targetsCommand(menu, fixed("Export Media\u2026"), actions.exportMedia);
        // The copy and removal titles that change with N are shown verbatim by every host.
        targetsCommand(menu, plural ? QStringLiteral("Copy Pathnames") : QStringLiteral("Copy Pathname"),
                       actions.copyPathnames);
        // With several targets the kind of the clicked item no longer decides: an audio item
        // clicked among 3 selected ones still offers "Copy Images", but clicked alone it offers no
        // image copy.
        if (clicked.isImage() || plural)
            targetsCommand(menu, plural ? QStringLiteral("Copy Images") : QStringLiteral("Copy Image"),
                           actions.copyImages);
        if (!clicked.isAudio())
            command(menu, fixed("Find Similar Images"),
                    run(selectAlone, [find = actions.findSimilarImages, id = clicked.id] { find(id); }));
        // The same fill serves the submenu and the refill after an availability change. It holds
        // the Builder strongly, so the Builder lives as long as the refill connection of this
        // submenu, even for hosts that fill submenus at once.
        const auto fillOpenWith = [self = shared_from_this()](QMenu *sub) { self->fillOpenWith(sub); };
        refillOnHelperAvailability(submenu(menu, fixed("Open With"), fillOpenWith), fillOpenWith);
        menu->addSeparator();

        // These actions receive no IDs, so the selection has to be right before they run. With A
        // and B selected, a click on A leaves both selected; a click on C first makes C the whole
        // selection.
        const auto orientation = [&](const char *title, const std::function<void()> &action) {
            command(menu, fixed(title), run(selectAloneUnlessSelected, action), bool(action));
        };
        orientation("Rotate Left", actions.rotateSelectedLeft);
        orientation("Rotate Right", actions.rotateSelectedRight);
        orientation("Flip Horizontal", actions.flipSelectedHorizontal);
        orientation("Flip Vertical", actions.flipSelectedVertical);
        menu->addSeparator();

        command(menu, inputs.showsFileNames ? fixed("Hide File Names") : fixed("Show File Names"),
                [set = actions.setShowsFileNames, shows = inputs.showsFileNames] { set(!shows); });
        QMenu *fields = menu->addMenu(fixed("Metadata Fields"));
        const auto visible = inputs.visibleMetadataFields;
        // The entries follow the order of the stored table, not the order in which the visible
        // fields are listed.
        for (const auto &[field, name] : StoredTexts<BrowserMetadataField>::table) {
            const bool shown = std::find(visible.begin(), visible.end(), field) != visible.end();
            // The new field list is worked out from the values captured at build time, not from
            // the check mark, which Qt has already flipped when triggered is sent. For a field
            // that was visible, shown is true and the toggle is called with false.
            QAction *entry = command(fields, plainMenuTitle(displayTitle(field)),
                                     [set = actions.setVisibleMetadataFields, toggled = field, shown, visible] {
                                         set(toggleVisibleMetadataField(toggled, !shown, visible));
                                     });
            entry->setCheckable(true);
            entry->setChecked(shown);
        }
        if (!visible.empty()) {
            fields->addSeparator();
            command(fields, fixed("Hide All Metadata Fields"),
                    [set = actions.setVisibleMetadataFields] { set({}); });
        }
        menu->addSeparator();

        if (inputs.catalogSetPaths.isEmpty()) {
            placeholder(menu, fixed("No Catalog Sets"));
        } else {
            QMenu *add = menu->addMenu(fixed("Add to Catalog Set"));
            for (const QString &path : inputs.catalogSetPaths)
                command(
                    add, plainMenuTitle(path),
                    [addTo = actions.addItemsToCatalogSet, targets, path] { addTo(targets(), path); },
                    bool(actions.addItemsToCatalogSet));
        }
        submenu(menu, fixed("Remove from Catalog Set"),
                [self = shared_from_this()](QMenu *sub) { self->fillRemoveFromCatalogSet(sub); });

        // Built once from the inputs, so this submenu is not refreshed on opening. With no
        // presentations the submenu is left out altogether, without a placeholder.
        const std::vector<PresentationMenuEntry> presentations = presentationMenuEntries(inputs.savedSlideshows);
        if (!presentations.empty()) {
            QMenu *add = menu->addMenu(fixed("Add to Presentation"));
            const auto addTo = [&](const QString &title, const Uuid &id) {
                command(
                    add, title,
                    [addItems = actions.addItemsToSlideshow, targets, id] { addItems(targets(), id); },
                    bool(actions.addItemsToSlideshow));
            };
            if (inputs.activeSlideshowID) {
                const auto active = std::find_if(presentations.begin(), presentations.end(),
                                                 [&](const PresentationMenuEntry &entry) {
                                                     return entry.id == *inputs.activeSlideshowID;
                                                 });
                // The active presentation is listed on top and again in its sorted place: with A
                // and B, and B active, the submenu reads "Current: B", a separator, A, B. An
                // active ID that matches no entry adds nothing on top.
                if (active != presentations.end()) {
                    addTo(fixed("Current: ") + plainMenuTitle(active->name), active->id);
                    add->addSeparator();
                }
            }
            for (const PresentationMenuEntry &entry : presentations)
                addTo(plainMenuTitle(entry.name), entry.id);
        }
        menu->addSeparator();

        if (inputs.inActivePresentation)
            targetsCommand(menu, QStringLiteral("Remove from Presentation"),
                           actions.removeItemsFromSlideshow);
        // The view's own removal entry gives way only when a presentation is active and the
        // targets are in it. With an active presentation that lacks the targets, the label is
        // still offered.
        if (inputs.currentViewRemovalLabel && !(inputs.activeSlideshowID && inputs.inActivePresentation))
            targetsCommand(menu, plainMenuTitle(*inputs.currentViewRemovalLabel),
                           actions.removeItemsFromCurrentView);
        targetsCommand(menu, QStringLiteral("Remove from Catalog"), actions.removeItemsFromCatalog);
        // Two separate conditions apply: canTrash decides whether the entry exists, and the
        // presence of the action decides whether it can be chosen.
        if (inputs.canTrash)
            targetsCommand(menu,
                           plural ? QStringLiteral("Move Originals to Trash")
                                  : QStringLiteral("Move Original to Trash"),
                           actions.moveItemsToTrash);
        return menu;
    }
};

// Both ways of gathering inputs share this step. The values are taken when the menu is made; even
// a submenu filled on opening uses these helper applications, and only its files are asked for
// again.
void takeDisplayOptions(ItemContextMenuInputs &inputs, const MediaGridState &state)
{
    inputs.showsFileNames = state.showsFileNames;
    inputs.visibleMetadataFields = state.visibleMetadataFields;
    inputs.catalogSetPaths = state.catalogSetPaths;
    inputs.savedSlideshows = state.savedSlideshows;
    inputs.activeSlideshowID = state.activeSlideshowID;
    inputs.currentViewRemovalLabel = state.currentViewRemovalLabel;
    inputs.helperApps = state.helperApps;
}

// The order is that of the hash set, which is unspecified, so receivers of the targets cannot take
// it for the order on screen.
std::vector<Uuid> idsOf(const std::unordered_set<Uuid> &set)
{
    return {set.begin(), set.end()};
}

} // namespace

// makeCollectionGridItemMenu replaces the helper provider set here with the one from its source.
ItemContextMenuHost ItemContextMenuHost::collectionGrid()
{
    return {.offersExportMedia = true, .fillsSubmenusWhenOpened = true, .translatesFixedTitles = false, .helperEntries = availabilityHelperEntries()};
}

ItemContextMenuHost ItemContextMenuHost::rowGrid()
{
    return {.offersExportMedia = true, .fillsSubmenusWhenOpened = false, .translatesFixedTitles = true, .helperEntries = availabilityHelperEntries()};
}

ItemContextMenuHost ItemContextMenuHost::list()
{
    return {.offersExportMedia = false, .fillsSubmenusWhenOpened = false, .translatesFixedTitles = true, .helperEntries = availabilityHelperEntries()};
}

ItemContextMenuInputs ItemContextMenuInputs::forRows(const BrowserItem &clicked,
                                                     const std::unordered_set<Uuid> &selectedIDs,
                                                     const MenuSelectionFacts &facts, const MediaGridState &options,
                                                     std::function<void()> selectClickedAlone)
{
    ItemContextMenuInputs inputs;
    inputs.clickedItem = clicked;
    inputs.clickedIsSelected = selectedIDs.contains(clicked.id);
    // The count is the size of the whole selected set, matching the IDs that targets returns. With
    // A, B and C selected, a click on B gives 3 and a click on D gives 1.
    inputs.targetCount =
        inputs.clickedIsSelected ? std::max<std::int64_t>(1, static_cast<std::int64_t>(selectedIDs.size())) : 1;
    if (inputs.clickedIsSelected) {
        // The targets function is copied into many handlers; the shared pointer lets those copies
        // use one vector. Each call still returns a vector of its own.
        auto shared = std::make_shared<const std::vector<Uuid>>(idsOf(selectedIDs));
        inputs.targets = [shared] { return *shared; };
    } else {
        inputs.targets = [id = clicked.id] { return std::vector<Uuid>{id}; };
    }
    takeDisplayOptions(inputs, options);
    const ItemMenuTargetFacts target = ItemMenuTargetFacts::fromSelectionFacts(clicked, inputs.clickedIsSelected, facts);
    inputs.inActivePresentation = target.inActivePresentation;
    inputs.canTrash = target.canTrash;
    // The files and catalog set paths are captured as values and never come back as none, so
    // refilling a row's submenu uses the same files as the first fill.
    inputs.menuFileURLs = [urls = target.menuFileURLs] { return std::optional<QList<QUrl>>(urls); };
    inputs.assignedCatalogSetPaths = [paths = target.assignedCatalogSetPaths] {
        return std::optional<QStringList>(paths);
    };
    inputs.selectClickedAlone = std::move(selectClickedAlone);
    return inputs;
}

std::vector<PresentationMenuEntry> presentationMenuEntries(const std::vector<SavedSlideshow> &slideshows)
{
    std::vector<PresentationMenuEntry> entries;
    entries.reserve(slideshows.size());
    for (const SavedSlideshow &slideshow : slideshows) {
        // The ID and the name both come from the normalized form, so that is the ID compared with
        // the active one and handed to the callback.
        const SavedSlideshow normalized = slideshow.normalized();
        entries.push_back({normalized.id, normalized.qualifiedTitle()});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const PresentationMenuEntry &a, const PresentationMenuEntry &b) {
        return naturalLess(a.name, b.name);
    });
    return entries;
}

HelperMenuEntries availabilityHelperEntries()
{
    // The cache is asked on each call rather than once, which is what lets a refill pick up new
    // counts.
    return [](const std::vector<HelperApplication> &apps, const QList<QUrl> &urls) {
        std::vector<HelperMenuEntry> entries;
        for (const HelperApplicationMenuEntry &entry : HelperAppAvailabilityCache::shared().menuEntries(apps, urls))
            entries.push_back({entry.title(), entry.app});
        return entries;
    };
}

std::vector<HelperMenuEntry> helperMenuEntries(const HelperMenuEntries &provider,
                                              const std::vector<HelperApplication> &apps, const QList<QUrl> &urls)
{
    // A provider that is set has the last word, even if it returns no entries. The plain list of
    // names below takes no account of the files.
    if (provider)
        return provider(apps, urls);
    std::vector<HelperMenuEntry> entries;
    for (const HelperApplication &app : apps)
        entries.push_back({app.name, app});
    return entries;
}

void refillOnHelperAvailability(QMenu *sub, std::function<void(QMenu *)> fill)
{
    // The cache is shared and can outlive the menu; with the submenu as context, the connection is
    // dropped when the submenu is destroyed. Each call adds another connection, so one call per
    // submenu is enough.
    QObject::connect(&HelperAppAvailabilityCache::shared(), &HelperAppAvailabilityCache::willChange, sub,
                     [sub, fill = std::move(fill)] {
                         sub->clear();
                         fill(sub);
                     });
}

// Only appends, so whoever refills the submenu has to clear it first.
void fillOpenWithMenu(QMenu *sub, const std::vector<HelperMenuEntry> &entries, bool hasFiles,
                      const OpenWithCommands &commands, bool translatesFixedTitles)
{
    const auto fixed = [translatesFixedTitles](const char *title) {
        return translatesFixedTitles ? QCoreApplication::translate("ItemContextMenu", title) : QString::fromUtf8(title);
    };
    for (const HelperMenuEntry &entry : entries) {
        addMenuCommand(
            sub, plainMenuTitle(entry.title),
            [open = commands.openWithHelper, app = entry.app] {
                if (open)
                    open(app);
            },
            bool(commands.openWithHelper));
    }
    if (!entries.empty()) {
        sub->addSeparator();
    } else {
        QAction *none = sub->addAction(fixed("No Helper Apps"));
        none->setEnabled(false);
    }
    // Needs both a file and a command: with helpers listed but no files, this entry is disabled
    // while the helper entries depend only on their own command.
    addMenuCommand(sub, fixed("Open With Other..."), commands.openWithOther, hasFiles && commands.openWithOther);
}

QAction *addMenuCommand(QMenu *menu, const QString &title, std::function<void()> handler, bool enabled)
{
    QAction *action = menu->addAction(title);
    action->setEnabled(enabled);
    // The action is the context, so the handler and all it captured go when the action is deleted,
    // for instance by clearing its menu. An empty handler is accepted and does nothing.
    QObject::connect(action, &QAction::triggered, action, [handler = std::move(handler)] {
        if (handler)
            handler();
    });
    return action;
}

// Qt draws a doubled ampersand as a single one, so "A & B" becomes "A && B" here. Apply it once,
// and only to the displayed title, as a second pass would double the signs again.
QString plainMenuTitle(const QString &title)
{
    QString shown = title;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QMenu *makeItemContextMenu(const ItemContextMenuInputs &inputs, const MediaGridActions &actions,
                           const ItemContextMenuHost &host, QWidget *parent)
{
    // The shared pointer is needed before build runs, since shared_from_this throws on an object
    // no shared pointer owns. Afterwards only the submenu fills keep the Builder. With a null
    // parent the caller has to see to the menu's deletion.
    return std::make_shared<Builder>(inputs, actions, host)->build(parent);
}

QMenu *makeCollectionGridItemMenu(std::int64_t index, const CollectionGridMenuSource &source, QWidget *parent)
{
    const MediaGridState &state = source.state();
    const auto &items = state.itemsInput.items();
    // The index is checked before anything refers to the item; a null result is accepted by popUp.
    if (index < 0 || index >= static_cast<std::int64_t>(items.size()))
        return nullptr;
    const BrowserItem &clicked = items[static_cast<std::size_t>(index)];
    const MediaGridItemIDSet selection = state.selectedItemIDs;
    const bool isSelected = selection->contains(clicked.id);

    ItemContextMenuInputs inputs;
    inputs.clickedItem = clicked;
    inputs.clickedIsSelected = isSelected;
    inputs.targetCount = isSelected ? std::max<std::int64_t>(1, static_cast<std::int64_t>(selection->size())) : 1;
    // The handler holds its own MediaGridItemIDSet instead of asking the source for its state
    // again, so the commands and the count above start from the same set. The IDs are copied out
    // only when an entry runs.
    if (isSelected)
        inputs.targets = [selection] { return idsOf(selection.get()); };
    else
        inputs.targets = [id = clicked.id] { return std::vector<Uuid>{id}; };
    takeDisplayOptions(inputs, state);

    // Refers to the local items, so it serves only the facts worked out during this call. Lambdas
    // that outlive the call use liveShownItem instead.
    const auto shownItem = [indexOfItem = source.indexOfItem, &items](const Uuid &id) -> const BrowserItem * {
        const auto found = indexOfItem(id);
        return found ? &items[static_cast<std::size_t>(*found)] : nullptr;
    };
    inputs.inActivePresentation = CollectionGridMenuFacts::targetsInActivePresentation(
        clicked, isSelected, selection.get(), state.activeSlideshowItemIDs.get());
    inputs.canTrash = CollectionGridMenuFacts::targetsIncludeTrashable(clicked, isSelected, selection.get(), shownItem);

    // The lazy submenus read the controller's state as it is when they open.
    const QPointer<QObject> owner = source.owner;
    const auto stateOf = source.state;
    const auto indexOfItem = source.indexOfItem;
    // Asks for both the index and the items afresh and checks one against the other, giving null
    // for an item no longer shown. The pointer leads into the controller's current items, so it
    // must be used at once and not stored.
    const auto liveShownItem = [stateOf, indexOfItem](const Uuid &id) -> const BrowserItem * {
        const auto found = indexOfItem(id);
        const auto &current = stateOf().itemsInput.items();
        if (!found || *found < 0 || *found >= static_cast<std::int64_t>(current.size()))
            return nullptr;
        return &current[static_cast<std::size_t>(*found)];
    };
    // The owner is tested first because the state and index callbacks belong to the controller.
    // Whether the clicked item was selected stays as it was when the menu was made, while the
    // selected IDs are read anew.
    inputs.menuFileURLs = [owner, clicked, isSelected, stateOf, liveShownItem]() -> std::optional<QList<QUrl>> {
        if (!owner)
            return std::nullopt;
        return CollectionGridMenuFacts::contextMenuFileURLs(clicked, isSelected, stateOf().selectedItemIDs.get(),
                                                            liveShownItem);
    };
    inputs.assignedCatalogSetPaths = [owner, clicked, isSelected, stateOf,
                                      liveShownItem]() -> std::optional<QStringList> {
        if (!owner)
            return std::nullopt;
        return CollectionGridMenuFacts::assignedCatalogSetPaths(clicked, isSelected, stateOf().selectedItemIDs.get(),
                                                                liveShownItem);
    };
    // The items may have changed while the menu was open: the clicked item is found again by its
    // ID, and selected only while it is still shown.
    inputs.selectClickedAlone = [owner, indexOfItem, selectSingle = source.selectSingle, id = clicked.id] {
        if (!owner)
            return;
        if (const auto current = indexOfItem(id))
            selectSingle(*current);
    };

    // An empty provider in the source is carried over too, and then helperMenuEntries lists the
    // applications by name.
    ItemContextMenuHost host = ItemContextMenuHost::collectionGrid();
    host.helperEntries = source.helperEntries;
    return makeItemContextMenu(inputs, source.actions, host, parent);
}

} // namespace pondlark
