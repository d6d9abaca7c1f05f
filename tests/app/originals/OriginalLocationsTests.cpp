// A moved folder's new place: which items map under the new root and where, which mapped targets
// may be linked there, and the widening of a selection to every record of one file.
#include "originals/OriginalLocations.h"

#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

namespace Locations = OriginalLocations;
using Status = BrowserItemOriginalStatus;

// Each call draws a new random id, so two items made for one path are still two records. Metadata
// and relative path stay unset, which leaves the file URL as the item's one location.
BrowserItem itemAt(const QString &path, Status status = Status::available)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = status;
    return item;
}

// Leaves the file URL unset, so a mapping can only come from the source path in the metadata.
BrowserItem itemWithSourcePath(const QString &sourcePath)
{
    BrowserItem item;
    item.id = Uuid::random();
    BrowserItemMetadata metadata;
    metadata.sourcePath = sourcePath;
    item.metadata = metadata;
    return item;
}

// Turns the mapped URL into a plain path the table can compare with a string. A refusal stays
// nullopt and so can't be mistaken for an empty path.
std::optional<QString> mappedPath(const BrowserItem &item, const char *oldRoot, const char *newRoot)
{
    const auto target = Locations::mappedTarget(item, QUrl::fromLocalFile(QString::fromUtf8(oldRoot)),
                                                QUrl::fromLocalFile(QString::fromUtf8(newRoot)));
    if (!target)
        return std::nullopt;
    return target->toLocalFile();
}

// The mapping compares text and needs none of these paths on disk. In the first row the old root
// is cut from the item's path, leaving 2019/Trip/a.jpg, and that rest is put under the new root.
// The cut has to fall on a folder boundary: /Volumes/Old/Photoshop begins with the letters of
// /Volumes/Old/Photos but is a different folder.
TEST(OriginalLocations, MapsAnItemByItsExactFolderPrefix)
{
    // By its file URL alone this item would map to /New/x.jpg. The relative path is the one thing
    // that sets it apart, so the refusal in the table comes from there.
    BrowserItem granted = itemAt("/Volumes/Old/Photos/x.jpg");
    granted.originalRelativePath = QStringLiteral("x.jpg");
    const struct {
        const char *name;
        BrowserItem item;
        const char *oldRoot;
        const char *newRoot;
        std::optional<QString> target;
    } cases[] = {
        {"the example", itemAt("/Volumes/Old/Photos/2019/Trip/a.jpg"), "/Volumes/Old/Photos",
         "/Volumes/New/Archive/Photos", QStringLiteral("/Volumes/New/Archive/Photos/2019/Trip/a.jpg")},
        {"a sibling sharing the name's start", itemAt("/Volumes/Old/Photoshop/b.jpg"), "/Volumes/Old/Photos",
         "/New", std::nullopt},
        {"a trailing slash on the roots", itemAt("/Old/a.jpg"), "/Old/", "/New/",
         QStringLiteral("/New/a.jpg")},
        {"addressed through a grant", granted, "/Volumes/Old/Photos", "/New", std::nullopt},
        {"an absolute source path", itemWithSourcePath("/Old/x.jpg"), "/Old", "/New",
         QStringLiteral("/New/x.jpg")},
        {"a relative source path", itemWithSourcePath("Old/x.jpg"), "/Old", "/New", std::nullopt},
        {"a location with ..", itemAt("/Old/a/../b.jpg"), "/Old", "/New", std::nullopt},
        {"a new root with ..", itemAt("/Old/b.jpg"), "/Old", "/New/../Other", std::nullopt},
        {"another letter case", itemAt("/old/x.jpg"), "/Old", "/New", std::nullopt},
        {"the old root itself", itemAt("/Old"), "/Old", "/New", std::nullopt},
        {"a target inside a package", itemAt("/Old/Lib.photoslibrary/x.jpg"), "/Old", "/New", std::nullopt},
        {"the root folder as old root", itemAt("/x.jpg"), "/", "/New", QStringLiteral("/New/x.jpg")},
    };
    // The row's name is printed on failure, since the compared paths alone don't tell which rule
    // was broken.
    for (const auto &each : cases)
        EXPECT_EQ(mappedPath(each.item, each.oldRoot, each.newRoot), each.target) << each.name;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own directory. The
// helpers take names relative to it.
class OriginalLocationsFiles : public ::testing::Test {
protected:
    QString pathOf(const std::string &name) const
    {
        return QString::fromStdString((directory / name).string());
    }
    // Makes the parent folders first, because an ofstream can't create them. The stream is a
    // temporary that closes at the end of its statement, so the bytes are written before the path
    // is returned.
    QString write(const std::string &name)
    {
        std::filesystem::create_directories((directory / name).parent_path());
        std::ofstream(directory / name) << "bytes";
        return pathOf(name);
    }
    // The target, the root and the catalog are all names inside the test's directory. Without a
    // catalog the check receives nullopt, not an empty URL.
    bool readable(const std::string &target, const std::string &root,
                  const std::optional<std::string> &catalog = std::nullopt) const
    {
        std::optional<QUrl> catalogURL;
        if (catalog)
            catalogURL = QUrl::fromLocalFile(pathOf(*catalog));
        return Locations::isReadableTarget(QUrl::fromLocalFile(pathOf(target)),
                                           QUrl::fromLocalFile(pathOf(root)), catalogURL);
    }

    testing::TemporaryDirectory directory;
};

TEST_F(OriginalLocationsFiles, RefusesTargetsThatLeaveTheRootOrLieInPackages)
{
    write("New/2019/a.jpg");
    write("Elsewhere/2019/b.jpg");
    std::filesystem::create_directories(directory / "New/linked");
    // New/linked/2019/b.jpg starts with the root's path as text, yet it resolves to
    // Elsewhere/2019/b.jpg. Comparing the unresolved paths would let it through.
    std::filesystem::create_directory_symlink(directory / "Elsewhere/2019", directory / "New/linked/2019");
    write("New/Shots.bundle/c.jpg");
    write("Above.bundle/New/d.jpg");
    // Nothing in the name Catalog marks a package, so this file is refused only because its folder
    // is passed as the catalog.
    write("New/Catalog/e.jpg");
    // A folder with a picture's name: the refusal has to come from the file type, not from the
    // extension.
    std::filesystem::create_directories(directory / "New/folder.jpg");
    const struct {
        const char *name;
        const char *target;
        const char *root;
        std::optional<std::string> catalog;
        bool readable;
    } cases[] = {
        {"a plain file", "New/2019/a.jpg", "New", std::nullopt, true},
        {"a link out of the root", "New/linked/2019/b.jpg", "New", std::nullopt, false},
        {"inside a package", "New/Shots.bundle/c.jpg", "New", std::nullopt, false},
        {"a package above the root", "Above.bundle/New/d.jpg", "Above.bundle/New", std::nullopt, false},
        {"inside the catalog's package", "New/Catalog/e.jpg", "New", "New/Catalog", false},
        {"a folder", "New/folder.jpg", "New", std::nullopt, false},
        {"nothing there", "New/2019/missing.jpg", "New", std::nullopt, false},
        {"the root itself", "New", "New", std::nullopt, false},
        {"a root that does not exist", "New/2019/a.jpg", "Gone", std::nullopt, false},
    };
    for (const auto &each : cases)
        EXPECT_EQ(readable(each.target, each.root, each.catalog), each.readable) << each.name;
}

TEST_F(OriginalLocationsFiles, AFileWithoutReadPermissionIsNotReadable)
{
    write("New/locked.jpg");
    std::filesystem::permissions(directory / "New/locked.jpg", std::filesystem::perms::none);
    const QUrl target = QUrl::fromLocalFile(pathOf("New/locked.jpg"));
    const QUrl root = QUrl::fromLocalFile(pathOf("New"));
    // Permission bits don't stop the root user from reading, so the check runs without privileges.
    // Otherwise the result would depend on who runs the tests.
    testing::runUnprivileged([&] { EXPECT_FALSE(Locations::isReadableTarget(target, root, std::nullopt)); });
}

TEST_F(OriginalLocationsFiles, ASelectionWidensToEveryRecordOfItsFile)
{
    const QString file = write("a.jpg");
    std::filesystem::create_symlink(directory / "a.jpg", directory / "link.jpg");
    const BrowserItem selected = itemAt(file);
    // No folder named sub is ever made, so this path reaches a.jpg only when the ".." is removed
    // as text.
    const BrowserItem offlineTwin = itemAt(pathOf("sub/../a.jpg"), Status::offline);
    const BrowserItem throughLink = itemAt(pathOf("link.jpg"), Status::unknown);
    const BrowserItem other = itemAt(write("b.jpg"));
    // The selected record is listed twice and an unrelated one comes first, to show that the
    // result keeps the list's order and names each record once.
    const std::vector<BrowserItem> items{other, offlineTwin, selected, throughLink, selected};

    // Comparing ids shows which records came back and in what order, without depending on their
    // other fields.
    const auto ids = [](const std::vector<BrowserItem> &list) {
        std::vector<Uuid> result;
        for (const BrowserItem &item : list)
            result.push_back(item.id);
        return result;
    };
    EXPECT_EQ(ids(Locations::itemsSharingOriginals(items, {selected.id})),
              (std::vector<Uuid>{offlineTwin.id, selected.id, throughLink.id}));
    // An offline record alone names no file to widen to.
    EXPECT_TRUE(Locations::itemsSharingOriginals(items, {offlineTwin.id}).empty());
    // With nothing selected there is no file to share, so the result is empty and not the whole
    // list.
    EXPECT_TRUE(Locations::itemsSharingOriginals(items, {}).empty());
}

} // namespace
} // namespace pondlark
