// The inspector region: which item the panel shows in each mode, the counts and flags it gets, the
// label text rule, each edit reaching its operation with its action name, and metadata loading
// started only when the selected item changes.
#include "window/MainMetadataRegion.h"

#include "PanelRegionSupport.h"
#include "metadata/MetadataPanelFoldState.h"
#include "support/RecordingDiagnostics.h"
#include "thumbnails/UnreadableImages.h"
#include "window/RegionItemLookup.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RegionWindow;
using testing::regionItem;
using testing::settle;

// Keeps a count of the calls and a copy of the latest inputs, so a test reads the panel's state
// after the fact. The callbacks argument is dropped here; the tests take them from
// region->callbacks() instead.
struct RecordingPanel : MetadataPanelHost {
    QWidget view;
    int shown = 0;
    MetadataPanelInputs last;
    QWidget *widget() override { return &view; }
    void show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &) override
    {
        ++shown;
        last = inputs;
    }
};

// Members are destroyed in reverse order of declaration, so region, declared last, goes first. The
// operations it holds capture this fixture and write to calls, lastChange and loads, which
// therefore outlive it. Keep region last when adding members.
struct MetadataFixture : ::testing::Test {
    RegionWindow window;
    std::vector<BrowserItem> items;
    // Borrowed: the region owns the panel once SetUp has moved the host into it, so this pointer
    // is good for as long as region lives.
    RecordingPanel *panel = nullptr;
    QStringList calls;
    // The latest change handed to applyToSelectedItems, kept rather than run. A test applies it to
    // an item of its own and looks at the fields it sets.
    std::function<void(BrowserItem &)> lastChange;
    int loads = 0;
    std::unique_ptr<MainMetadataRegion> region;

    void SetUp() override
    {
        items = window.setItems({regionItem("a.jpg", 3), regionItem("b.jpg", 0), regionItem("c.jpg", 1)});
        // Cleared before the region is built, so each test starts from no selected item and from
        // loads at 0. A later selection is then a real change for the region to notice.
        window.select(std::nullopt);
        MetadataRegionOperations operations;
        operations.setRating = [this](int rating) { calls << QStringLiteral("rating %1").arg(rating); };
        operations.applyToSelectedItems = [this](const QString &action, const std::function<void(BrowserItem &)> &change) {
            calls << action;
            lastChange = change;
        };
        operations.setKeywords = [this](const QStringList &words, const QString &action) {
            calls << action + QLatin1Char(' ') + words.join(QLatin1Char(','));
        };
        operations.setCatalogSets = [this](const QStringList &paths) { calls << QStringLiteral("sets ") + paths.join(','); };
        operations.setHierarchicalKeywords = [this](const QStringList &paths, const QString &action) {
            calls << action + QLatin1Char(' ') + paths.join(QLatin1Char(','));
        };
        operations.setAIOrigin = [this](std::optional<AIOriginAssessment::Kind> kind, const QString &action) {
            calls << action + (kind ? QStringLiteral(" set") : QStringLiteral(" cleared"));
        };
        // Notes are the one edit here that arrives with an item identifier. The log therefore says
        // whether it was that of b, and writes absent notes as "-", which keeps clearing apart
        // from an empty text.
        operations.setNotes = [this](const std::optional<QString> &notes, const Uuid &id,
                                     const std::unordered_set<Uuid> &) {
            calls << QStringLiteral("notes ") + notes.value_or(QStringLiteral("-")) +
                         (id == items[1].id ? QStringLiteral(" on b") : QStringLiteral(" elsewhere"));
        };
        operations.loadSelectedItemMetadata = [this] { ++loads; };
        auto host = std::make_unique<RecordingPanel>();
        // The plain pointer has to be taken before the host is moved into the region below;
        // afterwards host is null.
        panel = host.get();
        region = std::make_unique<MainMetadataRegion>(window.browser(), window.document(), std::move(operations),
                                                      std::move(host), &window.defaults);
        region->setPreviewWidth(300);
        settle();
    }
};

TEST_F(MetadataFixture, NothingSelectedShowsNoItemAndNothingLoading)
{
    const MetadataPanelInputs &inputs = panel->last;
    EXPECT_FALSE(inputs.item);
    EXPECT_EQ(inputs.selectedItemCount, 0);
    EXPECT_EQ(inputs.itemCount, 3);
    EXPECT_FALSE(inputs.isOriginalMissing);
    // No item and no load: nothing is loading, though both identifiers are absent.
    EXPECT_FALSE(window.browser().selection().metadataLoadingItemID());
    EXPECT_FALSE(inputs.isLoadingMetadata);
    EXPECT_TRUE(inputs.isPreviewExpanded);
    EXPECT_EQ(inputs.previewWidth, 300);
    EXPECT_EQ(panel->view.width(), 300);
    // Compares addresses: the panel must get the one shared fold state itself, not another object
    // with equal content.
    EXPECT_EQ(inputs.foldState, &MetadataPanelFoldState::shared());

    window.defaults.setBool(QString::fromLatin1(MainMetadataRegion::previewExpandedKey), false);
    // The focused item c is passed apart from the selected set {c, a}. The panel shows c, while
    // the count of 2 comes from the set. One settle() below covers the preference, the selection
    // and the missing originals together.
    window.select(items[2].id, {items[2].id, items[0].id});
    window.browser().scans().setMissingOriginalFileItemIDs({items[2].id});
    settle();
    EXPECT_EQ(panel->last.item->id, items[2].id);
    EXPECT_EQ(panel->last.selectedItemCount, 2);
    EXPECT_TRUE(panel->last.isOriginalMissing);
    EXPECT_FALSE(panel->last.isPreviewExpanded);
}

// Walks down the order of choice in the media view. Each step makes one source usable or useless,
// so the item shown tells which source was taken.
TEST_F(MetadataFixture, TheMediaViewShowsItsPreviewThenTheSelectionThenTheFirstShown)
{
    CatalogBrowserModel &browser = window.browser();
    browser.setViewMode(BrowserViewMode::media);
    // A random identifier matches no item, and nothing is selected either, so the choice falls
    // through to the first displayed item. The ASSERT_TRUE below stops the test before an absent
    // item is dereferenced.
    browser.selection().setPreviewItemID(Uuid::random());
    settle();
    ASSERT_TRUE(panel->last.item);
    EXPECT_EQ(panel->last.item->id, browser.displayed().displayedSnapshot().items.front().id);

    window.select(items[1].id);
    settle();
    EXPECT_EQ(panel->last.item->id, items[1].id);

    // A previewed item the filter hides is still the one shown.
    browser.filters().setQuickFilter(CatalogQuickFilter::rated);
    // b has rating 0, so the rated filter drops it from the displayed items. The check on
    // indexByItemID proves that it is hidden before the panel is asked for it.
    browser.selection().setPreviewItemID(items[1].id);
    settle();
    EXPECT_FALSE(browser.displayed().displayedSnapshot().indexByItemID.contains(items[1].id));
    EXPECT_EQ(panel->last.item->id, items[1].id);

    // Outside the media view only the selection counts.
    browser.setViewMode(BrowserViewMode::thumbnails);
    window.select(std::nullopt);
    settle();
    EXPECT_FALSE(panel->last.item);
}

// The rule: text is trimmed and wins if anything is left, otherwise the colour's own title is
// stored, otherwise nothing. " Urgent " with red gives "Urgent", three spaces with green give
// "Green", and a blank without a colour gives no value rather than an empty text.
TEST(MetadataLabelEdit, TheStoredLabelText)
{
    struct Case {
        std::optional<ColorLabel> label;
        std::optional<QString> text;
        std::optional<QString> stored;
    };
    const std::vector<Case> cases{
        {ColorLabel::green, QStringLiteral("   "), QStringLiteral("Green")},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, QStringLiteral(" "), std::nullopt},
        {ColorLabel::red, QStringLiteral(" Urgent "), QStringLiteral("Urgent")},
        {ColorLabel::grey, std::nullopt, QStringLiteral("Gray")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labelTextForEdit(c.label, c.text), c.stored) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

// Label edits have no operation of their own: they come through applyToSelectedItems as a function
// that changes one item. The test runs that function on a copy of the first item to see both label
// fields.
TEST_F(MetadataFixture, EachEditReachesItsOperation)
{
    const MetadataPanelCallbacks &edits = region->callbacks();
    // 7 arrives in the log as "rating 7", so the region hands the number on without limiting it to
    // a range.
    edits.onRatingChange(7);
    edits.onLabelChange(ColorLabel::green, QStringLiteral("  "));
    ASSERT_TRUE(lastChange);
    BrowserItem item = items[0];
    lastChange(item);
    EXPECT_EQ(item.colorLabel, ColorLabel::green);
    EXPECT_EQ(item.labelText, QStringLiteral("Green"));
    // Run on the item that was just made green, so this shows that the change clears both fields
    // and does not merely leave empty ones alone.
    edits.onLabelChange(std::nullopt, std::nullopt);
    lastChange(item);
    EXPECT_FALSE(item.colorLabel);
    EXPECT_FALSE(item.labelText);

    edits.onKeywordsChange({QStringLiteral("sea"), QStringLiteral("sky")});
    edits.onCatalogSetsChange({QStringLiteral("Trips|2024")});
    edits.onHierarchicalKeywordsChange({QStringLiteral("Places|Coast")});
    edits.onAIOriginChange(AIOriginAssessment::Kind::generated);
    edits.onAIOriginChange(std::nullopt);
    edits.onNotesChange(items[1].id, QStringLiteral("check"));
    // The whole log is compared at once, so order, number of calls and action names all count.
    // Rating and sets are logged under fixed words because their operations receive no action
    // name.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("rating 7"), QStringLiteral("Set Label"), QStringLiteral("Set Label"),
                                  QStringLiteral("Set Keywords sea,sky"), QStringLiteral("sets Trips|2024"),
                                  QStringLiteral("Set Hierarchy Places|Coast"), QStringLiteral("Set AI Origin set"),
                                  QStringLiteral("Set AI Origin cleared"), QStringLiteral("notes check on b")}));
}

TEST_F(MetadataFixture, SelectionEditsAreRecordedByActionOnlyWithDiagnosticsOn)
{
    testing::RecordingDiagnostics recording;
    window.select(items[0].id, {items[0].id, items[1].id});
    const MetadataPanelCallbacks &edits = region->callbacks();
    edits.onLabelChange(ColorLabel::red, std::nullopt);
    EXPECT_TRUE(recording.details(QStringLiteral("metadata.updateSelected.Set Label")).isEmpty());

    recording.setEnabled(true);
    edits.onLabelChange(ColorLabel::red, std::nullopt);
    edits.onRatingChange(2);
    edits.onNotesChange(items[0].id, QStringLiteral("kept"));
    // Two label edits were made but one entry is expected: the first came before setEnabled(true)
    // and must leave no trace. "2 selected" is the size of the selection made at the top.
    EXPECT_EQ(recording.details(QStringLiteral("metadata.updateSelected.Set Label")), QStringList{"2 selected"});
    EXPECT_EQ(recording.details(QStringLiteral("metadata.updateSelected.Set Rating")), QStringList{"2 selected"});
    // The notes edit names its item and is not timed.
    EXPECT_TRUE(recording.details(QStringLiteral("metadata.updateSelected.Set Notes")).isEmpty());
    // Each evaluation counts as the region's render event.
    region->evaluateNow();
    EXPECT_FALSE(recording.details(QStringLiteral("render.metadata")).isEmpty());
}

// The loads counter moves with the focused item's identifier alone. It is checked after a new
// focus, a wider selection, a forced redraw and a cleared selection.
TEST_F(MetadataFixture, OnlyAChangeOfTheSelectedItemStartsALoad)
{
    EXPECT_EQ(loads, 0);
    window.select(items[0].id);
    settle();
    EXPECT_EQ(loads, 1);
    // More items selected around the same focused one: no new load.
    window.select(items[0].id, {items[0].id, items[1].id});
    settle();
    EXPECT_EQ(loads, 1);
    region->evaluateNow();
    EXPECT_EQ(loads, 1);
    window.select(items[2].id);
    settle();
    EXPECT_EQ(loads, 2);
    window.select(std::nullopt);
    settle();
    // Going from c to no item is a change too, so the operation runs a third time and has to cope
    // with nothing being selected.
    EXPECT_EQ(loads, 3);
}

// The window's record of unreadable pictures, followed: the panel hears of one as the grid reports it.
TEST_F(MetadataFixture, ThePanelHearsOfAPictureThatCannotBeShown)
{
    UnreadableImages unreadable;
    region->setUnreadableImages(&unreadable);
    window.select(items[1].id);
    settle();
    EXPECT_FALSE(panel->last.cannotBeShown);
    unreadable.note(items[0].id);
    settle();
    EXPECT_FALSE(panel->last.cannotBeShown) << "another item";
    // Remembered so that the check below proves a fresh show() after the note, made without any
    // change of the selection.
    const int shown = panel->shown;
    unreadable.note(items[1].id);
    settle();
    EXPECT_GT(panel->shown, shown);
    EXPECT_TRUE(panel->last.cannotBeShown);
    // The record is a local of this test and dies before the fixture's region does. Detaching it
    // here keeps the region from holding a dangling pointer, and the evaluation after it runs with
    // no record set.
    region->setUnreadableImages(nullptr);
    region->evaluateNow();
}

} // namespace
} // namespace pondlark

namespace pondlark {
namespace {

TEST(RegionItemLookup, DisplayedItemsAtOnceOthersByTheirSessionValue)
{
    RegionWindow window;
    auto items = window.setItems({regionItem("a.jpg", 2), regionItem("b.jpg", 0)});
    CatalogBrowserModel &browser = window.browser();
    browser.filters().setQuickFilter(CatalogQuickFilter::rated);
    const BrowserDisplayedItemsSnapshot &shown = browser.displayed().displayedSnapshot();
    ASSERT_EQ(shown.items.size(), 1u);
    // The addresses are compared, not the values: the lookup returns a pointer into the snapshot,
    // so the result is usable no longer than that snapshot's items stay in place.
    EXPECT_EQ(findSessionItem(browser, &shown, items[0].id), &shown.items[0]);
    // Filtered out: found in the session all the same.
    EXPECT_EQ(findSessionItem(browser, &shown, items[1].id), &window.session().items()[1]);
    EXPECT_FALSE(findSessionItem(browser, &shown, Uuid::random()));

    // While a bulk import lets the displayed items lag, the session's own value wins.
    browser.setBulkImporting(true);
    // The local copy is renamed and put into the session while the bulk import is on. The
    // displayed snapshot may still hold "a.jpg", so finding "renamed.jpg" shows that the session
    // was consulted.
    items[0].title = QStringLiteral("renamed.jpg");
    window.session().setItems(items);
    const BrowserItem *found = findSessionItem(browser, &browser.displayed().displayedSnapshot(), items[0].id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QStringLiteral("renamed.jpg"));
    browser.setBulkImporting(false);
}

} // namespace
} // namespace pondlark
