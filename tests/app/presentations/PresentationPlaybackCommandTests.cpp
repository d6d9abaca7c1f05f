// Starting playback through a recording presenter: the start index, slides of entries, readable
// originals with equivalent extensions, the run title, settings saved where they came from, and
// the refusals.
#include "app/editing/EditFixture.h"
#include "slideshow/SlideshowLibraryController.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pondlark {
namespace {

using testing::EditFixture;

// The presenter's playback function is replaced by one that keeps the presentation and returns at
// once. A run therefore ends up in `played` with its slides, flags and callbacks, and a test calls
// those callbacks itself, in the place of a show on screen.
class PlaybackWindow : public EditFixture {
public:
    explicit PlaybackWindow(int itemCount = 5) : EditFixture(itemCount)
    {
        // The function holds `this`, so the window must stay where it was built while the library
        // can start a run.
        library().slideshowPresenter.playback = [this](SlideshowPresentation presentation) {
            played.push_back(std::move(presentation));
        };
    }

    SlideshowLibraryController &library() { return controllers.slideshow(); }

    // Stores one presentation in place of all that were stored before. A position makes an entry
    // for that item and std::nullopt an entry whose item id is random and so in no catalog. The
    // returned copy has the entry ids that tests compare slides with, and it keeps its values when
    // the stored one changes later.
    SavedSlideshow add(const std::vector<std::optional<std::size_t>> &positions)
    {
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = QStringLiteral("Day 2");
        slideshow.groupPath = QStringLiteral("Trips");
        // Each entry gets an id of its own, also where a position repeats; the second id is that
        // of the item. Caption, row and column stay unset.
        for (const std::optional<std::size_t> &position : positions)
            slideshow.items.push_back({Uuid::random(), position ? item(*position).id : Uuid::random(), std::nullopt,
                                       std::nullopt, std::nullopt});
        session().setSavedSlideshows({slideshow});
        return slideshow;
    }

    // One element a run, oldest first. A further run may move the elements, so a reference into
    // this vector holds only until the next run.
    std::vector<SlideshowPresentation> played;
};

// The controller's ways of making slides, each of which gives the same slides and flags.
struct SlidePreparation {
    const char *name;
    bool shared;
    bool inParallel;
    bool fromPathParts;

    // To be called before a run starts, since the switches steer how that run makes its slides.
    void applyTo(SlideshowLibraryController &library) const
    {
        library.shareRunSlides = shared;
        library.prepareSlidesInParallel = inParallel;
        library.checkOriginalsFromPathParts = fromPathParts;
    }
};
// Four of the eight combinations of the flags. Each changes only the way the slides are made, so
// the tests that loop over them expect one and the same result.
const SlidePreparation slidePreparations[] = {
    {"shared, checked from path parts", true, true, true},
    {"shared, checked from paths", true, true, false},
    {"copied on the workers", false, true, true},
    {"copied on one thread", false, false, false},
};

// The ids of the slides flagged readable; the flags are one a slide.
std::unordered_set<Uuid> readableSlideIDs(const SlideshowPresentation &played)
{
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void. The
    // test goes on after a mismatch, so the loop stops at the shorter of the two lists and never
    // reads past an end.
    EXPECT_EQ(played.readableSlides.size(), played.slides.size());
    std::unordered_set<Uuid> readable;
    for (std::size_t index = 0; index < std::min(played.readableSlides.size(), played.slides.size()); ++index) {
        if (played.readableSlides[index])
            readable.insert(played.slides[index].id);
    }
    return readable;
}

TEST(PresentationPlayback, ARunStartsAtTheSelectedDisplayedItem)
{
    PlaybackWindow window;
    window.select({2});
    window.setStatus(QStringLiteral("kept"));
    window.library().runPresentation();
    ASSERT_EQ(window.played.size(), 1u);
    EXPECT_EQ(window.played[0].startIndex, 2);
    // The library keeps the start index for itself too, and it has to agree with the one handed to
    // the presenter.
    EXPECT_EQ(window.library().slideshowIndex, 2);
    EXPECT_EQ(window.played[0].slides.size(), 5u);
    EXPECT_EQ(window.played[0].kind, PresenterSlideKind::catalogItems);
    EXPECT_EQ(window.played[0].title, QStringLiteral("Pondlark"));
    EXPECT_TRUE(window.played[0].matrixCells.empty());
    // A run that skips nothing leaves the status as it was.
    EXPECT_EQ(window.statusText(), QStringLiteral("kept"));

    // Hidden by the filter: the run starts at the first item.
    window.browser().filters().setHiddenItemIDs({window.item(2).id});
    // Hiding an item takes effect through this mode: four of the five items remain. Item 2 is
    // still selected but no longer displayed, so there is no slide to start at and the index falls
    // back to 0.
    window.browser().filters().setVisibilityMode(CatalogVisibilityMode::visible);
    window.library().runPresentation();
    EXPECT_EQ(window.played[1].startIndex, 0);
    EXPECT_EQ(window.played[1].slides.size(), 4u);

    // Without items the presenter is not called at all, and the status tells why.
    PlaybackWindow empty(0);
    empty.library().runPresentation();
    EXPECT_TRUE(empty.played.empty());
    EXPECT_EQ(empty.statusText(), QStringLiteral("Add images or open an iView catalog before running a presentation"));
}

TEST(PresentationPlayback, AStaleOpenPresentationClearsAndTheDisplayedItemsRun)
{
    PlaybackWindow window;
    // An id that no stored presentation has. The run must neither refuse nor play nothing: it
    // clears the id and goes on with the displayed items in the same call.
    window.browser().filters().setActiveSavedSlideshowID(Uuid::random());
    window.library().runPresentation();
    EXPECT_EQ(window.browser().filters().activeSavedSlideshowID(), std::nullopt);
    ASSERT_EQ(window.played.size(), 1u);
    EXPECT_EQ(window.played[0].slides.size(), 5u);
}

TEST(PresentationPlayback, EntriesOfOneItemAreTwoSlidesAndTheEntryDecidesTheStart)
{
    PlaybackWindow window;
    // Entries 0, 2 and 4 have items, entries 1, 3 and 5 do not. The three that remain become
    // slides 0, 1 and 2, so the selected entry 4 has to give start index 2, its place after the
    // skipping and not its place in the presentation.
    const SavedSlideshow slideshow = window.add({1, std::nullopt, 3, std::nullopt, 1, std::nullopt});
    window.browser().filters().setActiveSavedSlideshowID(slideshow.id);
    window.browser().presentationSelection().setSelectedPresentationEntryID(slideshow.items[4].id);
    window.library().runPresentation();
    ASSERT_EQ(window.played.size(), 1u);
    const SlideshowPresentation &played = window.played[0];
    ASSERT_EQ(played.slides.size(), 3u);
    // A slide of a presentation has the id of its entry, which keeps the two slides of item 1
    // apart. The item is reached through representedCatalogItemID.
    EXPECT_EQ(played.slides[0].id, slideshow.items[0].id);
    EXPECT_EQ(played.slides[2].id, slideshow.items[4].id);
    EXPECT_EQ(*played.slides[0].representedCatalogItemID, window.item(1).id);
    EXPECT_EQ(*played.slides[2].representedCatalogItemID, window.item(1).id);
    EXPECT_EQ(played.startIndex, 2);
    EXPECT_EQ(played.kind, PresenterSlideKind::presentationEntries);
    // The title of the run is the bare title; only the status puts the group path before it.
    EXPECT_EQ(played.title, QStringLiteral("Day 2"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Playing presentation Trips/Day 2; skipped 3 missing references"));

    // No entry selected: the first entry of the selected item.
    window.browser().presentationSelection().setSelectedPresentationEntryID(std::nullopt);
    window.browser().selection().setSelectedItemID(window.item(1).id);
    window.library().playSavedPresentation(slideshow.id);
    EXPECT_EQ(window.played[1].startIndex, 0);
    window.browser().selection().setSelectedItemID(window.item(3).id);
    window.library().playSavedPresentation(slideshow.id);
    EXPECT_EQ(window.played[2].startIndex, 1);
}

TEST(PresentationPlayback, RefusalsPlayNothing)
{
    PlaybackWindow window;
    // The presentation exists but its one entry has no item, so the refusal can name it. For an
    // unknown id, below, there is no name to give.
    const SavedSlideshow gone = window.add({std::nullopt});
    window.library().playSavedPresentation(gone.id);
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation Trips/Day 2 has no available items"));
    window.library().playSavedPresentation(Uuid::random());
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation no longer exists"));
    EXPECT_TRUE(window.played.empty());
}

TEST(PresentationPlayback, ReadableOriginalsIncludeEquivalentExtensions)
{
    testing::TemporaryDirectory folder;
    // One byte is enough, as the check asks for a file and not for an image.
    std::ofstream(folder / "present.jpg") << "x";
    std::ofstream(folder / "variant.jpeg") << "x";
    for (const SlidePreparation &preparation : slidePreparations) {
        SCOPED_TRACE(preparation.name);
        // A new window for each preparation, so that played[0] is the run made with these
        // switches.
        PlaybackWindow window(0);
        preparation.applyTo(window.library());
        const auto at = [&](const std::string &name, BrowserItemOriginalStatus originalStatus) {
            BrowserItem item = testing::itemAt(QString::fromStdString((folder / name).string()));
            item.originalStatus = originalStatus;
            return item;
        };
        // Item 0 is found at its path and item 1 as variant.jpeg. Item 2 has no file. Item 3 has
        // one, but its status is offline, which alone makes it unreadable. Item 4 is found once
        // "./" is taken out of its path. That leaves 0, 1 and 4.
        window.session().setItems({at("present.jpg", BrowserItemOriginalStatus::available),
                                    at("variant.jpg", BrowserItemOriginalStatus::available),
                                    at("missing.jpg", BrowserItemOriginalStatus::available),
                                    at("present.jpg", BrowserItemOriginalStatus::offline),
                                    at("./present.jpg", BrowserItemOriginalStatus::available)});
        window.library().runPresentation();
        ASSERT_EQ(window.played.size(), 1u);
        const SlideshowPresentation &played = window.played[0];
        EXPECT_EQ(readableSlideIDs(played),
                  (std::unordered_set{window.item(0).id, window.item(1).id, window.item(4).id}));
        // Slides are looked up by id, so these checks do not depend on the order in which the
        // items are displayed.
        const auto slideOf = [&](const Uuid &id) {
            return *std::ranges::find(played.slides, id, &BrowserItem::id);
        };
        EXPECT_EQ((*slideOf(window.item(1).id).fileURL).fileName(), QStringLiteral("variant.jpeg"));
        EXPECT_EQ(*slideOf(window.item(0).id).fileURL, *window.item(0).fileURL);
        // A recorded path found once standardized is where the slide stays.
        EXPECT_EQ(*slideOf(window.item(4).id).fileURL, *window.item(4).fileURL);
        // The slide points at the file that was found, but the catalog item keeps its recorded
        // path. This matters most where slides are shared, as a change made in place would reach
        // the catalog.
        EXPECT_EQ((*window.item(1).fileURL).fileName(), QStringLiteral("variant.jpg"));
    }
}

TEST(PresentationPlayback, ReadableFlagsStayWithTheirSlidesAcrossTheWorkersSlices)
{
    // Workers check a thousand slides at a time: readable and missing originals at the slices'
    // ends (999, 1000 and the last readable; 1999, 2000 missing), and an entry presentation whose
    // slides are renamed where they are copied.
    constexpr std::size_t count = 2'600;
    // With slices of a thousand the 2,600 slides fall into 0 to 999, 1000 to 1999 and a short one
    // from 2000 to 2599. Missing originals lie next to readable ones at the edges, such as 998
    // beside 999 and 1001 beside 1000, so flags shifted by a single place would give another set.
    const std::set<std::size_t> missing{0, 998, 1'001, 1'999, 2'000, 2'598};
    testing::TemporaryDirectory folder;
    std::vector<BrowserItem> items;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string name = "IMG_" + std::to_string(index) + ".jpg";
        if (!missing.contains(index))
            std::ofstream(folder / name) << "x";
        items.push_back(testing::itemAt(QString::fromStdString((folder / name).string())));
        // Missing originals are marked available too, so only the look at the disk can tell them
        // from the others.
        items.back().originalStatus = BrowserItemOriginalStatus::available;
    }
    for (const SlidePreparation &preparation : slidePreparations) {
        SCOPED_TRACE(preparation.name);
        PlaybackWindow window(0);
        preparation.applyTo(window.library());
        window.session().setItems(items);
        SavedSlideshow slideshow;
        slideshow.id = Uuid::random();
        slideshow.title = QStringLiteral("All");
        // Where each slide's item and entry stand in the catalog and the presentation.
        std::unordered_map<Uuid, std::size_t> positionOf;
        for (std::size_t index = 0; index < count; ++index) {
            slideshow.items.push_back({Uuid::random(), window.item(index).id, std::nullopt, std::nullopt, std::nullopt});
            // Slides of the catalog run carry item ids and slides of the presentation carry entry
            // ids. With both in one map the same lookup serves both runs.
            positionOf.emplace(window.item(index).id, index);
            positionOf.emplace(slideshow.items.back().id, index);
        }
        window.session().setSavedSlideshows({slideshow});
        // Gives the positions of the unreadable slides as their ids tell them, not as their places
        // in the list do, so a flag that ended up at another slide shows. It reads `count` flags
        // and slides, which is why the sizes are asserted before it is called.
        const auto unreadable = [&](const SlideshowPresentation &played) {
            std::set<std::size_t> positions;
            for (std::size_t index = 0; index < count; ++index) {
                if (!played.readableSlides[index])
                    positions.insert(positionOf.at(played.slides[index].id));
            }
            return positions;
        };

        // No presentation is open, so the first run plays the catalog's items. The second plays
        // the entries, and played[1] below is that one.
        window.library().runPresentation();
        window.library().playSavedPresentation(slideshow.id);
        ASSERT_EQ(window.played.size(), 2u);
        for (const SlideshowPresentation &played : window.played) {
            ASSERT_EQ(played.slides.size(), count);
            ASSERT_EQ(played.readableSlides.size(), count);
            EXPECT_EQ(unreadable(played), missing);
        }
        // The last slide of the first slice, the first of the second, and one just after a missing
        // original.
        for (const std::size_t index : {std::size_t{999}, std::size_t{1'000}, std::size_t{1'002}}) {
            EXPECT_EQ(window.played[1].slides[index].id, slideshow.items[index].id);
            EXPECT_EQ(*window.played[1].slides[index].representedCatalogItemID, window.item(index).id);
        }
    }
}

TEST(PresentationPlayback, TheRunTitleComesFromThePackageTheIViewCatalogOrTheDefault)
{
    PlaybackWindow window(1);
    EXPECT_EQ(window.library().runPresentationTitle(), QStringLiteral("Pondlark"));
    // The title is the catalog's file name without folder and extension.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        item.source = BrowserItemSource::iViewCatalog(QStringLiteral("/Volumes/Archive/Travel 2009.ivc"));
    });
    EXPECT_EQ(window.library().runPresentationTitle(), QStringLiteral("Travel 2009"));
    // The item still has its iView source, so this shows that the saved package decides first.
    window.session().setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/Catalogs/Family.pondlark")));
    EXPECT_EQ(window.library().runPresentationTitle(), QStringLiteral("Family"));
}

TEST(PresentationPlayback, SettingsChangedDuringPlaybackAreStoredNormalisedWhereTheyCameFrom)
{
    PlaybackWindow window;
    // The two runs differ in where their settings belong: played[0] shows catalog items and writes
    // to the session, played[1] shows the presentation and writes to that. Each change below is
    // checked on both sides, so that neither spills over into the other.
    const SavedSlideshow slideshow = window.add({0, 1});
    window.library().runPresentation();
    window.library().playSavedPresentation(slideshow.id);
    ASSERT_EQ(window.played.size(), 2u);
    SlideshowSettings fast;
    // Below the shortest interval that is stored: 0.25 here and 0.5 further down both become 1.0.
    fast.intervalSeconds = 0.25;

    window.played[0].onSettingsChange(fast);
    EXPECT_EQ(window.session().slideshowSettings().intervalSeconds, 1.0);
    EXPECT_EQ(window.session().savedSlideshows().front().settings.intervalSeconds, 5.0);

    fast.intervalSeconds = 0.5;
    fast.loop = true;
    window.played[1].onSettingsChange(fast);
    const SavedSlideshow &stored = window.session().savedSlideshows().front();
    EXPECT_EQ(stored.settings.intervalSeconds, 1.0);
    EXPECT_TRUE(stored.settings.loop);
    // `slideshow` is the copy made when the presentation was added, so it still has the date from
    // before the change.
    EXPECT_GT(stored.modifiedAt, slideshow.modifiedAt);
    EXPECT_FALSE(window.session().slideshowSettings().loop);

    // A presentation removed during playback drops the change.
    window.session().setSavedSlideshows({});
    // The callback outlives the presentation it was made for. The change must not bring that
    // presentation back.
    window.played[1].onSettingsChange(fast);
    EXPECT_TRUE(window.session().savedSlideshows().empty());

    // An end without a message gives the standard text; a message given by the presenter is shown
    // as it is.
    window.played[1].onEnd(std::nullopt);
    EXPECT_EQ(window.statusText(), QStringLiteral("Presentation ended"));
    window.played[1].onEnd(QStringLiteral("Display disconnected"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Display disconnected"));
}

TEST(PresentationPlayback, AnnotationAndOrientationReachTheHandlers)
{
    PlaybackWindow window;
    std::vector<Uuid> annotated, turned;
    // The handlers refer to local vectors, so the callbacks may only be called while this test
    // runs.
    window.library().annotateItemHandler = [&](const Uuid &id, const SlideshowAnnotationAction &) {
        annotated.push_back(id);
    };
    window.library().updateItemOrientationHandler = [&](const Uuid &id, int degrees, bool, bool) {
        EXPECT_EQ(degrees, 90);
        turned.push_back(id);
    };
    window.library().runPresentation();
    ASSERT_EQ(window.played.size(), 1u);
    // Rating goes to item 0 and turning to item 1, so that callbacks wired to each other's
    // handler, or handed the wrong id, would show.
    window.played[0].onAnnotate(window.item(0).id, SlideshowAnnotationAction::setRating(3));
    window.played[0].onOrientationChange(window.item(1).id, 90, false, false);
    EXPECT_EQ(annotated, std::vector{window.item(0).id});
    EXPECT_EQ(turned, std::vector{window.item(1).id});
}

TEST(PresentationPlayback, TheOriginalsCommandsReachTheHandlersOnlyWhenThereAreAny)
{
    PlaybackWindow window;
    // Emptied explicitly, so the test does not depend on what the fixture has set.
    window.library().openOriginalHandler = {};
    window.library().revealOriginalHandler = {};
    window.library().runPresentation();
    ASSERT_EQ(window.played.size(), 1u);
    // Without them the show's movie slide keeps its buttons disabled.
    EXPECT_FALSE(window.played[0].onOpenOriginal);
    EXPECT_FALSE(window.played[0].onRevealOriginal);

    std::vector<Uuid> opened, revealed;
    window.library().openOriginalHandler = [&](const Uuid &id) { opened.push_back(id); };
    window.library().revealOriginalHandler = [&](const Uuid &id) { revealed.push_back(id); };
    // A second run is needed: the callbacks are values in the presentation handed over, and those
    // in played[0] stay empty after handlers are set.
    window.library().runPresentation();
    ASSERT_EQ(window.played.size(), 2u);
    // Asserted before use, since calling an empty std::function throws.
    ASSERT_TRUE(window.played[1].onOpenOriginal && window.played[1].onRevealOriginal);
    window.played[1].onOpenOriginal(window.item(0).id);
    window.played[1].onRevealOriginal(window.item(1).id);
    EXPECT_EQ(opened, std::vector{window.item(0).id});
    EXPECT_EQ(revealed, std::vector{window.item(1).id});
}

} // namespace
} // namespace pondlark
