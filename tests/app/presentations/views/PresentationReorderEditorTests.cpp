// What the grid and the list editors share, run against both: the selection in both
// directions, the entry menus and their targets, the scroll target's clearing and the visible
// anchor.
#include "app/presentations/views/PresentationEditorTestSupport.h"

#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::actionTitled;
using testing::entriesNamed;
using testing::entryOf;
using testing::menuTitles;

template <class Shown> class PresentationReorderEditorTests : public ::testing::Test {
};
using Editors = ::testing::Types<testing::GridEditor, testing::ListEditor>;
TYPED_TEST_SUITE(PresentationReorderEditorTests, Editors);

TYPED_TEST(PresentationReorderEditorTests, SelectionGoesBothWaysWithoutEcho)
{
    TypeParam editor(entriesNamed(6));
    editor.selected = {editor.rows[1].id(), editor.rows[4].id()};
    editor.apply();
    EXPECT_EQ(editor.selectedRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(editor.recorded.bindingWrites, 0);

    // From the view: ascending positions, the last is primary and anchor; catalog items follow.
    QItemSelection picked;
    picked.select(editor.view.model().index(5), editor.view.model().index(5));
    picked.select(editor.view.model().index(2), editor.view.model().index(2));
    editor.view.itemView()->selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
    const std::unordered_set<Uuid> expected{editor.rows[2].id(), editor.rows[5].id()};
    EXPECT_EQ(editor.recorded.selectedEntryIDs, expected);
    EXPECT_EQ(editor.recorded.selectedEntryID, std::optional<Uuid>(editor.rows[5].id()));
    EXPECT_EQ(editor.recorded.anchor, std::optional<Uuid>(editor.rows[5].id()));
    const std::unordered_set<Uuid> items{editor.rows[2].item.id, editor.rows[5].item.id};
    EXPECT_EQ(editor.recorded.selectedItemIDs, items);

    // The window hands the written selection back: it already matches, nothing is written.
    const int writes = editor.recorded.bindingWrites;
    editor.selected = expected;
    editor.apply();
    EXPECT_EQ(editor.recorded.bindingWrites, writes);
}

TYPED_TEST(PresentationReorderEditorTests, MenuTitlesFollowTheTargets)
{
    testing::TemporaryDirectory folder;
    const QString dir = QString::fromStdString(folder.path().string());
    const QString existing = dir + "/on disk.jpg";
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const Uuid shared = Uuid::random();
    auto first = entryOf("first.jpg", shared);
    first.item.fileURL = QUrl::fromLocalFile(existing);
    first.item.originalStatus = BrowserItemOriginalStatus::available;
    auto again = entryOf("first.jpg", shared);
    again.item = first.item;
    auto video = entryOf("clip.mov");
    auto video2 = entryOf("clip2.mov");
    auto song = entryOf("song.mp3");
    song.item.fileURL = QUrl::fromLocalFile(dir + "/missing.mp3");
    song.item.originalStatus = BrowserItemOriginalStatus::offline;
    TypeParam editor({first, again, video, video2, song});

    const auto menuOf = [&](std::unordered_set<Uuid> selected, std::optional<int> clicked) {
        editor.selected = selected;
        editor.apply();
        return std::unique_ptr<QMenu>(clicked ? editor.view.menuForItem(*clicked)
                                              : editor.view.selectionMenu());
    };

    // Two entries of one item, the first ones: singular item titles, plural removal, no moves up.
    auto menu = menuOf({first.id(), again.id()}, std::nullopt);
    EXPECT_EQ(
        menuTitles(*menu),
        (QStringList{"Open", "Reveal in File Manager", "Copy Pathname", "Copy Image", "Open With",
                     "  No Helper Apps (off)", "  Open With Other...", "-", "Hide File Names", "-",
                     "Move to Top (off)", "Move Up (off)", "Move Down", "Move to Bottom", "-",
                     "Remove Selected from Presentation", "Remove from Catalog", "Move Original to Trash"}));
    actionTitled(*menu, "Open")->trigger();
    EXPECT_EQ(editor.recorded.commands.back().second, ContentViewCallbacks::IDs{shared});

    // One video: no "Copy Image"; two: "Copy Images". Missing files: "Open With Other..." is off.
    menu = menuOf({video.id()}, 2);
    EXPECT_FALSE(actionTitled(*menu, "Copy Image"));
    EXPECT_FALSE(actionTitled(*menu, "Open With Other...")->isEnabled());
    menu = menuOf({video.id(), video2.id()}, std::nullopt);
    EXPECT_TRUE(actionTitled(*menu, "Copy Images"));

    // The clicked audio entry heads its menu with "Play Audio", whatever else is selected;
    // offline originals offer no trash.
    menu = menuOf({video.id(), song.id()}, 4);
    EXPECT_EQ(menu->actions().front()->text(), "Play Audio");
    EXPECT_FALSE(actionTitled(*menu, "Move Originals to Trash"));
    menu = menuOf({video.id(), song.id()}, std::nullopt);
    EXPECT_NE(menu->actions().front()->text(), "Play Audio");

    // Everything selected: no move section, one separator before the removals.
    menu = menuOf({first.id(), again.id(), video.id(), video2.id(), song.id()}, std::nullopt);
    EXPECT_FALSE(actionTitled(*menu, "Move Up"));
    const QStringList titles = menuTitles(*menu);
    EXPECT_EQ(titles[titles.indexOf("Hide File Names") + 1], "-");
    EXPECT_TRUE(titles[titles.indexOf("Hide File Names") + 2].startsWith("Remove"));
}

TYPED_TEST(PresentationReorderEditorTests, HelpersAndStaleIdentifiers)
{
    testing::TemporaryDirectory folder;
    const QString path = QString::fromStdString((folder / "a.jpg").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    auto entries = entriesNamed(3);
    entries[0].item.fileURL = QUrl::fromLocalFile(path);
    TypeParam editor(entries);
    editor.inputs.helperApps = {{"Tom & Jerry", "/usr/bin/tj"}};
    editor.selected = {entries[0].id()};
    editor.apply();

    std::unique_ptr<QMenu> menu(editor.view.selectionMenu());
    ASSERT_TRUE(menu);
    QAction *helper = actionTitled(*menu, "Tom && Jerry");
    ASSERT_TRUE(helper);
    EXPECT_TRUE(actionTitled(*menu, "Open With Other...")->isEnabled());
    helper->trigger();
    ASSERT_EQ(editor.recorded.commands.size(), 1u);
    EXPECT_EQ(editor.recorded.commands[0].first, "helper:Tom & Jerry");

    // The entry leaves the presentation before a command of the open menu runs.
    editor.rows.erase(editor.rows.begin());
    editor.apply();
    actionTitled(*menu, "Remove from Presentation")->trigger();
    actionTitled(*menu, "Open")->trigger();
    EXPECT_EQ(editor.recorded.commands.size(), 1u);
}

TYPED_TEST(PresentationReorderEditorTests, ScrollTargetsAreClearedAndTheAnchorReported)
{
    TypeParam editor(entriesNamed(400));
    editor.settle();
    ASSERT_FALSE(editor.recorded.visibleAnchors.empty());
    EXPECT_EQ(editor.recorded.visibleAnchors.back(), editor.rows[0].id());

    // An entry that is not shown leaves the binding alone.
    editor.inputs.scrollTargetEntryID = Uuid::random();
    editor.apply();
    editor.settle();
    EXPECT_EQ(editor.recorded.scrollTargetWrites, 0);

    // A target replaced before the first was cleared: only the newer one is cleared.
    editor.inputs.scrollTargetEntryID = editor.rows[200].id();
    editor.apply();
    editor.inputs.scrollTargetEntryID = editor.rows[300].id();
    editor.apply();
    editor.settle();
    QTRY_VERIFY_WITH_TIMEOUT(editor.recorded.scrollTargetWrites == 1, testing::eventTimeoutMilliseconds);
    ASSERT_TRUE(editor.recorded.scrollTarget);
    EXPECT_FALSE(*editor.recorded.scrollTarget);
    EXPECT_TRUE(editor.view.itemView()->viewport()->rect().intersects(editor.rectOf(300)));
    // The anchor is the first row reaching into the viewport.
    const Uuid anchor = editor.recorded.visibleAnchors.back();
    const int anchorRow = editor.view.model().rowOf(anchor);
    EXPECT_GT(anchorRow, 0);
    EXPECT_GE(editor.rectOf(anchorRow).bottom(), 0);
    EXPECT_LT(editor.rectOf(anchorRow - 1).bottom(), 0);
}

TYPED_TEST(PresentationReorderEditorTests, APresentationWithoutEntriesReportsNoAnchor)
{
    TypeParam editor({});
    editor.settle();
    EXPECT_EQ(editor.view.model().rowCount(), 0);
    EXPECT_TRUE(editor.recorded.visibleAnchors.empty());
    EXPECT_EQ(editor.view.preheatWindow(), PresentationPreheatWindow{});
}

} // namespace
} // namespace pondlark
