// Relink records: the recorded path and full file name of an entry, lookup names, folder likeness
// and the selections of a plan.
#include "originals/RelinkRecords.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

BrowserItem itemWith(std::optional<QString> filePath, QString subtitle, QString title,
                     std::optional<QString> sourcePath = std::nullopt)
{
    BrowserItem item;
    item.id = Uuid::random();
    if (filePath)
        item.fileURL = QUrl::fromLocalFile(*filePath);
    item.subtitle = std::move(subtitle);
    item.title = std::move(title);
    if (sourcePath) {
        BrowserItemMetadata metadata;
        metadata.sourcePath = *sourcePath;
        item.metadata = metadata;
    }
    return item;
}

TEST(RelinkRecordsTests, EntryChoosesItsRecordedPathAndFullFilename)
{
    struct Case {
        const char *name;
        BrowserItem item;
        QString recordedPath;
        std::optional<QString> fullFilename;
        QStringList absolutePaths;
    };
    const std::vector<Case> cases{
        {"subtitle is the file's folder", itemWith("/Photos/2019/a.jpg", " /Photos/2019 ", "a.jpg"),
         "/Photos/2019/a.jpg", std::nullopt, {"/Photos/2019/a.jpg"}},
        {"subtitle is the file itself", itemWith("/Photos/a.jpg", "/Photos/a.jpg\n", "a.jpg"), "/Photos/a.jpg",
         std::nullopt, {"/Photos/a.jpg"}},
        {"blank subtitle, source path only", itemWith(std::nullopt, "  ", "Sunset", "/Old/b.tif"), "/Old/b.tif",
         std::nullopt, {"/Old/b.tif"}},
        {"nothing at all", itemWith(std::nullopt, "", "Sunset"), "", std::nullopt, {}},
        {"relative source path and a repeat", itemWith("/x/c.jpg", "", "c.jpg", "/x/c.jpg"), "/x/c.jpg",
         std::nullopt, {"/x/c.jpg"}},
        {"relative source path is no absolute path", itemWith(std::nullopt, "", "c.jpg", "x/c.jpg"), "x/c.jpg",
         std::nullopt, {}},
        {"title is another file name", itemWith("/x/IMG_7.JPG", "", " Holiday.jpeg "), "/x/IMG_7.JPG",
         "Holiday.jpeg", {"/x/IMG_7.JPG"}},
        {"title ends with a dot", itemWith("/x/a.jpg", "", "Holiday."), "/x/a.jpg", std::nullopt, {"/x/a.jpg"}},
        {"title holds a slash", itemWith("/x/a.jpg", "", "b/c.jpg"), "/x/a.jpg", std::nullopt, {"/x/a.jpg"}},
        {"title differs only in case", itemWith("/x/a.jpg", "", "A.JPG"), "/x/a.jpg", std::nullopt, {"/x/a.jpg"}},
    };
    for (const Case &c : cases) {
        const RelinkCatalogEntry entry(c.item);
        EXPECT_EQ(entry.recordedPath, c.recordedPath) << c.name;
        EXPECT_EQ(entry.fullFilename, c.fullFilename) << c.name;
        EXPECT_EQ(entry.recordedAbsolutePaths, c.absolutePaths) << c.name;
        EXPECT_EQ(entry.id, c.item.id) << c.name;
    }
}

TEST(RelinkRecordsTests, LookupNamesFollowTheFullNameThenTheRecordedOneWithTheirOtherSpellings)
{
    RelinkCatalogEntry entry;
    entry.fullFilename = QStringLiteral("Holiday.jpeg");
    entry.recordedPath = QStringLiteral("/x/IMG_7.JPG");
    EXPECT_EQ(entry.lookupFilenames(), (QStringList{"Holiday.jpeg", "Holiday.jpg", "IMG_7.JPG", "IMG_7.jpeg"}));
    entry.fullFilename = QStringLiteral("img_7.jpg");
    EXPECT_EQ(entry.lookupFilenames(), (QStringList{"img_7.jpg", "img_7.jpeg"}));

    EXPECT_EQ(equivalentFilenames(QStringLiteral(".profile")), QStringList{".profile"});
    EXPECT_EQ(equivalentFilenames(QStringLiteral("name.")), QStringList{"name."});
    EXPECT_EQ(equivalentFilenames(QStringLiteral("scan.TIFF")), (QStringList{"scan.TIFF", "scan.tif"}));
    EXPECT_EQ(relinkPathComponents(QStringLiteral("//a///b/")), (QStringList{"a", "b"}));
    EXPECT_EQ(relinkPathComponents(QStringLiteral("a")), QStringList{"a"});
    EXPECT_TRUE(relinkPathComponents(QStringLiteral("///")).isEmpty());
}

TEST(RelinkRecordsTests, ASCIILowerCaseIsWhatToLowerGivesAndOtherTextIsLeftToIt)
{
    // The letters' neighbours in ASCII stay as they are.
    EXPECT_EQ(asciiLowered(QStringLiteral("IMG_7@[`{Za.JPG")), QStringLiteral("img_7@[`{za.jpg"));
    EXPECT_EQ(asciiLowered(QStringLiteral("already lower")), QStringLiteral("already lower"));
    EXPECT_EQ(asciiLowered(QString()), QString());
    EXPECT_EQ(asciiLowered(QString::fromUtf8("Été.JPG")), std::nullopt);
    EXPECT_EQ(asciiLowered(QString::fromUtf8("A")), QString::fromUtf8("a"));
}

TEST(RelinkRecordsTests, FolderSimilarityRewardsAgreementFromTheInnermostFolder)
{
    struct Case {
        QStringList recorded;
        QStringList candidate;
        double score;
    };
    const QString arabicSeven = QString::fromUtf8("roll \u0667");
    const QString arabicZeroSeven = QString::fromUtf8("Roll \u0660\u0667");
    const std::vector<Case> cases{
        {{"Photos", "2019", "Trip 01"}, {"Archive", "2019", "trip 1"}, 1.4},
        {{"a", "b"}, {"b"}, 1.0},
        {{"b"}, {"x", "b"}, 1.0},
        {{"c"}, {"d"}, 0},
        {{"Roll 007"}, {"roll 7"}, 0.9},
        {{"roll 12"}, {"roll 13"}, 0.5},
        {{"roll"}, {"roll 1"}, 0},
        {{}, {"a"}, 0},
        // Numbers of every script count; only the digit 0 is a leading zero to drop.
        {{arabicZeroSeven}, {arabicSeven}, 0.5},
        {{QString::fromUtf8("roll \u0667")}, {QString::fromUtf8("roll \u0668")}, 0.5},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(relinkFolderSimilarity(c.recorded, c.candidate), c.score) << c.recorded.join('/').toStdString();

    for (const auto &[run, appended] : std::vector<std::pair<QString, QString>>{{"0070", "70"}, {"000", "0"}, {"", ""}}) {
        QString pending = run;
        QString output = QStringLiteral(">");
        appendDigitRun(pending, output);
        EXPECT_EQ(output, u'>' + appended);
        EXPECT_TRUE(pending.isEmpty());
    }
}

RelinkMatch matchOf(RelinkMatchConfidence confidence, int candidates, bool preselected,
                    std::optional<QString> volume = std::nullopt)
{
    RelinkMatch match;
    match.entry.id = Uuid::random();
    match.entry.volumeName = std::move(volume);
    match.confidence = confidence;
    for (int i = 0; i < candidates; ++i)
        match.candidates.push_back({QUrl::fromLocalFile(QStringLiteral("/r/%1.jpg").arg(i)), 1.0, std::nullopt});
    if (preselected)
        match.preselected = match.candidates.front().url;
    return match;
}

TEST(RelinkRecordsTests, PlanSelectionsSeparateLayoutReviewAndUnmatched)
{
    RelinkPlan plan;
    plan.matches = {
        matchOf(RelinkMatchConfidence::recordedPath, 1, true),
        matchOf(RelinkMatchConfidence::suffix, 2, true, "Archive"),
        matchOf(RelinkMatchConfidence::suffix, 1, false, "Backup"),
        matchOf(RelinkMatchConfidence::suffix, 1, true, "archive"),
        matchOf(RelinkMatchConfidence::suffix, 1, true, "Archive"),
        matchOf(RelinkMatchConfidence::suffix, 1, true, "Backup"),
        matchOf(RelinkMatchConfidence::volumeMount, 1, true, "Zeta"),
        matchOf(RelinkMatchConfidence::basename, 1, true, "Other"),
        matchOf(RelinkMatchConfidence::unmatched, 0, false),
    };
    EXPECT_EQ(plan.recordedLayoutMatches().size(), 5U);
    const std::vector<RelinkMatch> review = plan.reviewMatches();
    ASSERT_EQ(review.size(), 3U);
    EXPECT_EQ(review[0], plan.matches[1]);
    EXPECT_EQ(review[1], plan.matches[2]);
    EXPECT_EQ(review[2], plan.matches[7]);
    EXPECT_EQ(plan.unmatchedMatches(), std::vector<RelinkMatch>{plan.matches[8]});
    EXPECT_EQ(plan.matchCount(RelinkMatchConfidence::suffix), 5);
    const auto selections = plan.recordedLayoutSelections();
    EXPECT_EQ(selections.size(), 5U);
    EXPECT_EQ(selections.at(plan.matches[0].entry.id), plan.matches[0].candidates[0].url);
    EXPECT_FALSE(selections.contains(plan.matches[1].entry.id));
    // Recorded-layout suffix matches only, first spelling kept, plain order.
    EXPECT_EQ(plan.suffixMatchVolumeNames(), (QStringList{"Backup", "archive"}));
}

TEST(RelinkRecordsTests, CandidatesSortBySimilarityThenNaturalPath)
{
    std::vector<RelinkCandidate> candidates{
        {QUrl::fromLocalFile("/r/b/IMG10.jpg"), 0.5, std::nullopt},
        {QUrl::fromLocalFile("/r/B/img9.jpg"), 0.5, std::nullopt},
        {QUrl::fromLocalFile("/r/z.jpg"), 1.0, std::nullopt},
    };
    sortRelinkCandidates(candidates);
    EXPECT_EQ(candidates[0].url.path(), QStringLiteral("/r/z.jpg"));
    EXPECT_EQ(candidates[1].url.path(), QStringLiteral("/r/B/img9.jpg"));
    EXPECT_EQ(candidates[2].url.path(), QStringLiteral("/r/b/IMG10.jpg"));
}

} // namespace
} // namespace pondlark
