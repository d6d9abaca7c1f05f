// Ordering, matching, tagging and prioritising of an import's plan, and its stops.
#include "import/ImportDiscoveryOrdering.h"
#include "import/ImportFinalization.h"
#include "import/ImportPreparation.h"

#include "ImportTestSupport.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

using namespace pondlark;
using namespace pondlark::testing;
namespace fs = std::filesystem;

// Keeps the order of the items, so one comparison of titles checks both which items are there and
// how they are sorted.
QStringList titles(const std::vector<BrowserItem> &items)
{
    QStringList result;
    for (const BrowserItem &item : items)
        result.append(item.title);
    return result;
}

// Fills in what these tests leave alone: an exclusion made from no value and an empty argument
// after it. With the defaults there is no target set, no label, no phase callback and no stop. The
// result is empty when the stop test ends the work, which differs from a plan that holds no items.
std::optional<ImportPlan> prepare(const QList<QUrl> &urls, const std::vector<BrowserItem> &existing,
                                  const std::optional<QString> &set = std::nullopt,
                                  const std::optional<ImportLabel> &label = std::nullopt,
                                  const ImportPhaseCallback &onPhase = {}, const ImportIsCancelled &isStopped = [] {
                                      return false;
                                  })
{
    return prepareImportPlan(urls, existing, set, label, ImportPathExclusion(std::nullopt), {}, onPhase, isStopped);
}

TEST(ImportPreparationTests, OrdersPathsAsTheFileManagerDoesWithTiesInDiscoveryOrder)
{
    // The creation time works as a tag here: two entries have the same path, and only this number
    // tells them apart after sorting.
    const auto entry = [](const QString &path, double created) {
        return CollectedMediaURL{QUrl::fromLocalFile(path), {created, std::nullopt}};
    };
    const std::vector<CollectedMediaURL> collected{
        entry(QStringLiteral("/p/IMG_2.jpg"), 1), entry(QStringLiteral("/p/img_10.jpg"), 2),
        entry(QStringLiteral("/p/IMG_1.jpg"), 3), entry(QStringLiteral("/p/IMG_2.jpg"), 4)};
    // Numbers in names compare by value. With case set aside, a comparison by single characters
    // would put img_10 before IMG_2, because "1" sorts before "2"; here 10 comes after 2.
    const auto ordered = ImportDiscoveryOrdering::ordered(collected, [] { return false; });
    ASSERT_TRUE(ordered);
    QStringList paths;
    std::vector<double> created;
    for (const CollectedMediaURL &file : *ordered) {
        paths.append(file.url.toLocalFile());
        created.push_back(*file.dates.createdAt);
    }
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/p/IMG_1.jpg"), QStringLiteral("/p/IMG_2.jpg"),
                                  QStringLiteral("/p/IMG_2.jpg"), QStringLiteral("/p/img_10.jpg")}));
    // IMG_1 was created at 3 and img_10 at 2. Between them the two IMG_2 entries keep the order
    // they were found in, 1 before 4, so the sort has to leave ties as they were.
    EXPECT_EQ(created, (std::vector<double>{3, 1, 4, 2}));

    // The stop test answers true from its eleventh call on. Ordering 2000 entries must ask at
    // least that often, and must then give up the whole result instead of returning a partly
    // sorted list.
    std::vector<CollectedMediaURL> many(2000, collected[0]);
    int calls = 0;
    EXPECT_FALSE(ImportDiscoveryOrdering::ordered(many, [&] { return ++calls > 10; }));
}

TEST(ImportPreparationTests, PutsCommonImagesFirstThenRawThenTheRest)
{
    std::vector<BrowserItem> items;
    // The groups are mixed on purpose, with the common images in third and fifth place. The
    // capital extension of e.JPG must not keep it out of the first group.
    for (const char *name : {"a.mov", "b.cr3", "c.png", "d.pdf", "e.JPG"})
        items.push_back(itemAt(QStringLiteral("/p/") + QLatin1String(name)));
    // An item without a file has no extension to judge by. It belongs with the rest and must not
    // be dropped.
    BrowserItem noFile;
    noFile.title = QStringLiteral("nothing");
    items.push_back(noFile);
    const auto ordered = prioritizeImportItems(items, [] { return false; });
    ASSERT_TRUE(ordered);
    // Inside each group the order of the input stays: c.png before e.JPG, then a.mov, d.pdf and
    // the item without a file.
    EXPECT_EQ(titles(*ordered), (QStringList{QStringLiteral("c.png"), QStringLiteral("e.JPG"), QStringLiteral("b.cr3"),
                                             QStringLiteral("a.mov"), QStringLiteral("d.pdf"),
                                             QStringLiteral("nothing")}));
}

TEST(ImportPreparationTests, RecognisesWhatTheCatalogHoldsByFileSourcePathAndFolderPlusName)
{
    TemporaryDirectory folder;
    // Four of these names have a counterpart among the existing items, each to be recognised in a
    // different way; only new.jpg has none. The last name is written with a single composed
    // character.
    for (const char *name : {"byFile.jpg", "bySource.jpg", "byFolder.jpg", "new.jpg", "Caf\u00e9.jpg"})
        writeBytes(folder / name);
    const QString root = qpath(folder.path());

    BrowserItem byFile = itemAt(root + QStringLiteral("/byFile.jpg"));
    // Has no file URL; the source path in its metadata is the only link to the file.
    BrowserItem bySource;
    bySource.id = Uuid::random();
    BrowserItemMetadata metadata;
    metadata.sourcePath = root + QStringLiteral("/bySource.jpg");
    bySource.metadata = metadata;
    // Known by folder and name only. The trailing space of the subtitle and the leading space of
    // the title must both go before the two are joined, or the path would match no file.
    BrowserItem byFolder;
    byFolder.id = Uuid::random();
    byFolder.subtitle = root + QStringLiteral(" ");
    byFolder.title = QStringLiteral(" byFolder.jpg");
    // Made on the Mac: the same name decomposed.
    BrowserItem decomposed = itemAt(root + QStringLiteral("/Cafe\u0301.jpg"));
    // The last entry spells its name with an e and a combining accent, while the file uses one
    // character. The two are different strings until they are brought to one Unicode form, so
    // matching has to do that.
    const std::vector<BrowserItem> existing{byFile, bySource, byFolder, decomposed};

    // The file new.jpg is reached twice, through the folder and by its own URL. The collected
    // count takes in both: five files from the folder plus one is 6. Of these 4 match the catalog,
    // one becomes the item, and one is dropped as a repeat.
    const auto withoutTarget = prepare({fileURL(folder.path()), fileURL(folder / "new.jpg")}, existing);
    ASSERT_TRUE(withoutTarget);
    EXPECT_EQ(titles(withoutTarget->items), QStringList{QStringLiteral("new.jpg")});
    EXPECT_EQ(withoutTarget->matchedExistingCount, 4);
    EXPECT_EQ(withoutTarget->collectedCount, 6);
    // Without a set or a label the matches are only counted; their ids are not passed on.
    EXPECT_TRUE(withoutTarget->existingItemIDs.empty());
    // Only the folder that was given is listed; the URL of the single file adds no entry for its
    // parent.
    EXPECT_EQ(withoutTarget->folderPaths, QStringList{root});

    // With a set and a label the plan also carries the ids of the matched items, and the one new
    // item gets both values before it is handed out.
    const auto withSet = prepare({fileURL(folder.path())}, existing, QStringLiteral("Trips|2024"),
                                 ImportLabel{ColorLabel::red, QStringLiteral("Red")});
    ASSERT_TRUE(withSet);
    ASSERT_EQ(withSet->items.size(), 1U);
    EXPECT_EQ(withSet->items[0].catalogSets, QStringList{QStringLiteral("Trips|2024")});
    EXPECT_EQ(withSet->items[0].colorLabel, ColorLabel::red);
    EXPECT_EQ(withSet->items[0].labelText, QStringLiteral("Red"));
    // Compared as sets, because the order of the matched ids is not what is checked here.
    const std::set<Uuid> matched(withSet->existingItemIDs.begin(), withSet->existingItemIDs.end());
    EXPECT_EQ(matched, (std::set<Uuid>{byFile.id, bySource.id, byFolder.id, decomposed.id}));
}

TEST(ImportPreparationTests, ReportsAndLogsEveryPhaseAndYieldsAnEmptyPlanWithoutMedia)
{
    TemporaryDirectory folder;
    writeBytes(folder / "notes.txt");
    // The thousands separator in "12,480" below depends on the default locale. That setting holds
    // for the whole process, so it is put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const LogCapture log;
    std::vector<std::pair<ImportPreparationPhase, std::int64_t>> phases;
    const auto plan = prepare({fileURL(folder.path())}, {}, std::nullopt, std::nullopt,
                              [&](ImportPreparationPhase phase, std::int64_t count) { phases.emplace_back(phase, count); });
    // A folder without media is no failure: the plan exists, with no items and a count of 0, and
    // still names the folder.
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->items.empty());
    EXPECT_EQ(plan->collectedCount, 0);
    EXPECT_EQ(plan->folderPaths, QStringList{qpath(folder.path())});
    // Four phases reach the callback but five lines reach the log, because the closing "ready"
    // line is not reported as a phase.
    EXPECT_EQ(phases.size(), 4U);
    const QStringList lines = log.linesStartingWith(QStringLiteral("IMPORT-PREP "));
    ASSERT_EQ(lines.size(), 5);
    const QStringList names{QStringLiteral("ordering"), QStringLiteral("creatingItems"), QStringLiteral("deduplicating"),
                            QStringLiteral("prioritizing"), QStringLiteral("ready")};
    // The elapsed time changes from run to run, so only the part of the line up to it is compared.
    for (qsizetype index = 0; index < 5; ++index)
        EXPECT_TRUE(lines[index].startsWith(QStringLiteral("IMPORT-PREP phase=") + names[index] +
                                            QStringLiteral(" items=0 elapsed=")))
            << lines[index].toStdString();

    EXPECT_EQ(progressText(ImportPreparationPhase::deduplicating, 12480),
              QStringLiteral("Checking 12,480 items for duplicates..."));
    EXPECT_EQ(progressText(ImportPreparationPhase::ordering, 3), QStringLiteral("Ordering 3 files..."));
    EXPECT_EQ(progressText(ImportPreparationPhase::creatingItems, 3), QStringLiteral("Preparing 3 items..."));
    EXPECT_EQ(progressText(ImportPreparationPhase::prioritizing, 3),
              QStringLiteral("Prioritizing previews for 3 items..."));
    // Raw values outside the known phases give no value instead of some default phase; 0 and 5 lie
    // just below and just above the range that the next test walks through.
    EXPECT_EQ(importPreparationPhaseFromRawValue(3), ImportPreparationPhase::deduplicating);
    EXPECT_EQ(importPreparationPhaseFromRawValue(5), std::nullopt);
    EXPECT_EQ(importPreparationPhaseFromRawValue(0), std::nullopt);
    QLocale::setDefault(QLocale::system());
}

TEST(ImportPreparationTests, AStopInAnyPhaseGivesNoPlanAndNoReadyLine)
{
    TemporaryDirectory folder;
    // Loops may test for a stop only once in many items. With 300 files and 300 existing items,
    // such loops have more than their first test to make.
    for (int index = 0; index < 300; ++index)
        writeBytes(folder / ("f" + std::to_string(index) + ".jpg"));
    std::vector<BrowserItem> existing;
    // None of these paths lies in the folder, so nothing matches; they only give the index
    // something to work through.
    for (int index = 0; index < 300; ++index)
        existing.push_back(itemAt(QStringLiteral("/elsewhere/%1.jpg").arg(index)));

    // A stop raised when a phase is reported, or after a number of stop tests (which lands inside
    // the walk, the index building and the partition).
    for (int phase = 1; phase <= 4; ++phase) {
        // Made anew for each pass, so that a line from one pass is not looked for in another.
        const LogCapture log;
        bool stopped = false;
        const auto plan = prepare({fileURL(folder.path())}, existing, std::nullopt, std::nullopt,
                                  [&](ImportPreparationPhase reported, std::int64_t) {
                                      // The flag is raised inside the callback, when the phase has
                                      // been announced. Some later stop test has to see it, also
                                      // in the last phase, where little work is left before the
                                      // plan would be ready.
                                      if (int(reported) == phase)
                                          stopped = true;
                                  },
                                  [&] { return stopped; });
        EXPECT_FALSE(plan) << phase;
        EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-PREP phase=ready")).isEmpty()) << phase;
    }
    // The first run is not stopped and only counts how often the stop test is asked. The stop
    // points below are taken from that total, so they follow along if the number of tests changes.
    int tests = 0;
    const auto full = prepare({fileURL(folder.path())}, existing, std::nullopt, std::nullopt, {}, [&] {
        ++tests;
        return false;
    });
    ASSERT_TRUE(full);
    // A limit of n lets n tests pass and stops at the next one. Were the total 90, the limits
    // would be 5, 30, 45 and 87; the last one stops the run at the third test from the end, where
    // a plan is nearly complete.
    for (const int after : {5, tests / 3, tests / 2, tests - 3}) {
        const LogCapture log;
        int calls = 0;
        EXPECT_FALSE(prepare({fileURL(folder.path())}, existing, std::nullopt, std::nullopt, {},
                             [&] { return ++calls > after; }))
            << after;
        EXPECT_TRUE(log.linesStartingWith(QStringLiteral("IMPORT-PREP phase=ready")).isEmpty()) << after;
    }
}

TEST(ImportPreparationTests, TheSameFileReachedTwiceBecomesOneItem)
{
    TemporaryDirectory folder;
    writeBytes(folder / "a.jpg");
    // The folder holds the very file that is also given by itself. Both finds are collected, but
    // one path makes one item.
    const auto plan = prepare({fileURL(folder / "a.jpg"), fileURL(folder.path())}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->items.size(), 1U);
    EXPECT_EQ(plan->collectedCount, 2);
    // The dropped repeat is no match with the catalog, which is empty here, so this count stays at
    // 0.
    EXPECT_EQ(plan->matchedExistingCount, 0);
}

// A name that is no valid UTF-8 would become text naming no file: such media files and folders are
// counted and logged, and none of them, nor anything below such a folder, becomes an item.
TEST(ImportPreparationTests, NamesThatAreNotValidUTF8AreCountedAndNeverBecomeItems)
{
    TemporaryDirectory folder;
    // Neither byte can occur in valid UTF-8. The names are put together as raw bytes, because a
    // detour through QString would replace these bytes and give a different name.
    const std::string invalid = "\xFF\xFE";
    writeBytes(folder / "kept.jpg");
    writeBytes(folder / ("photo" + invalid + ".jpg"));
    fs::create_directory(folder / ("album" + invalid));
    // The file has a readable name, but its path runs through the folder that has none. It must
    // neither become an item nor raise the count.
    writeBytes(folder / ("album" + invalid) / "inside.jpg");
    // Not media: passed by as any other unlisted file is, and not counted.
    writeBytes(folder / ("notes" + invalid + ".txt"));
    const LogCapture log;

    const auto plan = prepare({fileURL(folder.path())}, {});
    ASSERT_TRUE(plan);
    EXPECT_EQ(titles(plan->items), QStringList{QStringLiteral("kept.jpg")});
    EXPECT_EQ(plan->collectedCount, 1);
    // The two are the photo and the album folder. The file inside the album and the text file are
    // left out, and the collected count above covers kept.jpg alone.
    EXPECT_EQ(plan->undecodableNameCount, 2);
    EXPECT_EQ(plan->folderPaths, QStringList{qpath(folder.path())});
    // One line gives the total and the reason; there is no line for each name.
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("IMPORT-SKIPPED ")),
              QStringList{QStringLiteral("IMPORT-SKIPPED names=2 reason=not-utf8")});

    // Carries the count from the plan into the final status text, where it is added after a
    // semicolon.
    ImportFinalization::StatusParts parts;
    parts.committed = 1;
    parts.undecodableNames = plan->undecodableNameCount;
    EXPECT_EQ(ImportFinalization::statusText(parts),
              QStringLiteral("Imported 1 item; skipped 2 names that are not valid UTF-8"));
    // One name changes both the noun and the verb of the added part.
    parts.undecodableNames = 1;
    EXPECT_TRUE(ImportFinalization::statusText(parts).endsWith(QStringLiteral("; skipped 1 name that is not valid UTF-8")));
}

} // namespace
