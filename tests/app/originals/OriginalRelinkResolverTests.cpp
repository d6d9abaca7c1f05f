// The missing-originals search over a real folder.
#include "originals/OriginalRelinkResolver.h"

#include "app/import/ImportTestSupport.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

namespace pondlark {
namespace {

// No title or subtitle is set, so the name to search for has to come from the file URL.
BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    return item;
}

using testing::urlPaths;

TEST(OriginalRelinkResolverTests, ProposalsFindEverySpellingOutsideHiddenFoldersAndPackages)
{
    testing::TemporaryDirectory directory;
    const QString root = testing::qpath(directory / "search");
    // Two spellings each of the tif and jpeg names are mixed with files that must not match:
    // scan.png.bak has another extension, and the copies in .hidden, Tool.app and Old.plk lie
    // where the walk doesn't go.
    for (const char *file : {"b/IMG_1.tiff", "a/img_1.tif", "c/Scan.png", "c/scan.png.bak", ".hidden/scan.png",
                             "Tool.app/scan.png", "Old.plk/img_1.tif", "Sunset.jpeg"})
        testing::writeBytes(directory / "search" / file);
    // A folder with a wanted name. It must not be offered, as only files can be candidates.
    std::filesystem::create_directories(directory / "search" / "d" / "scan.png");
    // Lies outside the searched folder at its item's recorded path, so it can be reported as
    // current but not found by the walk.
    testing::writeBytes(directory / "back" / "here.jpg");

    BrowserItem byTitle;
    byTitle.id = Uuid::random();
    byTitle.title = QStringLiteral("Sunset.JPG");
    BrowserItem bySubtitle;
    bySubtitle.id = Uuid::random();
    // The name is the last part of the path once the trailing slash is ignored, here scan.PNG.
    bySubtitle.subtitle = QStringLiteral("/gone/scan.PNG/");
    const std::vector<BrowserItem> items{itemAt("/gone/IMG_1.TIF"), itemAt("/gone/scan.PNG"), bySubtitle, byTitle,
                                         itemAt(testing::qpath(directory / "back" / "here.jpg"))};
    const OriginalRelinkResolver resolver{QUrl::fromLocalFile(root), items};
    const std::vector<OriginalRelinkProposalItem> found = resolver.proposals(QUrl::fromLocalFile(root));
    // Every item gets a proposal, in the order given, even when nothing was found; the checks
    // below index by that.
    ASSERT_EQ(found.size(), items.size());
    // IMG_1.TIF matches both tif and tiff in any letter case. The result is ordered by path, so
    // folder a comes before b.
    EXPECT_EQ(urlPaths(found[0].candidates), (QStringList{root + "/a/img_1.tif", root + "/b/IMG_1.tiff"}));
    EXPECT_EQ(urlPaths(found[1].candidates), QStringList{root + "/c/Scan.png"});
    EXPECT_EQ(urlPaths(found[2].candidates), QStringList{root + "/c/Scan.png"});
    EXPECT_EQ(urlPaths(found[3].candidates), QStringList{root + "/Sunset.jpeg"});
    EXPECT_EQ(found[4].currentURL, items[4].fileURL);
    EXPECT_TRUE(found[4].candidates.empty());
    EXPECT_FALSE(found[0].currentURL);

    // Without a folder nothing is walked: the call only tells which originals are still at their
    // recorded paths.
    const std::vector<OriginalRelinkProposalItem> checked = resolver.proposals(std::nullopt);
    EXPECT_EQ(checked[4].currentURL, items[4].fileURL);
    for (const OriginalRelinkProposalItem &proposal : checked)
        EXPECT_TRUE(proposal.candidates.empty());

    // Cancelled during the walk: seen again before the first item, so every proposal is empty.
    int asked = 0;
    // Answers false three times and true from the fourth question on. Even the item whose file is
    // in place gets no current URL.
    const auto cancelled = resolver.proposals(QUrl::fromLocalFile(root), [&] { return ++asked > 3; });
    ASSERT_EQ(cancelled.size(), items.size());
    for (const OriginalRelinkProposalItem &proposal : cancelled) {
        EXPECT_FALSE(proposal.currentURL);
        EXPECT_TRUE(proposal.candidates.empty());
    }
    // Only the last dot separates the extension, so the base name keeps its own dot. A known
    // extension is lowercased and joined by its other spelling; a name without one is kept as it
    // is.
    EXPECT_EQ(OriginalRelinkResolver::candidateNames(itemAt("/x/a..JPG")), (QStringList{"a..jpg", "a..jpeg"}));
    EXPECT_EQ(OriginalRelinkResolver::candidateNames(itemAt("/x/README")), QStringList{"README"});
}

TEST(OriginalRelinkResolverTests, AFileThatCannotBeReadIsNoCandidateNorCurrent)
{
    testing::TemporaryDirectory directory;
    testing::writeBytes(directory / "search" / "a" / "locked.jpg");
    testing::writeBytes(directory / "search" / "b" / "locked.jpg");
    // The recorded file exists but can be written only, not read. The file of the same name in b
    // is open to everyone.
    std::filesystem::permissions(directory / "search" / "a" / "locked.jpg", std::filesystem::perms::owner_write);
    std::filesystem::permissions(directory / "search" / "b" / "locked.jpg", std::filesystem::perms::all);
    // The temporary directory itself is opened too, since a process without privileges must pass
    // through it to reach the files.
    std::filesystem::permissions(directory.path(), std::filesystem::perms::all);
    const QString root = testing::qpath(directory / "search");
    testing::runUnprivileged([&] {
        const OriginalRelinkResolver resolver{QUrl::fromLocalFile(root), {itemAt(root + "/a/locked.jpg")}};
        const auto found = resolver.proposals(QUrl::fromLocalFile(root));
        ASSERT_EQ(found.size(), 1U);
        // Existing at the recorded path isn't enough to be current. The file is also left out of
        // the candidates, although the walk meets its name.
        EXPECT_FALSE(found[0].currentURL);
        EXPECT_EQ(urlPaths(found[0].candidates), QStringList{root + "/b/locked.jpg"});
    });
}

} // namespace
} // namespace pondlark
