// The context menu of a browser item, one description for the collection grid, the row grid and
// the list: which items each entry acts on, the entries in order with their titles, when each is
// shown or enabled, and which callback of MediaGridActions it runs. The menu never edits anything
// itself. Hosts hand in the clicked item and the facts of the selection, never their widgets.
#pragma once

#include "browser/BrowserMetadataField.h"
#include "grid/MediaGridState.h"
#include "grid/MenuSelectionFacts.h"
#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "settings/HelperApplication.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace pondlark {

// One "Open With" entry: its title (the application's name with how many of the files it opens)
// and the application.
struct HelperMenuEntry {
    QString title;
    HelperApplication app;
};
// The entries of the helper applications against the menu's files. The helper-availability cache
// fills this in; without one, each application is listed by its name.
using HelperMenuEntries =
    std::function<std::vector<HelperMenuEntry>(const std::vector<HelperApplication> &, const QList<QUrl> &)>;

// A command entry with its own handler, enabled as told: menus never enable entries themselves.
QAction *addMenuCommand(QMenu *menu, const QString &title, std::function<void()> handler, bool enabled = true);

// The entries as the process's availability cache counts them; what every browser and
// presentation menu uses outside tests.
HelperMenuEntries availabilityHelperEntries();
// The helper entries for the files: from the provider, else each application by its name.
std::vector<HelperMenuEntry> helperMenuEntries(const HelperMenuEntries &provider,
                                              const std::vector<HelperApplication> &apps, const QList<QUrl> &urls);

// Fills the submenu again each time the availability cache has learnt more extensions, so that a
// menu made while a lookup ran gains its counts without being opened again.
void refillOnHelperAvailability(QMenu *sub, std::function<void(QMenu *)> fill);

// What the entries of an "Open With" submenu run; an entry without its command is disabled.
struct OpenWithCommands {
    std::function<void(const HelperApplication &)> openWithHelper;
    std::function<void()> openWithOther;
};
// Fills an "Open With" submenu: one entry per helper (its title shown as plain text) and a
// separator, or the disabled "No Helper Apps"; then "Open With Other...", enabled only when some
// file exists. Every menu that opens originals with other applications fills it this way.
void fillOpenWithMenu(QMenu *sub, const std::vector<HelperMenuEntry> &entries, bool hasFiles,
                      const OpenWithCommands &commands, bool translatesFixedTitles);

// What differs between the three hosts.
struct ItemContextMenuHost {
    // The list has no export callback.
    bool offersExportMedia = true;
    // The collection grid fills "Open With" and "Remove from Catalog Set" each time they open;
    // the rows fill them with the menu.
    bool fillsSubmenusWhenOpened = false;
    // The rows translate their fixed titles; the collection grid shows them verbatim.
    bool translatesFixedTitles = true;
    HelperMenuEntries helperEntries;

    static ItemContextMenuHost collectionGrid();
    static ItemContextMenuHost rowGrid();
    static ItemContextMenuHost list();
};

struct ItemContextMenuInputs {
    BrowserItem clickedItem;
    bool clickedIsSelected = false;
    // N: the number of selected IDs when the clicked item is selected, else 1.
    std::int64_t targetCount = 1;
    // The IDs the commands receive, worked out when an entry runs.
    std::function<std::vector<Uuid>()> targets;

    bool showsFileNames = true;
    std::vector<BrowserMetadataField> visibleMetadataFields;
    QStringList catalogSetPaths;
    std::vector<SavedSlideshow> savedSlideshows;
    std::optional<Uuid> activeSlideshowID;
    std::optional<QString> currentViewRemovalLabel;
    std::vector<HelperApplication> helperApps;

    bool inActivePresentation = false;
    bool canTrash = false;
    // Worked out when their submenu is filled; none leaves it empty (its host has gone).
    std::function<std::optional<QList<QUrl>>()> menuFileURLs;
    std::function<std::optional<QStringList>()> assignedCatalogSetPaths;
    // Makes the clicked item the whole selection, where the host still can.
    std::function<void()> selectClickedAlone;

    // The rows' inputs: the selection facts of the render (row grid) or of the menu's build
    // (list), and the row's own selectOnly.
    static ItemContextMenuInputs forRows(const BrowserItem &clicked, const std::unordered_set<Uuid> &selectedIDs,
                                         const MenuSelectionFacts &facts, const MediaGridState &options,
                                         std::function<void()> selectClickedAlone);
};

// One entry of the "Add to Presentation" submenu.
struct PresentationMenuEntry {
    Uuid id;
    QString name;
};
// Every presentation normalised through its stored form, named "group/title" (or its title),
// sorted by name in natural order; equal names keep their stored order.
std::vector<PresentationMenuEntry> presentationMenuEntries(const std::vector<SavedSlideshow> &slideshows);

// A title from outside, shown as it is: "&" would otherwise mark a shortcut.
QString plainMenuTitle(const QString &title);

// The whole menu, automatic enabling off; every command entry runs one callback of actions.
QMenu *makeItemContextMenu(const ItemContextMenuInputs &inputs, const MediaGridActions &actions,
                           const ItemContextMenuHost &host, QWidget *parent = nullptr);

// What the collection grid's controller lends the menu of one of its tiles. The menu holds the
// controller only through owner: once it is gone the lazy submenus stay empty and the selecting
// entries only run their callbacks.
struct CollectionGridMenuSource {
    QPointer<QObject> owner;
    std::function<const MediaGridState &()> state;
    // The index of a shown item, none when it is not shown.
    std::function<std::optional<std::int64_t>(const Uuid &)> indexOfItem;
    std::function<void(std::int64_t index)> selectSingle;
    MediaGridActions actions;
    HelperMenuEntries helperEntries;
};

// The menu of the tile at the index; none when the index lies outside the items. An entry that
// selects before acting looks the clicked item up again when it runs and selects it only while
// it is still shown.
QMenu *makeCollectionGridItemMenu(std::int64_t index, const CollectionGridMenuSource &source,
                                  QWidget *parent = nullptr);

} // namespace pondlark
