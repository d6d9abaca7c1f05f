// Extract Metadata on tagged originals: the counts of missing and unreadable files, an item
// removed while the files are read, what the user typed kept through the gap filling, and the
// summary.
#include "EditFixture.h"

#include "app/metadata/Exiv2Tagging.h"
#include "editing/MetadataExtraction.h"
#include "metadata/StoredMetadataMerge.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <unordered_map>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// The tests work on real files in a temporary folder and on the fixture's five items. Each test
// gets a new instance, so the file names, which depend only on the index, do not meet those of
// another test.
class MetadataExtractionTest : public ::testing::Test {
protected:
    // A JPEG original for the item, tagged as a camera and an editor would.
    void tagged(std::size_t index, const fixtures::Tags &tags)
    {
        const QString path = directory.filePath(QStringLiteral("IMG_%1.jpg").arg(index));
        // The tags are written into an existing file, so a small picture has to be saved first. If
        // the save fails, the assertion leaves this helper before the item is pointed at anything.
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(path, "JPEG"));
        fixtures::tagWithExiv2(path, tags);
        pointAt(index, path);
    }
    // The file need not exist. The status is set to available all the same, so a path to nothing
    // is found out by the extraction and not by the recorded status.
    void pointAt(std::size_t index, const QString &path)
    {
        window.changeWithoutUndo(index, [&](BrowserItem &item) {
            item.fileURL = QUrl::fromLocalFile(path);
            item.originalStatus = BrowserItemOriginalStatus::available;
        });
    }
    void runAndWait()
    {
        // The call returns while the work is still going on. The wait below keeps the event loop
        // turning, which lets the results arrive, and gives up after the shared timeout.
        window.edit().extractMetadata();
        QTRY_VERIFY_WITH_TIMEOUT(!window.controllers.status().isWorking(), testing::eventTimeoutMilliseconds);
    }

    EditFixture window{5};
    QTemporaryDir directory;
};

// Each of the five items stands for one case: 0 and 1 are read, 2 has no path and 3 points at a
// file that is not there, 4 holds no picture. That gives 2 extracted, 2 missing and 1 unreadable,
// which add up to the 5 in the summary.
TEST_F(MetadataExtractionTest, EveryItemIsReadWithMissingAndUnreadableCounted)
{
    // The keyword tag is given twice, once for each keyword. Both must arrive, in this order, and
    // not just the last one.
    tagged(0, {{"Iptc.Application2.ObjectName", "Harbour"},
               {"Iptc.Application2.Keywords", "sea"},
               {"Iptc.Application2.Keywords", "boats"}});
    tagged(1, {{"Iptc.Application2.Keywords", "found"}});
    // The file for this item carries the keyword "found", so the item's own list has something to
    // win against.
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.keywords = {QStringLiteral("mine")}; });
    window.changeWithoutUndo(2, [](BrowserItem &item) { item.fileURL = std::nullopt; });
    pointAt(3, directory.filePath(QStringLiteral("gone.jpg")));
    const QString garbage = directory.filePath(QStringLiteral("garbage.jpg"));
    {
        // The inner scope closes the file, which writes out its bytes before the extraction reads
        // them.
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture in here");
    }
    pointAt(4, garbage);
    // With nothing selected the run takes in all the items, as the "from 5 items" in the summary
    // shows.
    window.select({});

    window.edit().extractMetadata();
    // Checked before the event loop gets a turn: the working state, its name and the first text
    // must be set by the call itself and not only when the first result arrives.
    EXPECT_TRUE(window.controllers.status().isWorking());
    EXPECT_EQ(window.controllers.status().workActivityName(), QStringLiteral("metadata extraction"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Extracting metadata..."));
    QTRY_VERIFY_WITH_TIMEOUT(!window.controllers.status().isWorking(), testing::eventTimeoutMilliseconds);

    EXPECT_EQ(window.statusText(),
              QStringLiteral("Extracted metadata from 2 originals, 2 originals missing, 1 unreadable, from 5 items"));
    ASSERT_TRUE(window.item(0).metadata);
    EXPECT_EQ(window.item(0).metadata->title, QStringLiteral("Harbour"));
    EXPECT_EQ(window.item(0).keywords, (QStringList{QStringLiteral("sea"), QStringLiteral("boats")}))
        << "an item without keywords takes the file's";
    EXPECT_EQ(window.item(1).keywords, QStringList{QStringLiteral("mine")}) << "an item's own keywords stay";
    // An item without a path and one whose file is gone are both counted as missing, but each
    // keeps its own reason.
    EXPECT_EQ(window.item(2).metadataLoadError, QStringLiteral("No original path available."));
    EXPECT_EQ(window.item(3).metadataLoadError, QStringLiteral("Original file is offline."));
    // Only the presence of an error is checked, since its wording is not fixed by this test.
    EXPECT_TRUE(window.item(4).metadataLoadError);
    EXPECT_FALSE(window.item(0).metadataLoadError);
    EXPECT_EQ(window.controllers.status().workActivityName(), std::nullopt);
}

TEST_F(MetadataExtractionTest, ATypedTitleSurvivesAndARemovedItemIsDropped)
{
    tagged(0, {{"Iptc.Application2.Headline", "From the file"}});
    tagged(1, {{"Iptc.Application2.Headline", "Other"}});
    // The file carries a headline and no title. The typed title is therefore a gap to be filled
    // from the stored record, while the old headline has to give way.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        BrowserItemMetadata typed;
        typed.title = QStringLiteral("Typed by hand");
        typed.headline = QStringLiteral("Old headline");
        item.metadata = typed;
        // Left from an earlier run, so that the test can see a successful read clear it.
        item.metadataLoadError = QStringLiteral("an older failure");
    });
    // The selection limits the run to these two, which is why the summary speaks of 2 items
    // although the window holds five.
    window.select({0, 1});
    // Kept before the removal, because afterwards index 1 names a different item.
    const Uuid removed = window.item(1).id;
    window.edit().extractMetadata();
    // Gone before the results arrive.
    window.session().changeItems([](std::vector<BrowserItem> &items) { items.erase(items.begin() + 1); });
    QTRY_VERIFY_WITH_TIMEOUT(!window.controllers.status().isWorking(), testing::eventTimeoutMilliseconds);

    // The total still counts both items the run started with, but only the one that could be
    // updated counts as extracted. The word "originals" stays plural even for one.
    EXPECT_EQ(window.statusText(), QStringLiteral("Extracted metadata from 1 originals, from 2 items"));
    ASSERT_TRUE(window.item(0).metadata);
    EXPECT_EQ(window.item(0).metadata->title, QStringLiteral("Typed by hand"));
    EXPECT_EQ(window.item(0).metadata->headline, QStringLiteral("From the file")) << "the file's value wins";
    EXPECT_FALSE(window.item(0).metadataLoadError);
    // The late result must not bring the removed item back at any position.
    for (const BrowserItem &item : window.items())
        EXPECT_NE(item.id, removed);
}

// A plain picture says nothing of its origin or its keywords: what the catalog held stays, the
// user's own classification first of all.
TEST_F(MetadataExtractionTest, TheUsersClassificationAndKeywordsOutliveAReRead)
{
    const QString path = directory.filePath(QStringLiteral("plain.jpg"));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    // Saved without any tags, so whatever the item's record holds after the run about origin or
    // keywords can only come from what was stored.
    ASSERT_TRUE(picture.save(path, "JPEG"));
    pointAt(0, path);
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        BrowserItemMetadata stored;
        AIOriginAssessment classified;
        classified.version = 1;
        classified.manualOverride = AIOriginAssessment::Kind::nonAI;
        classified.evidence.manual = {"Shot it myself"};
        stored.aiOriginAssessment = classified;
        // The keyword is put in the record alone and the item's own list is emptied. The check on
        // the item's keywords then shows that the kept record also fills the item's list.
        stored.keywords = {QStringLiteral("Beach")};
        item.metadata = stored;
        item.keywords.clear();
    });
    window.select({0});
    runAndWait();

    ASSERT_TRUE(window.item(0).metadata);
    // Read again after the run, since the record the item holds now need not be the one that was
    // put in above.
    const auto &assessment = window.item(0).metadata->aiOriginAssessment;
    ASSERT_TRUE(assessment);
    EXPECT_EQ(assessment->manualOverride, AIOriginAssessment::Kind::nonAI);
    EXPECT_EQ(assessment->evidence.manual, std::vector<std::string>{"Shot it myself"});
    EXPECT_EQ(window.item(0).metadata->keywords, QStringList{QStringLiteral("Beach")});
    EXPECT_EQ(window.item(0).keywords, QStringList{QStringLiteral("Beach")});
}

TEST_F(MetadataExtractionTest, AnItemMovedAndRetitledWhileTheFilesAreReadKeepsTheNewTitle)
{
    // Only a headline is in the file, so the title has to come from the catalog, and there are two
    // moments it could be taken from: the start of the run or its end.
    tagged(2, {{"Iptc.Application2.Headline", "From the file"}});
    window.select({2});
    window.edit().extractMetadata();
    window.session().changeItems([](std::vector<BrowserItem> &items) {
        // The target moves from position 2 to position 0 while the run is under way. A result
        // applied by position would land on the wrong item.
        std::swap(items[0], items[2]);
        BrowserItemMetadata typed;
        typed.title = QStringLiteral("Typed meanwhile");
        items[0].metadata = typed;
    });
    QTRY_VERIFY_WITH_TIMEOUT(!window.controllers.status().isWorking(), testing::eventTimeoutMilliseconds);

    EXPECT_EQ(window.statusText(), QStringLiteral("Extracted metadata from 1 originals, from 1 item"));
    ASSERT_TRUE(window.item(0).metadata);
    EXPECT_EQ(window.item(0).metadata->title, QStringLiteral("Typed meanwhile"));
    EXPECT_EQ(window.item(0).metadata->headline, QStringLiteral("From the file"));
    // This item came from position 0 and was not selected. A record here would mean that the
    // result followed the index and not the identifier.
    EXPECT_FALSE(window.item(2).metadata);
}

TEST_F(MetadataExtractionTest, AnEmptyCatalogIsRefusedWithoutWorking)
{
    // The fixture's own window holds five items, so the empty case needs a window of its own.
    EditFixture empty(0);
    empty.edit().extractMetadata();
    EXPECT_EQ(empty.statusText(), QStringLiteral("Open or import media before extracting metadata"));
    EXPECT_FALSE(empty.controllers.status().isWorking());
    // Counts of zero for missing and unreadable files leave their phrases out, and a single item
    // is written in the singular.
    EXPECT_EQ(MetadataExtraction::summary(0, 0, 0, 1), QStringLiteral("Extracted metadata from 0 originals, from 1 item"));
}

// Six targets read in order: titles for all but the fifth, which failed, and a failure for an
// item that never was; then the items change before the results arrive.
TEST(ApplyExtractedMetadata, ResultsFindTheirItemsHoweverTheItemsChanged)
{
    using Items = std::vector<BrowserItem>;
    // The lambdas capture nothing, which lets them be stored as plain function pointers. Each one
    // changes the list in a way that breaks a different assumption about positions: for example,
    // "rotated" turns 0 to 5 into 2, 3, 4, 5, 0, 1.
    const struct {
        const char *change;
        void (*apply)(Items &);
    } cases[] = {
        {"nothing", [](Items &) {}},
        {"reversed", [](Items &items) { std::reverse(items.begin(), items.end()); }},
        {"rotated", [](Items &items) { std::rotate(items.begin(), items.begin() + 2, items.end()); }},
        {"one removed", [](Items &items) { items.erase(items.begin() + 2); }},
        {"first and last swapped, one removed",
         [](Items &items) {
             // The swap gives 5, 1, 2, 3, 4, 0, and taking out position 1 leaves 5, 2, 3, 4, 0.
             // The ends have crossed and a gap has opened between them.
             std::swap(items[0], items[5]);
             items.erase(items.begin() + 1);
         }},
        {"one added in front",
         [](Items &items) {
             // The new item gets an identifier that no result carries, and it shifts all the
             // targets by one place.
             items.insert(items.begin(), testing::itemAt(QStringLiteral("/Photos/new.jpg")));
         }},
    };
    for (const auto &testCase : cases) {
        // Names the change in the failure message, since all the cases run through the same
        // checks.
        SCOPED_TRACE(testCase.change);
        Items items;
        // Once the change is applied, positions say nothing about which target an item was, so the
        // original number is remembered by identifier.
        std::unordered_map<Uuid, int> targetOf;
        MetadataExtraction::Results results;
        for (int index = 0; index < 6; ++index) {
            items.push_back(testing::itemAt(QStringLiteral("/Photos/%1.jpg").arg(index)));
            // Each item starts with an old error: a title must clear it, and a new failure must
            // replace it.
            items.back().metadataLoadError = QStringLiteral("an older failure");
            targetOf.emplace(items.back().id, index);
            if (index == 4) {
                results.failures.emplace_back(items.back().id, QStringLiteral("unreadable"));
                continue;
            }
            BrowserItemMetadata read;
            read.title = QStringLiteral("Title %1").arg(index);
            // The last part of the braces is the record the item held as the run started. It is
            // empty here, so the prepared record holds just what was read.
            results.extracted.push_back(
                MetadataExtraction::prepared({items.back().id, {}, {}}, std::move(read)));
        }
        // This identifier belongs to no item. It must be passed over without disturbing the others
        // or the count.
        results.failures.emplace_back(Uuid::random(), QStringLiteral("no such item"));
        testCase.apply(items);

        // Counts the targets that are still in the list and had a title. That is 5 when nothing is
        // removed, and 4 when original 2 or original 1 is taken out. Original 4 does not count,
        // because it only had a failure.
        std::size_t expected = 0;
        for (const BrowserItem &item : items)
            expected += targetOf.contains(item.id) && targetOf.at(item.id) != 4;
        EXPECT_EQ(MetadataExtraction::applyToItems(results, items), expected);
        for (const BrowserItem &item : items) {
            const auto target = targetOf.find(item.id);
            if (target == targetOf.end()) {
                EXPECT_FALSE(item.metadata) << "an item added meanwhile was no target";
            } else if (target->second == 4) {
                // A failed read leaves an error behind but does not create an empty record.
                EXPECT_FALSE(item.metadata);
                EXPECT_EQ(item.metadataLoadError, QStringLiteral("unreadable"));
            } else {
                ASSERT_TRUE(item.metadata);
                EXPECT_EQ(item.metadata->title, QStringLiteral("Title %1").arg(target->second));
                EXPECT_FALSE(item.metadataLoadError);
            }
        }
    }
}

// Long enough for the lookups in the hash to be spread over threads.
TEST(ApplyExtractedMetadata, ManyResultsFindTheirItemsAfterTheItemsWereReversed)
{
    std::vector<BrowserItem> items;
    MetadataExtraction::Results results;
    for (int index = 0; index < 10'000; ++index) {
        items.push_back(testing::itemAt(QStringLiteral("/Photos/%1.jpg").arg(index)));
        // The number is stored on the item as well as in its result, so that the two can be
        // compared after the order is lost.
        items.back().title = QString::number(index);
        BrowserItemMetadata read;
        read.title = QString::number(index);
        results.extracted.push_back(MetadataExtraction::prepared({items.back().id, {}, {}}, std::move(read)));
    }
    std::reverse(items.begin(), items.end());
    // After the reversal the last item is number 0. Dropping it leaves one result without an item,
    // so 9,999 of the 10,000 results are to be applied.
    items.pop_back();

    EXPECT_EQ(MetadataExtraction::applyToItems(results, items), items.size());
    // Mismatches are added up and checked once, so a broken match gives one number and not
    // thousands of failure messages.
    std::size_t wrong = 0;
    for (const BrowserItem &item : items)
        wrong += !item.metadata || item.metadata->title != item.title;
    EXPECT_EQ(wrong, 0u);
}

// The gaps are filled on the reading thread from the record the item held as the run started; an
// item whose record changed meanwhile has them filled again from the one it holds now.
TEST(ApplyExtractedMetadata, TheRecordMadeInTheBackgroundIsTakenUnlessTheItemsRecordChanged)
{
    // Both items start with equal records. The first keeps its record until the results are
    // applied and the second gets another, so the two paths can be compared within one call.
    std::vector<BrowserItem> items{testing::itemAt(QStringLiteral("/Photos/a.jpg")),
                                   testing::itemAt(QStringLiteral("/Photos/b.jpg"))};
    for (BrowserItem &item : items) {
        BrowserItemMetadata typed;
        typed.title = QStringLiteral("Typed before");
        typed.headline = QStringLiteral("Old headline");
        item.metadata = typed;
    }
    MetadataExtraction::Results results;
    for (const BrowserItem &item : items) {
        BrowserItemMetadata read;
        read.headline = QStringLiteral("From the file");
        // Here the item's present record is passed along, so the missing title is filled in at
        // this point, before anything is applied.
        results.extracted.push_back(
            MetadataExtraction::prepared({item.id, {}, item.metadata}, std::move(read)));
    }
    // The address is noted before the results are applied. Finding the same one in the item
    // afterwards shows that the record changed hands without being copied.
    const BrowserItemMetadata *made = &*results.extracted[0].metadata;
    EXPECT_EQ(made->title, QStringLiteral("Typed before"));
    BrowserItemMetadata typedMeanwhile;
    typedMeanwhile.title = QStringLiteral("Typed meanwhile");
    // The prepared record for this item still says "Typed before". Taking it as it stands would
    // lose the newer title, so the gaps have to be filled again.
    items[1].metadata = typedMeanwhile;

    EXPECT_EQ(MetadataExtraction::applyToItems(results, items), 2u);
    EXPECT_EQ(&*items[0].metadata, made) << "the prepared record itself, not a copy";
    EXPECT_EQ(items[1].metadata->title, QStringLiteral("Typed meanwhile"));
    for (const BrowserItem &item : items)
        EXPECT_EQ(item.metadata->headline, QStringLiteral("From the file"));
}

// The first argument is changed in place. Only its caption and one unknown field are set
// beforehand, so the other values checked below must come from the stored record.
TEST(MergeStoredValues, AbsentValuesComeFromBeforeAndTheFamilyDecisionStays)
{
    BrowserItemMetadata previous;
    previous.title = QStringLiteral("Before");
    previous.caption = QStringLiteral("Old caption");
    previous.exportTransformation = QStringLiteral("cropped");
    previous.keywords = {QStringLiteral("old")};
    previous.aiGenerator = QStringLiteral("Generator");
    // A default decision is enough, because only its presence is checked.
    previous.familyReview = ImageFamilyReviewDecision{};
    // Unknown fields are merged key by key and not as a whole: "future" exists only here and is
    // carried over, while "shared" exists on both sides and keeps the fresh value.
    previous.unknownFields = CatalogJSONObject{{"future", CatalogJSONValue::string("kept")},
                                               {"shared", CatalogJSONValue::string("old")}};
    BrowserItemMetadata fresh;
    fresh.caption = QStringLiteral("New caption");
    fresh.unknownFields = CatalogJSONObject{{"shared", CatalogJSONValue::string("new")}};
    mergeStoredValues(fresh, previous);
    EXPECT_EQ(fresh.title, QStringLiteral("Before"));
    EXPECT_EQ(fresh.caption, QStringLiteral("New caption"));
    EXPECT_EQ(fresh.exportTransformation, QStringLiteral("cropped"));
    EXPECT_EQ(fresh.keywords, QStringList{QStringLiteral("old")}) << "an empty list takes the stored one";
    EXPECT_EQ(fresh.aiGenerator, QStringLiteral("Generator"));
    EXPECT_TRUE(fresh.familyReview);
    EXPECT_EQ(fresh.unknownFields->at("future"), CatalogJSONValue::string("kept"));
    EXPECT_EQ(fresh.unknownFields->at("shared"), CatalogJSONValue::string("new"));
}

} // namespace
} // namespace pondlark
