// Drops on sidebar rows through synthetic drag and drop events, the row menus per row state and
// the data of a dragged catalog-set row.
#include "sidebar/SidebarDropTarget.h"
#include "sidebar/SidebarRowMenus.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/LazyMimeData.h"
#include "support/TemporaryDirectory.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

#include <fstream>

namespace pondlark {
namespace {

using Kind = SidebarFacet::Kind;

// Actions that write down each call as "name(arguments)" and report success.
struct RecordedActions {
    QStringList calls;
    SidebarViewActions actions;

    // The helpers live only during construction, so the callbacks that use them capture them by
    // copy through [=]. The callbacks also hold this pointer: a copied or moved RecordedActions
    // would keep writing to the calls of the object it came from, so each test uses it where it
    // was created.
    RecordedActions()
    {
        const auto ids = [](const SidebarViewActions::IDs &list) {
            return QString::number(list.size()) + QStringLiteral(" ids");
        };
        const auto files = [](const QList<QUrl> &urls) {
            return QString::number(urls.size()) + QStringLiteral(" files");
        };
        actions.onAssignItemIDsToCatalogSet = [=, this](const auto &list, const QString &set) {
            return record(QStringLiteral("assignSet(") + ids(list) + QStringLiteral(",") + set +
                          QStringLiteral(")"));
        };
        actions.onMoveCatalogSet = [this](const QString &set, const QString &parent) {
            return record(QStringLiteral("moveSet(") + set + QStringLiteral(",") + parent +
                          QStringLiteral(")"));
        };
        actions.onImportFileURLsToCatalogSet = [=, this](const QList<QUrl> &urls, const QString &set) {
            return record(QStringLiteral("importSet(") + files(urls) + QStringLiteral(",") + set +
                          QStringLiteral(")"));
        };
        actions.onAssignItemIDsToLabel = [=, this](const auto &list, const QString &label) {
            return record(QStringLiteral("assignLabel(") + ids(list) + QStringLiteral(",") + label +
                          QStringLiteral(")"));
        };
        actions.onImportFileURLsToLabel = [=, this](const QList<QUrl> &urls, const QString &label) {
            return record(QStringLiteral("importLabel(") + files(urls) + QStringLiteral(",") + label +
                          QStringLiteral(")"));
        };
        actions.onMoveItemIDsToFolder = [=, this](const auto &list, const QString &folder) {
            return record(QStringLiteral("move(") + ids(list) + QStringLiteral(",") + folder +
                          QStringLiteral(")"));
        };
        actions.onCopyItemIDsToFolder = [=, this](const auto &list, const QString &folder) {
            return record(QStringLiteral("copy(") + ids(list) + QStringLiteral(",") + folder +
                          QStringLiteral(")"));
        };
        // The presentation's identifier is left out of the text because the test makes it at
        // random.
        actions.onAddItemIDsToSlideshow = [=, this](const auto &list, const Uuid &) {
            return record(QStringLiteral("present(") + ids(list) + QStringLiteral(")"));
        };
    }
    // Returning true matters: a drop that reports false in these tests was turned down by the
    // target itself, not by the action.
    bool record(const QString &call)
    {
        calls.push_back(call);
        return true;
    }
};

// There are two identifiers so that the recorded count shows which part of a payload was read; see
// the invalidTypedItems shape, whose text holds just one.
const std::vector<Uuid> twoIDs{Uuid::random(), Uuid::random()};

// Builds the payload for a shape name from the table. A name without a branch, such as "nothing",
// gives data with no formats at all.
std::unique_ptr<QMimeData> dragData(const QString &shape)
{
    auto data = std::make_unique<QMimeData>();
    if (shape == QLatin1String("items")) {
        data->setData(itemIDsMimeType(), itemIDsPasteboardData(twoIDs));
        data->setText(itemIDsPasteboardText(twoIDs));
    } else if (shape == QLatin1String("itemText")) {
        data->setText(itemIDsPasteboardText(twoIDs));
    } else if (shape == QLatin1String("badItemText")) {
        // The text has the prefix of an identifier list, but what follows is not a list of
        // identifiers.
        data->setText(QStringLiteral("mirefold-item-ids:nothing,here"));
    } else if (shape == QLatin1String("invalidTypedItems")) {
        // The typed data cannot be read while the text holds one valid identifier. A label drop
        // then records "1 ids", which shows that the text is used when the typed form fails.
        data->setData(itemIDsMimeType(), QByteArray(R"(["nope"])"));
        data->setText(itemIDsPasteboardText({twoIDs.front()}));
    } else if (shape == QLatin1String("set")) {
        data->setData(catalogSetPathMimeType(), QByteArray("Trips|Rome"));
    } else if (shape == QLatin1String("setAndItems")) {
        // Both formats are present at once; the table expects the set to win, so the row is moved
        // and no items are assigned.
        data->setData(catalogSetPathMimeType(), QByteArray("Trips|Rome"));
        data->setData(itemIDsMimeType(), itemIDsPasteboardData(twoIDs));
    } else if (shape == QLatin1String("files")) {
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/in/a.jpg")),
                       QUrl::fromLocalFile(QStringLiteral("/in/b.jpg"))});
    } else if (shape == QLatin1String("web")) {
        // This is a URL but not a local file, so there is nothing on disk to import.
        data->setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    }
    return data;
}

// One row of the table: what is dragged onto which kind of row, and what must come of it, first
// while hovering and then on the drop.
struct DropCase {
    SidebarDropTarget::Kind kind;
    const char *shape;
    bool fromThisProcess;
    Qt::KeyboardModifiers modifiers;
    // IgnoreAction stands for a hover that must be refused; any other value must be accepted with
    // exactly this action.
    Qt::DropAction hover;
    const char *call; // empty: the drop does nothing and reports false
};

TEST(SidebarDropTargetTests, EveryRowKindPayloadAndModifier)
{
    using T = SidebarDropTarget::Kind;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    // Hover and drop can disagree: web URLs over a catalog set are accepted as a copy, yet the
    // drop calls nothing and returns false. Items and sets from another process are refused, while
    // files from outside may go to sets and labels. On folders, items move by default, Control or
    // Alt turns that into a copy, and Shift keeps the move.
    const DropCase cases[] = {
        {T::catalogSet, "items", true, none, Qt::CopyAction, "assignSet(2 ids,Album)"},
        {T::catalogSet, "set", true, none, Qt::MoveAction, "moveSet(Trips|Rome,Album)"},
        {T::catalogSet, "setAndItems", true, none, Qt::MoveAction, "moveSet(Trips|Rome,Album)"},
        {T::catalogSet, "files", false, none, Qt::CopyAction, "importSet(2 files,Album)"},
        {T::catalogSet, "web", false, none, Qt::CopyAction, ""},
        {T::catalogSet, "set", false, none, Qt::IgnoreAction, ""},
        {T::catalogSet, "items", false, none, Qt::IgnoreAction, ""},
        {T::label, "items", true, none, Qt::CopyAction, "assignLabel(2 ids,Client A)"},
        {T::label, "itemText", true, none, Qt::CopyAction, "assignLabel(2 ids,Client A)"},
        {T::label, "badItemText", true, none, Qt::IgnoreAction, ""},
        {T::label, "invalidTypedItems", true, none, Qt::CopyAction, "assignLabel(1 ids,Client A)"},
        {T::label, "files", false, none, Qt::CopyAction, "importLabel(2 files,Client A)"},
        {T::label, "set", true, none, Qt::IgnoreAction, ""},
        {T::folder, "items", true, none, Qt::MoveAction, "move(2 ids,/Photos)"},
        {T::folder, "items", true, Qt::ControlModifier, Qt::CopyAction, "copy(2 ids,/Photos)"},
        {T::folder, "items", true, Qt::AltModifier, Qt::CopyAction, "copy(2 ids,/Photos)"},
        {T::folder, "itemText", true, Qt::ShiftModifier, Qt::MoveAction, "move(2 ids,/Photos)"},
        // Any application may offer item identifiers; only this program's own drags move originals.
        {T::folder, "items", false, none, Qt::IgnoreAction, ""},
        {T::folder, "itemText", false, Qt::ControlModifier, Qt::IgnoreAction, ""},
        {T::folder, "files", false, none, Qt::IgnoreAction, ""},
        {T::folder, "set", true, none, Qt::IgnoreAction, ""},
        {T::presentation, "items", true, none, Qt::CopyAction, "present(2 ids)"},
        {T::presentation, "files", false, none, Qt::IgnoreAction, ""},
        {T::presentation, "items", false, none, Qt::IgnoreAction, ""},
        {T::catalogSet, "nothing", true, none, Qt::IgnoreAction, ""},
    };
    for (const DropCase &entry : cases) {
        // Fresh recorders for each row keep calls and highlight reports of one case out of the
        // next.
        RecordedActions recorded;
        std::vector<bool> targeted;
        const auto onTargeted = [&targeted](bool on) { targeted.push_back(on); };
        // A presentation is addressed by its identifier through a constructor of its own; the
        // other kinds take a text. The names given here, Album, Client A and /Photos, are the ones
        // that reappear in the expected calls.
        SidebarDropTarget target =
            entry.kind == T::presentation ? SidebarDropTarget(Uuid::random(), recorded.actions, onTargeted)
            : entry.kind == T::folder
                ? SidebarDropTarget(entry.kind, QStringLiteral("/Photos"), recorded.actions, onTargeted)
            : entry.kind == T::label
                ? SidebarDropTarget(entry.kind, QStringLiteral("Client A"), recorded.actions, onTargeted)
                : SidebarDropTarget(entry.kind, QStringLiteral("Album"), recorded.actions, onTargeted);
        // The events are synthetic and come from no real drag, so the test replaces the check of
        // origin with the answer from the table.
        target.startedInThisProcess = [&entry](const QDropEvent &) { return entry.fromThisProcess; };
        const std::unique_ptr<QMimeData> data = dragData(QString::fromUtf8(entry.shape));
        // Kinds and modifiers repeat across rows, so the message names all four inputs to tell
        // which row failed.
        const std::string label = std::string(entry.shape) +
                                  " kind=" + std::to_string(static_cast<int>(entry.kind)) +
                                  " own=" + std::to_string(entry.fromThisProcess) +
                                  " mods=" + std::to_string(entry.modifiers.toInt());

        // Both copy and move are offered, which leaves the choice to the target; with a single
        // offered action the modifier rows would prove nothing.
        QDragMoveEvent move(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                            entry.modifiers);
        target.dragMove(move);
        EXPECT_EQ(move.isAccepted(), entry.hover != Qt::IgnoreAction) << label;
        // A refused event has no meaningful action to compare.
        if (entry.hover != Qt::IgnoreAction) {
            EXPECT_EQ(move.dropAction(), entry.hover) << label;
        }
        // One move gives exactly one report, and a refused payload reports false instead of
        // staying silent.
        EXPECT_EQ(targeted, std::vector<bool>{entry.hover != Qt::IgnoreAction}) << label;

        QDropEvent drop(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        entry.modifiers);
        // The return value must agree with the call: true exactly when the table names one.
        const bool done = target.drop(drop);
        EXPECT_EQ(done, *entry.call != '\0') << label;
        EXPECT_EQ(recorded.calls, *entry.call ? QStringList{QString::fromUtf8(entry.call)} : QStringList{})
            << label;
        // The last report after a drop is false whatever its outcome, so the row does not stay
        // highlighted.
        EXPECT_FALSE(targeted.back()) << label;
    }
}

TEST(SidebarDropTargetTests, OnlyRowsThatTakeDropsHaveTargets)
{
    RecordedActions recorded;
    SidebarFacetRow row;
    // These three kinds carry a text that a drop can act on; a presentation target is built from
    // an identifier and is not covered by this loop.
    for (const Kind kind : {Kind::catalogSet, Kind::label, Kind::folder}) {
        row.facet = SidebarFacet::withText(kind, QStringLiteral("x"));
        EXPECT_TRUE(SidebarDropTarget::forRow(row, recorded.actions).has_value());
    }
    for (const SidebarFacet &facet : {SidebarFacet::of(Kind::catalog), SidebarFacet::rating(3),
                                      SidebarFacet::withText(Kind::keyword, QStringLiteral("x"))}) {
        row.facet = facet;
        EXPECT_FALSE(SidebarDropTarget::forRow(row, recorded.actions).has_value());
    }
}

// Flattens a menu into a list, so one comparison covers order, separators and enabled state. A
// separator becomes "-" and a disabled command gets a suffix, as in "Rename Folder... (off)".
QStringList menuTitles(const QMenu &menu)
{
    QStringList titles;
    for (const QAction *action : menu.actions())
        titles.push_back(action->isSeparator()
                             ? QStringLiteral("-")
                             : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return titles;
}

QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// The default count of 3 describes a row that holds items; tests about empty folders pass 0
// themselves.
SidebarFacetRow rowOf(SidebarFacet facet, std::int64_t count = 3)
{
    SidebarFacetRow row;
    row.facet = std::move(facet);
    row.count = count;
    return row;
}

TEST(SidebarRowMenuTests, CatalogSetMenuFollowsTheSelection)
{
    SidebarViewActions actions;
    QStringList calls;
    // Only two callbacks are connected. Commands without one are listed but disabled, which
    // accounts for most of the "(off)" entries below.
    actions.onAddSelectedToCatalogSet = [&calls](const QString &set) {
        calls.push_back(QStringLiteral("add ") + set);
    };
    actions.onExportFacetCatalog = [&calls](const SidebarFacet &facet) {
        calls.push_back(QStringLiteral("export ") + facet.description());
    };
    const SidebarFacetRow row = rowOf(SidebarFacet::withText(Kind::catalogSet, QStringLiteral("Trips|Rome")));
    SidebarRowMenuState state;
    // With no items selected, Add is disabled even though its callback is connected. Export does
    // not depend on the selection and is enabled.
    auto menu = makeSidebarRowMenu(row, state, actions);
    EXPECT_EQ(menuTitles(*menu),
              (QStringList{"Add Selected to Catalog Set (off)", "Remove Selected from Catalog Set (off)", "-",
                           "New Child Catalog Set... (off)", "Rename Catalog Set... (off)",
                           "Create Presentation from Catalog Set... (off)", QStringLiteral("Export\u2026"), "-",
                           "Delete Catalog Set... (off)"}));
    // The menu is built a second time for the new selection, and Add can now be triggered.
    state.selectedItemCount = 2;
    menu = makeSidebarRowMenu(row, state, actions);
    actionTitled(*menu, QStringLiteral("Add Selected to Catalog Set"))->trigger();
    actionTitled(*menu, QStringLiteral("Export\u2026"))->trigger();
    EXPECT_EQ(calls, (QStringList{"add Trips|Rome", "export catalogSet(Trips|Rome)"}));
}

TEST(SidebarRowMenuTests, FolderMenuReadsSyncWatchClipboardAndEmptiness)
{
    const testing::TemporaryDirectory disk;
    const QString empty = QString::fromStdString((disk / "empty").string());
    const QString full = QString::fromStdString((disk / "full").string());
    std::filesystem::create_directories(empty.toStdString());
    std::filesystem::create_directories(full.toStdString());
    // The file makes this directory non-empty on disk although the catalog counts no items in it.
    std::ofstream(full.toStdString() + "/untracked.txt") << "x";

    SidebarViewActions actions;
    QStringList calls;
    // The synced folder is not the row's folder. The title takes its last component, "Stop Syncing
    // A", and the callback later receives the full /Photos/A rather than the path of the row.
    actions.syncingFolderPath = [] { return std::optional<QString>(QStringLiteral("/Photos/A")); };
    actions.onStopFolderSync = [&calls](const QString &path) {
        calls.push_back(QStringLiteral("stop ") + path);
    };
    actions.onMoveFolderToTrash = [&calls](const QString &path) {
        calls.push_back(QStringLiteral("trash ") + path);
    };
    // This makes the title read "Stop Watching Folder", but the command itself is not connected
    // and therefore stays off.
    actions.isFolderWatched = [](const QString &) { return true; };
    actions.setIncludesItemsInSubfolders = [&calls](bool on) {
        calls.push_back(on ? QStringLiteral("sub on") : QStringLiteral("sub off"));
    };
    SidebarRowMenuState state;
    state.includesItemsInSubfolders = true;
    bool holdsItems = false;
    // The variable is captured by reference, so flipping holdsItems below changes the answer
    // without setting the state again.
    state.folderHoldsCatalogItems = [&holdsItems](const QString &) { return holdsItems; };

    // All three conditions for an empty folder hold here: a count of 0, no catalog items deeper
    // down and nothing on disk. The last command is therefore the delete.
    auto menu = makeSidebarRowMenu(rowOf(SidebarFacet::withText(Kind::folder, empty), 0), state, actions);
    EXPECT_EQ(menuTitles(*menu),
              (QStringList{"Include Items in Subfolders", "-", "Stop Syncing A", "Stop Watching Folder (off)",
                           "New Folder... (off)", QStringLiteral("Reset Folder Path\u2026 (off)"),
                           "Rename Folder... (off)", QStringLiteral("Export\u2026 (off)"), "-",
                           "Remove Folder from Catalog... (off)", "-", "Delete Empty Folder..."}));
    EXPECT_TRUE(menu->actions().front()->isChecked());
    // Triggering a checkable action flips it first, so the callback gets false and records "sub
    // off".
    menu->actions().front()->trigger();
    actionTitled(*menu, QStringLiteral("Stop Syncing A"))->trigger();
    // Despite its title, this command goes through the same callback as moving a folder to the
    // trash.
    actionTitled(*menu, QStringLiteral("Delete Empty Folder..."))->trigger();
    EXPECT_EQ(calls, (QStringList{"sub off", "stop /Photos/A", QStringLiteral("trash ") + empty}));

    // A count of 0 is not enough: items deeper down, or files the catalog does not hold, keep it.
    holdsItems = true;
    EXPECT_EQ(
        menuTitles(*makeSidebarRowMenu(rowOf(SidebarFacet::withText(Kind::folder, empty), 0), state, actions))
            .back(),
        QStringLiteral("Move Folder to Trash..."));
    // Put back to false so that the file on disk is the sole reason for the different title in the
    // next check.
    holdsItems = false;
    EXPECT_EQ(
        menuTitles(*makeSidebarRowMenu(rowOf(SidebarFacet::withText(Kind::folder, full), 0), state, actions))
            .back(),
        QStringLiteral("Move Folder to Trash..."));

    // Without the two queries the folder counts as neither synced nor watched, and the titles
    // change from Stop to their starting forms.
    actions.syncingFolderPath = {};
    actions.isFolderWatched = {};
    // Identifiers on the clipboard are not enough to enable Paste, because no callback for it is
    // connected.
    state.clipboardHoldsItemIDs = true;
    const QStringList titles = menuTitles(*makeSidebarRowMenu(
        rowOf(SidebarFacet::withText(Kind::folder, QStringLiteral("/Photos/B"))), state, actions));
    // Commands the window has not connected are listed but cannot be chosen.
    EXPECT_TRUE(titles.contains(QStringLiteral("Sync Folder... (off)")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Watch Folder for New Items (off)")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Paste Items Into Folder (off)")));
}

TEST(SidebarRowMenuTests, OtherRowsOfferOnlyExport)
{
    SidebarViewActions actions;
    // No action is connected, so the single command, Export, is disabled on each row. The kinds
    // listed include labels and the catalog itself, and none of them gets a separator or a second
    // entry.
    for (const SidebarFacet &facet :
         {SidebarFacet::withText(Kind::label, QStringLiteral("Red")), SidebarFacet::rating(4),
          SidebarFacet::withText(Kind::dateFinder, QStringLiteral("2024")),
          SidebarFacet::withText(Kind::keyword, QStringLiteral("k")),
          SidebarFacet::withText(Kind::person, QStringLiteral("p")),
          SidebarFacet::withText(Kind::place, QStringLiteral("p")),
          SidebarFacet::withText(Kind::fileType, QStringLiteral("JPG")),
          SidebarFacet::smartCatalogSet(Uuid::random()), SidebarFacet::of(Kind::catalog)})
        EXPECT_EQ(menuTitles(*makeSidebarRowMenu(rowOf(facet), {}, actions)),
                  QStringList{QStringLiteral("Export\u2026 (off)")})
            << facet.description().toStdString();
}

TEST(SidebarRowMenuTests, ADraggedSetCarriesItsPathInEveryForm)
{
    const QString path = QStringLiteral("Trips|Rome");
    // The unique_ptr takes ownership of the returned data; the drop event below only borrows it,
    // so it must live until the end of the test.
    const std::unique_ptr<LazyMimeData> data(makeCatalogSetDragData(path));
    EXPECT_EQ(data->bytes(catalogSetPathMimeType()), path.toUtf8());
    // The plain text carries a prefix, whereas the typed format holds the bare path.
    EXPECT_EQ(data->text(), QStringLiteral("mirefold-catalog-set-path:Trips|Rome"));
    EXPECT_EQ(data->property("suggestedName").toString(), path);
    // Dropped on another set row, it moves the set.
    RecordedActions recorded;
    SidebarDropTarget target(SidebarDropTarget::Kind::catalogSet, QStringLiteral("Album"), recorded.actions);
    target.startedInThisProcess = [](const QDropEvent &) { return true; };
    // A move is the sole action offered, and a set dropped on a set row needs no other.
    QDropEvent drop(QPointF(1, 1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(target.drop(drop));
    EXPECT_EQ(recorded.calls, QStringList{"moveSet(Trips|Rome,Album)"});
}

} // namespace
} // namespace pondlark
