// The family review sheet over a window's controllers: the first selection, the listed rows, the
// decisions and batches it records and refuses, its dismissals, and the texts of its detail.
#include "app/editing/EditFixture.h"
#include "app/items/EditMetadata.h"
#include "app/metadata/MediaFixtures.h"
#include "support/WaitUntil.h"

#include "comparison/FamilyReviewListModel.h"
#include "comparison/views/FamilyReviewBatchSheet.h"
#include "comparison/views/FamilyReviewDetailPane.h"
#include "comparison/views/FamilyReviewProvenanceSection.h"
#include "comparison/views/ImageComparisonView.h"
#include "comparison/views/ImageFamilyReviewView.h"
#include "editing/ProvenanceEdits.h"
#include "metadata/views/MetadataPanelParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Status = ImageFamilyReviewDecision::Status;
using testing::waitUntil;

// Every image has the same title, so the names the tests look for can come from the file names
// alone.
BrowserItem imageAt(const QString &path, CatalogTime created)
{
    BrowserItem item = testing::itemAt(path);
    item.title = QStringLiteral("Title");
    item.filesystemCreatedAt = created;
    return item;
}

// Two parents with their upscale-prefixed children, an image without metadata and a non-image.
class ImageFamilyReviewViewSheet : public ::testing::Test {
protected:
    // The view is declared last and so destroyed first, while the controllers it was given and the
    // counter its callback raises still exist.
    testing::EditFixture window{0};
    int closes = 0;
    std::unique_ptr<ImageFamilyReviewView> view;

    // Tests address the items by index: 0 and 2 are the parents, 1 and 3 their children, 4 is the
    // lone image and 5 the movie. Tests that loop over endings call this again to start each round
    // with new items and ids.
    void SetUp() override
    {
        std::vector<BrowserItem> items;
        for (const QString &stem : {QStringLiteral("dawn"), QStringLiteral("dusk")}) {
            items.push_back(imageAt(QStringLiteral("/p/") + stem + QStringLiteral(".png"), 1));
            // The name after the prefix is the parent's stem and the date is later than the
            // parent's, which makes the parent a ranked candidate.
            items.push_back(imageAt(QStringLiteral("/p/magnific_upscale-abcdefghijkl-") + stem + QStringLiteral(".png"), 2));
        }
        items.push_back(imageAt(QStringLiteral("/p/Lonely Shot.jpg"), 3));
        items.push_back(imageAt(QStringLiteral("/p/clip.mov"), 3));
        window.session().setItems(std::move(items));
    }

    const BrowserItem &item(std::size_t index) { return window.item(index); }
    Uuid parentOf(std::size_t child) { return item(child - 1).id; }

    // The movie's id is included, so the review scope is larger than the number of images that can
    // get a row.
    std::unordered_set<Uuid> allIDs()
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &each : window.items())
            ids.insert(each.id);
        return ids;
    }

    // Opens the review and waits for its first rows.
    void open()
    {
        view = std::make_unique<ImageFamilyReviewView>(window.controllers.document(), window.edit(), allIDs(),
                                                       [this] { ++closes; });
        view->show();
        ASSERT_TRUE(view->isActive());
        // Waiting for the end of scanning alone is not enough, because the tests go on to
        // dereference the selected id.
        ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning() && view->selectedID(); }));
    }

    // Ranks again in an open review. Events are processed once more after the delivery so that the
    // view has caught up before the test goes on.
    void rerank()
    {
        view->refreshSuggestions();
        ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning(); }));
        QCoreApplication::processEvents();
    }

    // Reads what the session holds and not what the view shows. An item without metadata and one
    // without a decision both give an empty result.
    std::optional<ImageFamilyReviewDecision> storedDecision(std::size_t index)
    {
        const BrowserItem &stored = item(index);
        if (!stored.metadata || !stored.metadata->familyReview)
            return std::nullopt;
        return *stored.metadata->familyReview;
    }
};

using FamilyReviewBatchSheetTest = ImageFamilyReviewViewSheet;

TEST_F(ImageFamilyReviewViewSheet, FirstRankingSelectsTheFirstListedRowWithItsFirstCandidate)
{
    open();
    // Just the two children have candidates. The parents and the lone image are unknown and stay
    // unlisted until the switch is on.
    ASSERT_EQ(view->visibleRows().size(), 2u);
    EXPECT_EQ(view->selectedID(), view->visibleRows().front()->id);
    EXPECT_EQ(view->parentID(), view->visibleRows().front()->suggestion.candidates.front().parentID);
    // The editor notes the revision it was filled at; a decision is later checked against it.
    EXPECT_EQ(view->editorRevision(), window.session().changeRevision());
    EXPECT_FALSE(view->error());
}

TEST_F(ImageFamilyReviewViewSheet, VisibleRowsFollowTheUnknownSwitchAndTheFilterAsTyped)
{
    open();
    struct Case {
        bool showUnknown;
        QString filter;
        std::size_t rows;
    };
    // With unknown rows shown there are five images, and the movie is not among them. Case is
    // ignored, so DAWN finds the child and, with unknown rows, its parent too. Spaces count as
    // typed: a single space finds Lonely Shot.jpg alone, and " dawn" finds nothing.
    const Case cases[] = {
        {false, QString(), 2},          {true, QString(), 5},
        {false, QStringLiteral("DAWN"), 1}, {true, QStringLiteral("dawn"), 2},
        {true, QStringLiteral(" "), 1},  {false, QStringLiteral(" "), 0},
        {true, QStringLiteral(" dawn"), 0},
    };
    // One view goes through all the cases, so each sets both the switch and the filter and
    // inherits nothing from the one before.
    for (const Case &each : cases) {
        view->setShowUnknown(each.showUnknown);
        view->setFilter(each.filter);
        EXPECT_EQ(view->visibleRows().size(), each.rows) << each.showUnknown << " '" << each.filter.toStdString() << "'";
    }
}

TEST_F(ImageFamilyReviewViewSheet, AFilterHidingTheSelectionKeepsItAndTheDetail)
{
    open();
    const std::optional<Uuid> selected = view->selectedID();
    view->setFilter(QStringLiteral("nothing like it"));
    EXPECT_TRUE(view->visibleRows().empty());
    EXPECT_EQ(view->selectedID(), selected);
    // The selected row is found among all rows and not just the visible ones, so the detail still
    // has something to show.
    EXPECT_NE(view->selectedRow(), nullptr);
}

// Clearing the filter lists every row again in its order, with its text and at its place; a
// decision recorded while its row was filtered out shows once the row is back.
TEST_F(ImageFamilyReviewViewSheet, ClearingTheFilterListsTheRowsAsBeforeIt)
{
    open();
    view->setShowUnknown(true);
    const auto *list = view->findChild<QListView *>();
    // The texts and ids are read through the list's own model, so the test sees what the list
    // would draw.
    const auto &listed = *static_cast<const FamilyReviewListModel *>(list->model());
    struct Listed {
        std::vector<Uuid> ids;
        QStringList texts;
        std::vector<QRect> places;
    };
    // Takes a snapshot of ids, texts and rectangles by value, so that it stays comparable after
    // the filter has changed the list.
    const auto shown = [&] {
        Listed rows;
        for (int row = 0; row < listed.rowCount(); ++row) {
            const QModelIndex at = listed.index(row);
            rows.ids.push_back(listed.idAt(row));
            rows.texts.push_back(at.data().toString());
            rows.places.push_back(list->visualRect(at));
        }
        return rows;
    };
    const Listed before = shown();
    ASSERT_EQ(before.ids.size(), 5u);
    view->setFilter(QStringLiteral("dusk"));
    // Two rows contain dusk, the parent and its child, since unknown rows are shown.
    ASSERT_EQ(shown().ids.size(), 2u);
    view->setFilter(QString());
    const Listed cleared = shown();
    EXPECT_EQ(cleared.ids, before.ids);
    EXPECT_EQ(cleared.texts, before.texts);
    // Equal rectangles mean that rows which were filtered out got their old heights and positions
    // back.
    EXPECT_EQ(cleared.places, before.places);

    // The selection made by open() is still in place; neither the switch nor the filter has moved
    // it.
    const Uuid child = *view->selectedID();
    view->setFilter(QStringLiteral("Lonely"));
    // The child must really be off the list, or the decision below would be recorded on a visible
    // row and show nothing new.
    ASSERT_FALSE(listed.rowOf(child));
    // The decision goes to the selected child even though its row is hidden.
    view->recordDecision(Status::deferred);
    ASSERT_FALSE(view->error()) << view->error()->toStdString();
    view->setFilter(QString());
    const Listed decided = shown();
    ASSERT_EQ(decided.ids, before.ids);
    // The decided row ends with a line naming the decision, and every other row keeps its text.
    for (std::size_t row = 0; row < before.ids.size(); ++row) {
        if (before.ids[row] != child)
            EXPECT_EQ(decided.texts[int(row)], before.texts[int(row)]) << row;
        else
            EXPECT_TRUE(decided.texts[int(row)].endsWith(u'\n' + FamilyReviewListModel::decisionTitle(Status::deferred)));
    }
}

TEST_F(ImageFamilyReviewViewSheet, DecisionButtonsRecordTheEditorsFields)
{
    open();
    const Uuid child = *view->selectedID();
    // Only the children have candidates, so the selected one is either item 1 or item 3.
    const std::size_t childIndex = item(1).id == child ? 1 : 3;
    // A copy, because the rounds below record decisions and the ranked parent and score have to
    // stay at hand for comparison.
    const ImageFamilyCandidate ranked = view->selectedRow()->suggestion.candidates.front();
    // The lone image is no candidate of the child. It stands for a parent found by search, for
    // which there is no score or evidence.
    const Uuid searched = item(4).id;
    struct Case {
        Status status;
        std::optional<Uuid> parent;
        bool evidence;
    };
    // Evidence is stored when the chosen parent is a ranked candidate, whether it is accepted,
    // rejected or deferred. Unrelated drops the parent and with it the evidence, and a searched or
    // absent parent has none to store.
    const Case cases[] = {
        {Status::accepted, ranked.parentID, true},   {Status::rejected, ranked.parentID, true},
        {Status::deferred, ranked.parentID, true},   {Status::unrelated, ranked.parentID, false},
        {Status::accepted, searched, false},         {Status::deferred, std::nullopt, false},
    };
    for (const Case &each : cases) {
        // The rounds share one child, so the selection and all fields are set anew and nothing of
        // the previous decision carries over.
        view->setSelectedID(child);
        view->setParentID(each.parent);
        view->setOperation(QStringLiteral(" upscale "));
        view->setNote(QString());
        view->recordDecision(each.status);
        ASSERT_FALSE(view->error()) << view->error()->toStdString();
        const std::optional<ImageFamilyReviewDecision> stored = storedDecision(childIndex);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, each.status);
        EXPECT_EQ(stored->parentID, each.status == Status::unrelated ? std::nullopt : each.parent);
        // The spaces around the operation are stored as typed, while the empty note is stored as
        // no note at all.
        EXPECT_EQ(stored->operation, std::optional<std::string>(" upscale "));
        EXPECT_FALSE(stored->note);
        EXPECT_EQ(stored->suggestionEvidence.has_value(), each.evidence);
        EXPECT_EQ(stored->suggestionScore, each.evidence ? std::optional<std::int64_t>(ranked.score) : std::nullopt);
        // The editor follows the revision its own decision caused. If it did not, the next round
        // would be refused as out of date.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->editorRevision(), window.session().changeRevision());
        // The list says what was decided, not the suggestion any more.
        const auto &listed = *static_cast<const FamilyReviewListModel *>(view->findChild<QListView *>()->model());
        const QString shown = listed.data(listed.index(*listed.rowOf(child), 0), Qt::DisplayRole).toString();
        EXPECT_TRUE(shown.endsWith(u'\n' + FamilyReviewListModel::decisionTitle(each.status))) << shown.toStdString();
    }
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Review Image Families"));
}

// The list row and the detail show a decision as the session changes, and show what they showed
// before once the window's Undo takes it back.
TEST_F(ImageFamilyReviewViewSheet, AnUndoneDecisionLeavesTheListAndTheDetailAsBefore)
{
    open();
    const Uuid child = *view->selectedID();
    const auto &listed = *static_cast<const FamilyReviewListModel *>(view->findChild<QListView *>()->model());
    // The row is looked up on every call, so the text is the child's wherever its row stands at
    // that time.
    const auto shown = [&] { return listed.data(listed.index(*listed.rowOf(child), 0), Qt::DisplayRole).toString(); };
    const auto *detail = view->findChild<FamilyReviewDetailPane *>();
    const QString rowBefore = shown();
    const QStringList factsBefore = detail->factTexts();
    view->recordDecision(Status::deferred);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown().endsWith(u'\n' + FamilyReviewListModel::decisionTitle(Status::deferred))) << shown().toStdString();
    EXPECT_TRUE(detail->factTexts().contains(QStringLiteral("Your decision: Deferred \u00b7 ") +
                                             view->names().value(*view->parentID())));
    // The argument false asks for undo and not redo.
    view->performUndoCommand(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), rowBefore);
    // The facts are compared as a whole, so a line left over from the undone decision would be
    // noticed.
    EXPECT_EQ(detail->factTexts(), factsBefore);
}

// The candidate rows stay while the selection does; their mark follows the chosen parent.
TEST_F(ImageFamilyReviewViewSheet, TheCandidateMarkFollowsTheChosenParent)
{
    open();
    const auto *detail = view->findChild<FamilyReviewDetailPane *>();
    // Collects the texts of the visible, checked buttons. Check boxes can be checked as well and
    // are passed over, since they do not mark a parent. An empty result means that no candidate is
    // marked.
    const auto marked = [&] {
        // Rows made while the sheet shows appear in the next turn of the event loop.
        QCoreApplication::processEvents();
        QStringList names;
        for (const QAbstractButton *button : detail->findChildren<QAbstractButton *>()) {
            if (button->isCheckable() && !qobject_cast<const QCheckBox *>(button) && button->isVisibleTo(detail) &&
                button->isChecked())
                names.append(button->text());
        }
        return names;
    };
    const Uuid ranked = view->selectedRow()->suggestion.candidates.front().parentID;
    EXPECT_EQ(marked(), QStringList{view->names().value(ranked)});
    // The lone image can be chosen as parent but is not among the candidate rows, so no row
    // carries the mark.
    view->setParentID(item(4).id);
    EXPECT_EQ(marked(), QStringList{});
    view->setParentID(ranked);
    EXPECT_EQ(marked(), QStringList{view->names().value(ranked)});
}

// Rows the detail keeps from one redraw to the next still take a new palette's colours at the next.
TEST_F(ImageFamilyReviewViewSheet, KeptRowsTakeTheColoursOfANewPalette)
{
    open();
    const auto *detail = view->findChild<FamilyReviewDetailPane *>();
    // Finds the label by the text it should show and returns its colour. Without such a label the
    // result is an invalid colour, which makes the comparison below fail.
    const auto dimensions = [&] {
        // Rows made while the sheet shows appear in the next turn of the event loop.
        QCoreApplication::processEvents();
        for (const QLabel *label : detail->findChildren<QLabel *>()) {
            if (label->text() == FamilyReviewDetailTexts::dimensions(*view->selectedItem()) && !label->isHidden())
                return label->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    // The palette belongs to the whole application, so it is kept here and put back at the end.
    // The check in between is an expectation and not an assertion, so a failure still reaches the
    // line that restores it.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    // The parent stays the same; setting it again is what brings about the next redraw.
    view->setParentID(view->parentID());
    // The expected colour is asked for while the dark palette is in force, so it is the new colour
    // and not the one the row was made with.
    EXPECT_EQ(dimensions(), MetadataPanelParts::color(MetadataPanelParts::ColorRole::secondary));
    QApplication::setPalette(before);
}

TEST_F(ImageFamilyReviewViewSheet, OneAcceptedDecisionReportsItsStatus)
{
    open();
    view->recordDecision(Status::accepted);
    // A single decision is reported in the singular.
    EXPECT_EQ(window.statusText(), QStringLiteral("Recorded 1 family review decision. Save Catalog to keep them."));
}

TEST_F(ImageFamilyReviewViewSheet, StaleDecisionsAreRefusedAndRecordNothing)
{
    open();
    const Uuid child = *view->selectedID();
    // Of the two children, one is selected and the other supplies the foreign decision further
    // down.
    const std::size_t other = item(1).id == child ? 3 : 1;
    const std::size_t selectedIndex = other == 1 ? 3 : 1;

    // Ranking running.
    view->refreshSuggestions();
    // Recorded straight after the refresh, with no turn of the event loop between, so the ranking
    // is still running.
    view->recordDecision(Status::accepted);
    EXPECT_EQ(view->error(), QStringLiteral("Ranking inputs changed. Refresh Suggestions before applying a review."));
    ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning(); }));
    QCoreApplication::processEvents();

    // The family inputs changed since the ranking.
    window.changeWithoutUndo(4, [](BrowserItem &changed) { changed.fileURL = QUrl::fromLocalFile(QStringLiteral("/p/renamed.png")); });
    QCoreApplication::processEvents();
    view->recordDecision(Status::accepted);
    EXPECT_EQ(view->error(), QStringLiteral("Ranking inputs changed. Refresh Suggestions before applying a review."));
    // Brings the ranking up to date, so that the refusal below can come from the revision alone.
    rerank();

    // Undo of another child's decision moves the revision but leaves this child as it was.
    view->setSelectedID(item(other).id);
    view->recordDecision(Status::accepted);
    ASSERT_FALSE(view->error());
    // Selecting the child fills the editor at the revision after the other child's decision. The
    // undo on the next line then moves the session past it.
    view->setSelectedID(child);
    view->performUndoCommand(false);
    QCoreApplication::processEvents();
    view->recordDecision(Status::accepted);
    EXPECT_EQ(view->error(), QStringLiteral("The catalog changed after this review was prepared. Review the current "
                                            "suggestions before applying."));
    EXPECT_FALSE(storedDecision(selectedIndex));
    // Selecting another child and coming back fills the editor at the current revision, after
    // which the same decision is accepted.
    view->setSelectedID(item(other).id);
    view->setSelectedID(child);
    view->recordDecision(Status::accepted);
    EXPECT_FALSE(view->error());
    EXPECT_TRUE(storedDecision(selectedIndex));
}

TEST_F(FamilyReviewBatchSheetTest, PreparationChecksInTheirOrder)
{
    open();
    // Reviewed children stay out of a batch; with both reviewed nothing is left.
    view->recordDecision(Status::deferred);
    view->prepareBatch();
    ASSERT_TRUE(view->batch());
    EXPECT_EQ(view->batch()->decisions.size(), 1u);
    // The batch keeps the revision it was prepared at, to be compared when it is accepted.
    EXPECT_EQ(view->batch()->revision, window.session().changeRevision());
    EXPECT_EQ(view->batch()->decisions.front().status, Status::accepted);
    EXPECT_TRUE(view->batch()->decisions.front().suggestionEvidence);

    // An accepted batch is cleared, and its child now counts as reviewed too.
    view->acceptBatch();
    EXPECT_FALSE(view->batch());
    EXPECT_FALSE(view->error());
    view->prepareBatch();
    EXPECT_EQ(view->error(), QStringLiteral("No unreviewed, unambiguous suggestions in the current list."));

    // Now two reasons to refuse hold at once: nothing is left to review and the inputs have
    // changed. The message below names the inputs, which shows that they are checked first.
    window.changeWithoutUndo(4, [](BrowserItem &changed) { changed.fileURL = QUrl::fromLocalFile(QStringLiteral("/p/renamed.png")); });
    view->prepareBatch();
    EXPECT_EQ(view->error(), QStringLiteral("Ranking inputs changed. Refresh Suggestions before preparing a batch."));
}

TEST_F(FamilyReviewBatchSheetTest, OfTwoIsOneUndoStepAndAStaleOneClosesRecordingNothing)
{
    open();
    view->prepareBatch();
    ASSERT_TRUE(view->batch());
    ASSERT_EQ(view->batch()->decisions.size(), 2u);
    view->acceptBatch();
    EXPECT_TRUE(storedDecision(1));
    EXPECT_TRUE(storedDecision(3));
    // One undo takes back both decisions, so the batch was a single step.
    view->performUndoCommand(false);
    EXPECT_FALSE(storedDecision(1));
    EXPECT_FALSE(storedDecision(3));

    // After the undo both children are unreviewed again, so a batch can be prepared once more.
    view->prepareBatch();
    ASSERT_TRUE(view->batch());
    // A rating leaves the ranking inputs alone but moves the revision.
    window.changeWithoutUndo(0, [](BrowserItem &changed) { changed.rating = 3; });
    // The revision is raised by hand, so the batch is refused because of the revision and not
    // because of the ranking.
    window.session().setChangeRevision(window.session().changeRevision() + 1);
    view->acceptBatch();
    EXPECT_FALSE(view->batch());
    EXPECT_EQ(view->error(), QStringLiteral("The catalog changed after this review was prepared. Review the current "
                                            "suggestions before applying."));
    // The refused batch is closed as well, and nothing of it reaches the children.
    EXPECT_FALSE(storedDecision(1));
}

TEST_F(ImageFamilyReviewViewSheet, EveryDismissalClosesOnceAndStopsWork)
{
    // The four ways out: accepting the dialog, the Escape key, closing the window, and another
    // catalog taking the session's place. The last one needs a turn of the event loop to reach the
    // view.
    const std::function<void(ImageFamilyReviewView &)> dismissals[] = {
        [](ImageFamilyReviewView &review) { review.accept(); },
        [](ImageFamilyReviewView &review) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&review, &escape);
        },
        [](ImageFamilyReviewView &review) { review.close(); },
        [this](ImageFamilyReviewView &) {
            window.controllers.document().sessionHolder().setSession(std::make_shared<CatalogDocumentSession>());
            QCoreApplication::processEvents();
        },
    };
    int expected = 0;
    for (const auto &dismiss : dismissals) {
        // The last way replaces the session and each round destroys its view, so every round
        // starts from fresh items. The close count goes on, which is why the expected number grows
        // by one each time.
        SetUp();
        open();
        // Starts a ranking so that the dismissal has work to stop.
        view->refreshSuggestions();
        dismiss(*view);
        EXPECT_EQ(closes, ++expected);
        EXPECT_FALSE(view->isActive());
        EXPECT_FALSE(view->model().isScanning());
        EXPECT_FALSE(view->isVisible());
        // A closed review no longer starts work, even when asked directly.
        view->refreshSuggestions();
        EXPECT_FALSE(view->model().isScanning());
        // Destroying a view that is already closed must not report a second close.
        view.reset();
        EXPECT_EQ(closes, expected);
    }
}

TEST_F(ImageFamilyReviewViewSheet, ParentSearchShowsAtMostTwentyImagesAndNeverTheChild)
{
    // The items are added before the review opens, so they belong to its scope and to its first
    // ranking.
    std::vector<BrowserItem> items = window.items();
    for (int index = 0; index < 25; ++index)
        items.push_back(imageAt(QStringLiteral("/q/match %1.png").arg(index), 5));
    // The movie's name matches the search as well, but a parent has to be an image, so the full
    // count stays at 25.
    items.push_back(imageAt(QStringLiteral("/q/match movie.mov"), 5));
    window.session().setItems(std::move(items));
    open();
    view->setParentSearch(QStringLiteral("MATCH"));
    // The argument is the limit: 20 cuts the 25 matches short, while 100 returns them all.
    EXPECT_EQ(view->parentSearchMatches(20).size(), 20u);
    EXPECT_EQ(view->parentSearchMatches(100).size(), 25u);
    // This text matches both children, the selected one included, so leaving the child out is put
    // to the test.
    view->setParentSearch(QStringLiteral("magnific"));
    for (const Uuid &match : view->parentSearchMatches(100))
        EXPECT_NE(match, *view->selectedID());
}

TEST_F(ImageFamilyReviewViewSheet, ButtonsThatCannotActAreDisabled)
{
    std::vector<BrowserItem> items = window.items();
    // Without a file there is nothing to import from. The title takes over the file name,
    // extension included, so that the item still counts as an image and can be listed.
    items[4].fileURL = std::nullopt;
    items[4].title = QStringLiteral("Lonely Shot.jpg");
    window.session().setItems(std::move(items));
    open();
    FamilyReviewDetailPane &detail = *view->findChild<FamilyReviewDetailPane *>();
    // An empty presenter leaves no way to show a comparison, so the button is off although a pair
    // is chosen.
    view->setComparisonPresenter({});
    EXPECT_FALSE(detail.compareButton()->isEnabled());
    view->setComparisonPresenter([](QWidget *, const ImageComparisonState &, std::function<void()>) {});
    EXPECT_TRUE(detail.compareButton()->isEnabled());
    // A stored decision naming the child itself has no pair to compare.
    view->setParentID(view->selectedID());
    EXPECT_FALSE(detail.compareButton()->isEnabled());
    // Accepting and rejecting are about a certain parent and need one. Deferring and calling the
    // image unrelated do not.
    view->setParentID(std::nullopt);
    EXPECT_FALSE(detail.decisionButton(Status::accepted)->isEnabled());
    EXPECT_FALSE(detail.decisionButton(Status::rejected)->isEnabled());
    EXPECT_TRUE(detail.decisionButton(Status::deferred)->isEnabled());
    EXPECT_TRUE(detail.decisionButton(Status::unrelated)->isEnabled());
    EXPECT_TRUE(detail.provenance()->importChildButton()->isEnabled());
    // The lone image has no candidates, so its row is listed only with unknown rows shown.
    view->setShowUnknown(true);
    view->setSelectedID(item(4).id);
    EXPECT_FALSE(detail.provenance()->importChildButton()->isEnabled());
    // The count is the whole scope of six, including the movie and the item without a file.
    EXPECT_EQ(detail.provenance()->importScopeButton()->text(), QStringLiteral("Import Review Scope (6)"));
}

// Compare Pair shows the parent as reference and the child as candidate in a sheet over the review;
// each way the comparison ends clears it, and closing the review takes the sheet along.
TEST_F(ImageFamilyReviewViewSheet, ComparePairShowsThePairInASheetThatClearsTheComparisonWhenItEnds)
{
    const std::function<void(QDialog &)> endings[] = {
        [](QDialog &sheet) { sheet.close(); },
        [](QDialog &sheet) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&sheet, &escape);
        },
        [this](QDialog &) { view->close(); },
    };
    for (const auto &end : endings) {
        // Each round needs a new review, since the ending before it closed or used up the last
        // one.
        SetUp();
        open();
        FamilyReviewDetailPane &detail = *view->findChild<FamilyReviewDetailPane *>();
        // The pair is read before the click, to be compared with what the sheet was given.
        const Uuid child = *view->selectedID();
        const Uuid parent = *view->parentID();
        ASSERT_TRUE(detail.compareButton()->isEnabled());
        detail.compareButton()->click();
        auto *sheet = view->findChild<QDialog *>(QStringLiteral("familyReviewComparisonSheet"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Compare Images"));
        auto *comparison = sheet->findChild<ImageComparisonView *>();
        ASSERT_NE(comparison, nullptr);
        // Its keys work before any click.
        EXPECT_EQ(sheet->focusWidget(), comparison);
        EXPECT_EQ(comparison->state().referenceID, parent);
        EXPECT_EQ(comparison->state().candidateID, child);
        ASSERT_TRUE(view->comparison());
        // The sheet may be deleted some turns of the event loop after it ends. The guarded pointer
        // becomes null then, which the wait below looks for without touching a deleted dialog.
        QPointer<QDialog> watched(sheet);
        end(*sheet);
        ASSERT_TRUE(waitUntil([&] { return !watched; }));
        EXPECT_FALSE(view->comparison());
        // The review goes before SetUp() replaces the items under it in the next round.
        view.reset();
    }
}

TEST_F(ImageFamilyReviewViewSheet, AnEmptyScopeImportsNothingAndSaysSo)
{
    // The view is made here and not by open(), which waits for a selection that an empty scope
    // cannot give.
    view = std::make_unique<ImageFamilyReviewView>(window.controllers.document(), window.edit(),
                                                   std::unordered_set<Uuid>{}, [] {});
    view->show();
    ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning(); }));
    view->importScope();
    // No import is started at all, so there is nothing to wait for before reading the message.
    EXPECT_FALSE(view->importer().isRunning());
    EXPECT_EQ(view->importer().progress(), QStringLiteral("No readable original paths in this selection."));
}

TEST_F(ImageFamilyReviewViewSheet, AnImportKeepsTheChildsDecisionAndRefreshesTheSuggestions)
{
    QTemporaryDir folder;
    // The name keeps the prefix and the parent's stem, so item 1 is still ranked as the child of
    // dawn.png when it points at the real file.
    const QString path = folder.filePath(QStringLiteral("magnific_upscale-abcdefghijkl-dawn.png"));
    ASSERT_TRUE(fixtures::writeFile(
        path, fixtures::minimalPNG(fixtures::textChunk("parameters", "a lake at dawn\nSteps: 20, Seed: 7"))));
    // Changed before the review opens, so the first ranking already knows the new path and the
    // decision below is not refused.
    window.changeWithoutUndo(1, [&](BrowserItem &child) { child.fileURL = QUrl::fromLocalFile(path); });
    open();
    view->setSelectedID(item(1).id);
    view->recordDecision(Status::accepted);
    ASSERT_FALSE(view->error());
    // A copy of the stored decision, to be compared after the import and again after its undo.
    const ImageFamilyReviewDecision decided = *storedDecision(1);

    view->importChild();
    ASSERT_TRUE(waitUntil([&] { return !view->importer().isRunning(); }));
    // The end of the import ranks again with the imported metadata.
    ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return view->model().isScanning(); }));
    ASSERT_TRUE(waitUntil([&] { return !view->model().isScanning(); }));
    EXPECT_TRUE(item(1).metadata->provenanceImport);
    EXPECT_EQ(storedDecision(1), decided);
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Import Provenance"));
    // The import is a step of its own on top of the decision, so undoing it removes the imported
    // record and leaves the decision.
    window.undo.undo();
    EXPECT_FALSE(item(1).metadata->provenanceImport);
    EXPECT_EQ(storedDecision(1), decided);
}

TEST(FamilyReviewDetailTexts, FactsOfTheChildAndItsCandidates)
{
    // A width without a height is treated like no size at all; both are needed for the text.
    BrowserItem widthOnly = testing::itemAt(QStringLiteral("/p/a.png"));
    editMetadata(widthOnly, [](BrowserItemMetadata &metadata) { metadata.pixelWidth = 1024; });
    BrowserItem sized = widthOnly;
    editMetadata(sized, [](BrowserItemMetadata &metadata) { metadata.pixelHeight = 768; });
    EXPECT_EQ(FamilyReviewDetailTexts::dimensions(testing::itemAt(QStringLiteral("/p/b.png"))),
              QStringLiteral("Dimensions not recorded"));
    EXPECT_EQ(FamilyReviewDetailTexts::dimensions(widthOnly), QStringLiteral("Dimensions not recorded"));
    EXPECT_EQ(FamilyReviewDetailTexts::dimensions(sized), QStringLiteral("1024 \u00d7 768 pixels"));

    const Uuid known = Uuid::random();
    const QHash<Uuid, QString> names{{known, QStringLiteral("parent.png")}};
    ImageFamilyReviewDecision decision;
    decision.status = Status::unrelated;
    // An unrelated decision has no parent, so the text ends with the status.
    EXPECT_EQ(FamilyReviewDetailTexts::decision(decision, names), QStringLiteral("Your decision: Unrelated"));
    decision.status = Status::accepted;
    decision.parentID = known;
    EXPECT_EQ(FamilyReviewDetailTexts::decision(decision, names), QStringLiteral("Your decision: Accepted \u00b7 parent.png"));
    // A decision can outlive its parent. An id missing from the names is reported in words and not
    // left blank.
    decision.parentID = Uuid::random();
    EXPECT_EQ(FamilyReviewDetailTexts::decision(decision, names),
              QStringLiteral("Your decision: Accepted \u00b7 Parent no longer in catalog"));

    ImageFamilyCandidate candidate;
    candidate.parentID = known;
    candidate.score = 42;
    // Two pieces of evidence of the same kind are both shown, each on its own line, with the
    // weight before the first.
    candidate.evidence = {{ImageFamilyEvidence::Kind::recordedParentIdentifier, "first"},
                          {ImageFamilyEvidence::Kind::recordedParentIdentifier, "second"}};
    EXPECT_EQ(FamilyReviewDetailTexts::candidateCaption(candidate), QStringLiteral("Rank weight 42 \u00b7 first\nsecond"));
    EXPECT_EQ(FamilyReviewDetailTexts::emptyHeadline(true), QStringLiteral("Ranking the catalog\u2026"));
    EXPECT_EQ(FamilyReviewDetailTexts::emptyHeadline(false), QStringLiteral("Select an image to review."));
}

TEST(FamilyReviewProvenanceLines, WhatTheSectionShowsOfTheMetadata)
{
    using Style = FamilyReviewProvenanceLine::Style;
    using Line = FamilyReviewProvenanceLine;
    // The headline opens the lines whether or not anything has been imported.
    const Line header{QStringLiteral("Provenance evidence"), Style::headline};
    EXPECT_EQ(familyReviewProvenanceLines(testing::itemAt(QStringLiteral("/p/a.png"))),
              (std::vector<Line>{header,
                                 {QStringLiteral("Generator: Not recorded or conflicting"), Style::body},
                                 {QStringLiteral("Import the original's embedded evidence to inspect its sources and "
                                                 "conflicts."),
                                  Style::secondary}}));

    // The one observation names generator A but rests on a file name. It is listed as a hint, and
    // the generator line above it still says that none is recorded.
    BrowserItem imported = testing::itemAt(QStringLiteral("/p/a.png"));
    editMetadata(imported, [](BrowserItemMetadata &metadata) {
        AIProvenanceImport import;
        import.version = 1;
        import.observations = {{AIProvenanceImport::Field::generator, "A", "name", AIProvenanceImport::Basis::filenameHint,
                                AIProvenanceImport::Scope::unresolved}};
        import.diagnostics = {"read 1 field"};
        import.verificationState = "valid";
        metadata.provenanceImport = import;
    });
    // The order is fixed: the headline, the generator, the observations, the credential line and
    // then the diagnostics. A valid credential is still shown with unknown signer trust.
    EXPECT_EQ(familyReviewProvenanceLines(imported),
              (std::vector<Line>{
                  header,
                  {QStringLiteral("Generator: Not recorded or conflicting"), Style::body},
                  {QStringLiteral("Filename hint only \u00b7 Image scope unresolved \u00b7 name \u00b7 generator: A"),
                   Style::selectableCaption},
                  {QStringLiteral("Credential validation: valid. Signer trust: Unknown. Claims are not factual proof."),
                   Style::secondary},
                  {QStringLiteral("read 1 field"), Style::secondary}}));
    // An empty scope is counted in the title like any other.
    EXPECT_EQ(familyReviewScopeImportTitle(0), QStringLiteral("Import Review Scope (0)"));
}

} // namespace
} // namespace pondlark
