// The commands on whole presentations through scripted prompts: duplicate with its free title,
// rename, group path and remove, with Cancel, a blank answer and a presentation gone while the
// prompt was up; and presentations turned into catalog sets and back in their order.
#include "app/presentations/PresentationWindow.h"

#include "browser/SidebarFacet.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::PresentationWindow;

// Puts one group on the stored presentation with the same id and on the caller's own copy, so both
// agree afterwards. The text goes in as given, with no trimming here, which lets a case store an
// oddly spelled group such as one with spaces and a trailing slash.
SavedSlideshow &withGroup(SavedSlideshow &slideshow, PresentationWindow &window, const QString &group)
{
    // The session takes the list as a whole, so the change is made on a local copy that is then
    // handed back. An id that matches nothing would leave the list as it was.
    std::vector<SavedSlideshow> slideshows = window.stored();
    for (SavedSlideshow &stored : slideshows) {
        if (stored.id == slideshow.id)
            stored.groupPath = group;
    }
    window.session().setSavedSlideshows(std::move(slideshows));
    // Callers pass their copy on to duplicateTitle and compare it with stored copies, so it must
    // carry the group too.
    slideshow.groupPath = group;
    return slideshow;
}

// MARK: duplicate

TEST(PresentationManagement, TheCopysTitleIsFreeInItsGroupIgnoringCase)
{
    // One source presentation, the presentations already stored beside it, and the title its copy
    // should get. A group of nullopt means withGroup is not called for that presentation.
    struct Case {
        QString source;
        std::optional<QString> group;
        std::vector<std::pair<QString, std::optional<QString>>> others;
        QString title;
    };
    const std::optional<QString> none;
    // In the third case the taken titles are Birds Copy and birds copy 2. The second differs in
    // case and has a lone slash as its group, which counts as no group, so the first free number
    // is 3. In the fourth case the same title sits in the group Other and does not block. In the
    // last one the group Trips with a stray space and slash is still Trips, so BIRDS COPY is taken
    // and the answer is Birds Copy 2.
    const std::vector<Case> cases{
        {QStringLiteral("Birds"), none, {}, QStringLiteral("Birds Copy")},
        {QStringLiteral("Birds"), none, {{QStringLiteral("Birds Copy"), none}}, QStringLiteral("Birds Copy 2")},
        {QStringLiteral("Birds"), none,
         {{QStringLiteral("Birds Copy"), none}, {QStringLiteral("birds copy 2"), QStringLiteral(" / ")}},
         QStringLiteral("Birds Copy 3")},
        {QStringLiteral("Birds"), QStringLiteral("Trips"), {{QStringLiteral("Birds Copy"), QStringLiteral("Other")}},
         QStringLiteral("Birds Copy")},
        {QStringLiteral("Birds"), QStringLiteral("Trips"), {{QStringLiteral("BIRDS COPY"), QStringLiteral(" Trips/")}},
         QStringLiteral("Birds Copy 2")},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.title.toStdString());
        // Each case gets its own window, since titles left over from an earlier case would count
        // as taken.
        PresentationWindow window;
        SavedSlideshow source = window.add(testCase.source, {0});
        if (testCase.group)
            withGroup(source, window, *testCase.group);
        for (const auto &[title, group] : testCase.others) {
            SavedSlideshow other = window.add(title, {1});
            if (group)
                withGroup(other, window, *group);
        }
        // The presentation itself is passed, not its id, so the group is read from the local copy
        // that withGroup kept up to date. Nothing is added to the catalog by asking for the title.
        EXPECT_EQ(window.library().duplicateTitle(source), testCase.title);
    }
}

// Duplicating has no prompt, so all effects can be checked straight after the call: the stored
// copy, the opened presentation, the selection and the status.
TEST(PresentationManagement, DuplicatingAppendsAFreshCopyAndOpensIt)
{
    PresentationWindow window;
    // The numbers pick items of the window by index, and nullopt makes an entry whose catalog item
    // is not available. That entry has to be copied like the others.
    SavedSlideshow source = window.add(QStringLiteral("Birds"), {2, std::nullopt, 1}, SavedSlideshowLayout::matrix);
    withGroup(source, window, QStringLiteral("Trips"));
    // The window starts in list mode so that the change to thumbnails checked below can come from
    // opening the copy.
    window.browser().switchViewMode(BrowserViewMode::list);

    window.library().duplicatePresentation(source.id);
    ASSERT_EQ(window.stored().size(), 2u);
    // A copy is appended, so it is the last stored presentation and the source stays in front of
    // it.
    const SavedSlideshow &copy = window.stored().back();
    EXPECT_EQ(copy.title, QStringLiteral("Birds Copy"));
    EXPECT_EQ(copy.groupPath, QStringLiteral("Trips"));
    EXPECT_EQ(copy.layout, SavedSlideshowLayout::matrix);
    EXPECT_EQ(copy.createdAt, copy.modifiedAt);
    ASSERT_EQ(copy.items.size(), source.items.size());
    for (std::size_t position = 0; position < copy.items.size(); ++position) {
        // Entries need identifiers of their own, because the selection and the order moves go by
        // entry id. The catalog item behind each entry, its caption and its column stay the same.
        EXPECT_NE(copy.items[position].id, source.items[position].id);
        EXPECT_EQ(copy.items[position].itemID, source.items[position].itemID);
        EXPECT_EQ(copy.items[position].caption, source.items[position].caption);
        EXPECT_EQ(copy.items[position].column, source.items[position].column);
    }
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), copy.id);
    EXPECT_EQ(window.browser().viewMode(), BrowserViewMode::thumbnails);
    // Opening selects the first entry of the copy. Since entry ids are fresh, this also shows that
    // the selection does not point into the source.
    EXPECT_EQ(window.browser().presentationSelection().selectedPresentationEntryID(), copy.items.front().id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Duplicated presentation Trips/Birds as Trips/Birds Copy"));
    EXPECT_FALSE(window.undo.canUndo());

    // A title of spaces falls back to Untitled Presentation before the suffix is added, giving
    // Untitled Presentation Copy and not a bare Copy.
    PresentationWindow blank;
    const SavedSlideshow untitled = blank.add(QStringLiteral("   "), {0});
    blank.library().duplicatePresentation(untitled.id);
    EXPECT_EQ(blank.stored().back().title, QStringLiteral("Untitled Presentation Copy"));
    // An id that is not stored leads to a message in the status line.
    blank.library().duplicatePresentation(Uuid::random());
    EXPECT_EQ(blank.statusText(), QStringLiteral("Presentation no longer exists"));
}

// MARK: prompts

TEST(PresentationManagement, RenamingTrimsRefusesBlankAndCancelKeepsTheStatus)
{
    // The three answers run in one window, each building on the last. The successful rename stands
    // at the end because the first two cases expect the title to be Birds still.
    PresentationWindow window;
    SavedSlideshow birds = window.add(QStringLiteral("Birds"), {0});
    withGroup(birds, window, QStringLiteral("Trips"));
    struct Case {
        int response;
        QString typed;
        QString title;
        QString status;
    };
    // The button after the first one is Cancel, so the first case types a usable title and must
    // still change nothing, not even the status. The second presses Rename with only white space,
    // which is refused with a message. The third loses its outer spaces and becomes Sunset.
    const std::vector<Case> cases{
        {alertFirstButtonReturn + 1, QStringLiteral("Ignored"), QStringLiteral("Birds"), QStringLiteral("before")},
        {alertFirstButtonReturn, QStringLiteral(" \n "), QStringLiteral("Birds"),
         QStringLiteral("Enter a presentation title")},
        {alertFirstButtonReturn, QStringLiteral("  Sunset  "), QStringLiteral("Sunset"),
         QStringLiteral("Renamed presentation to Sunset")},
    };
    for (const Case &testCase : cases) {
        // The status is reset for each case. Without this, a message from an earlier case could
        // not be told from one set by the current answer.
        window.setStatus(QStringLiteral("before"));
        window.library().renamePresentation(birds.id);
        // The rename call just puts up the prompt; the change happens when the scripted answer
        // arrives, so the stored title is read after this line.
        window.alerts->answer(testCase.response, testCase.typed);
        EXPECT_EQ(window.storedOf(birds.id).title, testCase.title);
        EXPECT_EQ(window.statusText(), testCase.status);
    }
    // The prompt names the presentation with its group, Trips/Birds, while the text field starts
    // with the bare title, which is the part being edited.
    const AlertContent &prompt = window.alerts->shown.front().content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("Rename Presentation"));
    EXPECT_EQ(prompt.informativeText, QStringLiteral("Enter a new title for Trips/Birds."));
    EXPECT_EQ(prompt.buttonTitles, (QStringList{QStringLiteral("Rename"), QStringLiteral("Cancel")}));
    EXPECT_EQ(prompt.textField, (AlertTextField{QStringLiteral("Birds"), QStringLiteral("Presentation"), 320}));
}

// A group path is cut at its slashes, each part is trimmed and empty parts are dropped. If no part
// is left, the presentation ends up with no group at all, not with an empty text.
TEST(PresentationManagement, GroupPathsAreNormalisedOrCleared)
{
    PresentationWindow window;
    const SavedSlideshow birds = window.add(QStringLiteral("Birds"), {0});
    window.library().setPresentationGroupPath(birds.id);
    // Without a group the field starts empty. After the first answer it starts with the normalised
    // path instead of what was typed.
    EXPECT_EQ(window.alerts->shown.back().content.textField->text, QString());
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral(" AI / Birds / "));
    EXPECT_EQ(window.storedOf(birds.id).groupPath, QStringLiteral("AI/Birds"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Moved presentation Birds to AI/Birds"));

    window.library().setPresentationGroupPath(birds.id);
    EXPECT_EQ(window.alerts->shown.back().content.textField->text, QStringLiteral("AI/Birds"));
    // This answer holds just slashes and spaces, so no part survives and the group AI/Birds set
    // above is cleared.
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral(" / // "));
    EXPECT_EQ(window.storedOf(birds.id).groupPath, std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed group path from presentation Birds"));
}

// Other changes can happen between a prompt and its answer, so the answer must check again what it
// applies to. Here the presentation disappears first, and then the whole session is exchanged.
TEST(PresentationManagement, AnAnswerFindsThePresentationGoneOrTheCatalogSwitched)
{
    PresentationWindow window;
    const SavedSlideshow birds = window.add(QStringLiteral("Birds"), {0});
    window.library().renamePresentation(birds.id);
    // Empties the list while the rename prompt is still up. The answer then finds no presentation
    // with that id, says so, and does not put the old one back.
    window.session().setSavedSlideshows({});
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral("Sunset"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation no longer exists"));
    EXPECT_TRUE(window.stored().empty());

    PresentationWindow switched;
    const SavedSlideshow kept = switched.add(QStringLiteral("Birds"), {0});
    switched.setStatus(QStringLiteral("before"));
    switched.library().setPresentationGroupPath(kept.id);
    auto other = std::make_shared<CatalogDocumentSession>();
    // The other session holds a presentation with the very same id, so looking up the id alone
    // would succeed. The group must stay unset, because the question was asked about the earlier
    // session.
    other->setSavedSlideshows({kept});
    switched.library().session = other;
    switched.alerts->answer(alertFirstButtonReturn, QStringLiteral("Trips"));
    EXPECT_EQ(other->savedSlideshows().front().groupPath, std::nullopt);
    // A switched session drops the answer silently, unlike a presentation that is gone, which is
    // reported.
    EXPECT_EQ(switched.statusText(), QStringLiteral("before"));
}

TEST(PresentationManagement, RemovingAsksAndClosesTheOpenPresentation)
{
    PresentationWindow window;
    const SavedSlideshow birds = window.add(QStringLiteral("Birds"), {0, 1});
    const SavedSlideshow trips = window.add(QStringLiteral("Trips"), {2});
    // Opens Birds, so that removing Trips and removing Birds can be told apart by what happens to
    // the open presentation.
    window.library().showPresentation(birds.id);

    window.setStatus(QStringLiteral("before"));
    window.library().removePresentation(birds.id);
    const AlertContent &prompt = window.alerts->shown.back().content;
    EXPECT_EQ(prompt.style, AlertStyle::warning);
    EXPECT_EQ(prompt.messageText, QStringLiteral("Remove Presentation?"));
    EXPECT_EQ(prompt.informativeText,
              QStringLiteral("Remove Birds from the catalog. Catalog items and original files will not be deleted."));
    // This is a plain confirmation with nothing to type, so the answers below pass just a button.
    EXPECT_FALSE(prompt.textField);
    // The second button cancels: both presentations stay and the status is untouched.
    window.alerts->answer(alertFirstButtonReturn + 1);
    EXPECT_EQ(window.stored().size(), 2u);
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));

    // A presentation that is not open goes without touching the open one.
    window.library().removePresentation(trips.id);
    window.alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed presentation Trips"));
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), birds.id);

    window.library().removePresentation(birds.id);
    window.alerts->answer(alertFirstButtonReturn);
    EXPECT_TRUE(window.stored().empty());
    // Removing the open presentation also clears the active id, which would otherwise name a
    // presentation that is no longer stored.
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Removed presentation Birds"));
    // The window has five catalog items. A presentation merely refers to them, so the count is the
    // same after both removals.
    EXPECT_EQ(window.items().size(), 5u) << "the catalog's items stay";
    EXPECT_FALSE(window.undo.canUndo());
}

// MARK: catalog sets

TEST(PresentationCatalogSets, APresentationBecomesASetInItsOrder)
{
    PresentationWindow window;
    // Item 2 is listed twice and the third entry has no available item. The set order becomes 2,
    // 0, 1 with positions 0, 1 and 2: a repeated item keeps its first place, and the unavailable
    // entry leaves no gap.
    SavedSlideshow birds = window.add(QStringLiteral("Birds"), {2, 0, std::nullopt, 1, 2});
    withGroup(birds, window, QStringLiteral("Trips"));
    // Already in the set under another spelling, and a member the presentation does not list.
    window.changeWithoutUndo(0, [](BrowserItem &item) { item.catalogSets = {QStringLiteral("TRIPS|birds")}; });
    // Item 4 is in the set at position 7 already but is not in the presentation, so both its
    // membership and its position have to survive.
    window.changeWithoutUndo(4, [](BrowserItem &item) {
        item.catalogSets = {QStringLiteral("Trips|Birds")};
        item.catalogSetSortIndexes[QStringLiteral("Trips|Birds")] = 7;
    });
    // The presentation is open beforehand, which gives the later check that it was closed
    // something to show.
    window.library().showPresentation(birds.id);

    window.library().makeCatalogSetFromPresentation(birds.id);
    const AlertContent &prompt = window.alerts->shown.back().content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("New Catalog Set from Presentation"));
    // The suggested path is the group and the title joined by a bar, as catalog set paths use bars
    // where presentation groups use slashes.
    EXPECT_EQ(prompt.textField, (AlertTextField{QStringLiteral("Trips|Birds"), QStringLiteral("Catalog Set"), 320}));
    // The typed path is normalised like a group path: parts are trimmed and the empty one after
    // the last bar is dropped, leaving Trips|Birds.
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral(" Trips | Birds | "));

    const QString path = QStringLiteral("Trips|Birds");
    // Pairs of an item's index in the window and its expected position in the set.
    const std::vector<std::pair<std::size_t, std::int64_t>> positions{{2, 0}, {0, 1}, {1, 2}, {4, 7}};
    for (const auto &[index, position] : positions) {
        const BrowserItem &item = window.item(index);
        // Stops the test if the path is missing, because the next line reads through the iterator
        // that find returns.
        ASSERT_TRUE(item.catalogSetSortIndexes.contains(path)) << index;
        EXPECT_EQ(item.catalogSetSortIndexes.find(path)->second, position) << index;
    }
    for (const std::size_t listed : {0, 1, 2})
        EXPECT_TRUE(window.item(listed).metadataModifiedAt) << "listed items are marked changed";
    // Item 3 is neither listed nor in the set. Item 4 was edited by changeWithoutUndo above and
    // still has no date, so the dates on the listed items come from the command and not from the
    // setup.
    EXPECT_FALSE(window.item(3).metadataModifiedAt);
    EXPECT_FALSE(window.item(4).metadataModifiedAt) << "a member the presentation does not list is not touched";
    // Set names compare without regard to case, so the item keeps its one existing spelling. It
    // still gets a position, stored under the spelling that was typed.
    EXPECT_EQ(window.item(0).catalogSets, QStringList{QStringLiteral("TRIPS|birds")}) << "not added twice";
    EXPECT_EQ(window.item(2).catalogSets, QStringList{path});
    EXPECT_TRUE(window.item(3).catalogSets.isEmpty());
    // The set is also entered in the session's own library, apart from the names held by the
    // items.
    EXPECT_TRUE(window.session().catalogSetLibrary().contains(path));
    // The window moves on to the new set, which replaces the open presentation as what is being
    // shown.
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(),
              SidebarFacet::withText(SidebarFacet::Kind::catalogSet, path));
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Created catalog set Trips|Birds from presentation Trips/Birds"));
    EXPECT_FALSE(window.undo.canUndo());
}

TEST(PresentationCatalogSets, SetRefusalsAndCancel)
{
    PresentationWindow window;
    // The single entry has no available item, so the command refuses before it asks anything, and
    // no prompt is recorded.
    const SavedSlideshow gone = window.add(QStringLiteral("Gone"), {std::nullopt});
    window.library().makeCatalogSetFromPresentation(gone.id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation Gone has no available items"));
    EXPECT_TRUE(window.alerts->shown.empty());

    const SavedSlideshow birds = window.add(QStringLiteral("Birds"), {0});
    // Taken after the presentation is added, so that equality at the end means neither a cancel
    // nor a refused path wrote to the items.
    const std::int64_t written = window.session().itemsRevision();
    // One text has bars and spaces but no usable part, the other is empty. Each is tried first
    // with Cancel, which must leave the status alone, and then with the first button.
    for (const QString &typed : {QStringLiteral(" | | "), QString()}) {
        window.setStatus(QStringLiteral("before"));
        window.library().makeCatalogSetFromPresentation(birds.id);
        window.alerts->answer(alertFirstButtonReturn + 1, typed);
        EXPECT_EQ(window.statusText(), QStringLiteral("before")) << "cancel";
        window.library().makeCatalogSetFromPresentation(birds.id);
        window.alerts->answer(alertFirstButtonReturn, typed);
    }
    EXPECT_EQ(window.statusText(), QStringLiteral("Enter a catalog set path"));
    EXPECT_EQ(window.session().itemsRevision(), written);

    window.library().createPresentationFromCatalogSet(QStringLiteral("Nothing"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Catalog set Nothing has no items"));
}

// The expected order is items 3, 1, 0, from their positions 0, 1 and 2 in Trips. It runs against
// the window's own item order, so leaving out the sorting would fail the test.
TEST(PresentationCatalogSets, ASetBecomesALinearPresentationInItsOrderWithNestedMembers)
{
    PresentationWindow window;
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.catalogSets = {QStringLiteral("Trips")};
        item.catalogSetSortIndexes[QStringLiteral("Trips")] = 2;
    });
    window.changeWithoutUndo(3, [](BrowserItem &item) {
        // This item is in a set below Trips, and spelled in lower case. It still counts as a
        // member, and it is sorted by its position under Trips, not under the nested set.
        item.catalogSets = {QStringLiteral("trips|Birds")};
        item.catalogSetSortIndexes[QStringLiteral("Trips")] = 0;
    });
    window.changeWithoutUndo(1, [](BrowserItem &item) {
        item.catalogSets = {QStringLiteral("Trips")};
        item.catalogSetSortIndexes[QStringLiteral("Trips")] = 1;
    });
    // The sidebar shows the set at first, so the check at the end can see it change to the whole
    // catalog.
    window.browser().filters().setActiveSidebarFacet(SidebarFacet::withText(SidebarFacet::Kind::catalogSet,
                                                                            QStringLiteral("Trips")));

    window.library().createPresentationFromCatalogSet(QStringLiteral(" Trips |"));
    const AlertContent &prompt = window.alerts->shown.back().content;
    EXPECT_EQ(prompt.messageText, QStringLiteral("New Presentation from Catalog Set"));
    EXPECT_EQ(prompt.textField, (AlertTextField{QStringLiteral("Trips"), QStringLiteral("Presentation"), 320}));
    window.setStatus(QStringLiteral("before"));
    // A blank title is refused and stores nothing. The prompt is used up by this answer, so the
    // command has to be called once more below.
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral("  "));
    EXPECT_EQ(window.statusText(), QStringLiteral("Enter a presentation title"));
    EXPECT_TRUE(window.stored().empty());

    window.library().createPresentationFromCatalogSet(QStringLiteral("Trips"));
    window.alerts->answer(alertFirstButtonReturn, QStringLiteral(" Picks "));
    // Front is read next, so the test must stop here if nothing was stored.
    ASSERT_EQ(window.stored().size(), 1u);
    const SavedSlideshow &made = window.stored().front();
    EXPECT_EQ(window.itemIDs(made.id), (std::vector{window.item(3).id, window.item(1).id, window.item(0).id}));
    EXPECT_EQ(made.layout, SavedSlideshowLayout::linear);
    // The group is the fixed text Catalog Sets, not the set's own path. The set appears in the
    // status message instead.
    EXPECT_EQ(made.groupPath, QStringLiteral("Catalog Sets"));
    // A new presentation takes the session's slideshow settings in their normalised form.
    EXPECT_EQ(made.settings, window.session().slideshowSettings().normalized());
    for (const SavedSlideshowItem &entry : made.items)
        EXPECT_EQ(entry.caption, std::nullopt);
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), made.id);
    EXPECT_EQ(window.browser().filters().activeSidebarFacet(), SidebarFacet::of(SidebarFacet::Kind::catalog));
    EXPECT_EQ(window.statusText(), QStringLiteral("Created presentation Catalog Sets/Picks from catalog set Trips"));
}

} // namespace
} // namespace pondlark
