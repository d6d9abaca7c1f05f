// Catalogs of the older formats, opened through the File menu of a real catalog window: a legacy
// JSON snapshot opens under its own name, takes a rating from the keyboard, is saved back into
// the same file by Save Catalog and reopens with it; an iView catalog opens with its records and
// the summary of what it held; a damaged snapshot leaves the window as it was. A snapshot cannot
// record a change of its originals: Write Rotation to Originals and Rename Selected Originals ask
// for a package first and change nothing, and once it is saved as one they act as in any package.
#include "app/catalog/CatalogPackageFixture.h"
#include "app/legacy/IViewCatalogBuilder.h"
#include "app/legacy/LegacySnapshotFile.h"
#include "support/EndToEndProgram.h"
#include "support/FileBytes.h"
#include "support/OriginalsCommands.h"
#include "support/ScopedVariable.h"

#include "legacy/LegacyJSONCatalogReading.h"
#include "platform/OrientationTag.h"

namespace pondlark {
namespace {

using testing::readFile;
using testing::waitUntil;
using testing::writeFile;

class LegacyCatalogsEndToEnd : public testing::EndToEndProgram {
protected:
    // A snapshot of three pictures that exist in the test's folder, each turned so far in the
    // catalog.
    QString writeSnapshot(const char *name, std::int64_t turn = 0)
    {
        std::vector<BrowserItem> shown;
        for (const char *picture : pictures) {
            const auto path = folder.path() / "Photos" / picture;
            std::filesystem::create_directories(path.parent_path());
            writeFile(testing::pathText(path), testing::jpegBytes(32, 24, Qt::darkCyan));
            BrowserItem item = testing::itemAt(testing::pathText(path));
            item.title = QString::fromLatin1(picture);
            item.rotationDegrees = turn;
            shown.push_back(std::move(item));
        }
        const QString file = testing::pathText(folder.path() / name);
        testing::writeLegacySnapshot(file, shown);
        return file;
    }

    QString picture(const char *name) const { return testing::pathText(folder.path() / "Photos" / name); }
    // Every file of the pictures' folder (a staged or temporary copy too) with its bytes.
    std::map<QString, QByteArray> pictureBytes() const
    {
        std::map<QString, QByteArray> bytes;
        const QDir photos(testing::pathText(folder.path() / "Photos"));
        for (const QString &each : photos.entryList(QDir::Files | QDir::Hidden))
            bytes[each] = readFile(photos.filePath(each));
        return bytes;
    }

    // Every picture shows its quarter turn once: a file untouched under the catalog's turn, or a
    // file that carries the turn under none.
    void expectEachTurnShownOnce(int tag)
    {
        ASSERT_EQ(items().size(), 3u);
        for (const char *name : pictures) {
            SCOPED_TRACE(name);
            const BrowserItem *item = itemTitled(QString::fromLatin1(name));
            ASSERT_TRUE(item);
            EXPECT_EQ(OrientationTag::read(picture(name)), tag);
            EXPECT_EQ(item->rotationDegrees, tag == 1 ? 90 : 0);
        }
    }

    // Opened, and its originals looked at, which says so on the status line.
    bool openChecked(const QString &file)
    {
        const bool opened = openCatalog(file);
        const bool checked = waitUntil([&] { return !browser().scans().isAvailabilityRefreshing(); });
        settle();
        return opened && checked;
    }

    void closeCatalog()
    {
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Catalog")));
        ASSERT_TRUE(waitUntil([&] { return items().empty(); }));
    }

    // Save Catalog As… to a package beside the snapshot; the window then holds the package.
    QString saveAsPackage()
    {
        const QString package = path(QStringLiteral("Trip.plk"));
        EXPECT_TRUE(
            testing::answering(package, [&] { choose(QStringLiteral("File"), QStringLiteral("Save Catalog As…")); }));
        EXPECT_TRUE(waitUntil([&] {
            return document().session()->savedCatalogURL() == QUrl::fromLocalFile(package) &&
                   !document().session()->hasUnsavedChanges() && !window->controllers().status().isWorking();
        })) << statusLine().toStdString();
        return package;
    }

    static constexpr const char *pictures[] = {"a.jpg", "b.jpg", "c.jpg"};
    // What a rename or a write of rotation keeps is kept under the data home, here the test's own.
    testing::ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString((folder.path() / "data").string())};
};

TEST_F(LegacyCatalogsEndToEnd, AJSONSnapshotOpensTakesARatingAndIsSavedBackIntoItsFile)
{
    const QString file = writeSnapshot("Trip.json");
    ASSERT_TRUE(openCatalog(file));
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(title(), QStringLiteral("Trip.json"));
    // Its originals are looked at once it opened, as a package's are: all three are there.
    EXPECT_TRUE(waitUntil([&] { return statusLine() == QStringLiteral("Checked 3 originals: 0 missing, 0 unknown"); }))
        << statusLine().toStdString();

    select({QStringLiteral("b.jpg")});
    press(Qt::Key_4);
    EXPECT_EQ(statusLine(), QStringLiteral("Set 1 item to 4 stars"));
    ASSERT_EQ(itemTitled(QStringLiteral("b.jpg"))->rating, 4);
    EXPECT_TRUE(document().session()->hasUnsavedChanges());

    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    ASSERT_TRUE(waitUntil([&] { return !document().session()->hasUnsavedChanges(); }));
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Saved 3 items"))) << statusLine().toStdString();
    EXPECT_TRUE(statusLine().endsWith(QStringLiteral(" to ") + file)) << statusLine().toStdString();
    // Saved as the same kind of file, where it was: a snapshot an older copy of the program reads.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Trip.plk"));
    const LegacyJSONCatalogContents saved = LegacyJSONCatalogContents::decoded(readFile(file).toStdString());
    ASSERT_EQ(saved.items.size(), 3u);
    for (const BrowserItem &item : saved.items)
        EXPECT_EQ(item.rating, item.title == u"b.jpg" ? 4 : 0) << item.title.toStdString();

    // Closed and opened again: the rating came back from the file.
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Catalog")));
    ASSERT_TRUE(waitUntil([&] { return items().empty(); }));
    ASSERT_TRUE(openCatalog(file));
    ASSERT_EQ(items().size(), 3u);
    EXPECT_EQ(itemTitled(QStringLiteral("b.jpg"))->rating, 4);
    EXPECT_FALSE(document().session()->hasUnsavedChanges());
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(LegacyCatalogsEndToEnd, ADamagedSnapshotLeavesTheShownCatalogAsItWas)
{
    const QString good = writeSnapshot("Trip.json");
    ASSERT_TRUE(openCatalog(good));
    const QString damaged = testing::pathText(folder.path() / "Damaged.json");
    writeFile(damaged, QByteArray("{\"schemaVersion\": 1, \"items\": [ {\"id\": "));
    ASSERT_TRUE(testing::answering(damaged, [&] { choose(QStringLiteral("File"), QStringLiteral("Open Catalog...")); }));
    ASSERT_TRUE(waitUntil([&] { return !document().opening().openingCatalog() && !alerts->shown.empty(); }));
    testing::settleBackgroundWork();
    // The user is told, and the catalog shown before is still the window's.
    EXPECT_FALSE(alerts->shown.back().content.messageText.isEmpty());
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(title(), QStringLiteral("Trip.json"));
    EXPECT_EQ(document().session()->savedCatalogURL(), QUrl::fromLocalFile(good));
}

TEST_F(LegacyCatalogsEndToEnd, AnIViewCatalogOpensWithItsRecords)
{
    testing::IViewCatalogBuilder builder;
    std::uint32_t id = 1;
    for (const QByteArray &path : {QByteArray("Gone:2003:harbour.jpg"), QByteArray("Gone:2003:pier.jpg")}) {
        testing::RecordArea area;
        area.headerPath = path;
        area.fixedBlock = {{1000, 16, 12}};
        area.thumbnail = testing::jpeg();
        builder.addRecord(area.bytes(), id++);
    }
    const QString file = testing::pathText(folder.path() / "Old Photos.ivc");
    writeFile(file, builder.finished());

    ASSERT_TRUE(testing::answering(file, [&] { choose(QStringLiteral("File"), QStringLiteral("Open iView Catalog...")); }));
    ASSERT_TRUE(finishOpening());
    ASSERT_EQ(items().size(), 2u);
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Opened Old Photos.ivc: 2 records, 2 catalog thumbs")))
        << statusLine().toStdString();
    QStringList titles;
    for (const BrowserItem &item : items())
        titles << item.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("harbour.jpg"), QStringLiteral("pier.jpg")}));
    // Nothing was written beside the old catalog: it is read, never changed.
    std::vector<std::string> beside;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, std::vector<std::string>{"Old Photos.ivc"});
}

TEST_F(LegacyCatalogsEndToEnd, AJSONCatalogAsksForAPackageBeforeItsOriginalsChangeAndChangesNothing)
{
    const QString file = writeSnapshot("Trip.json", 90);
    const QByteArray snapshot = readFile(file);
    const std::map<QString, QByteArray> before = pictureBytes();
    ASSERT_TRUE(openChecked(file));

    selectAll();
    ASSERT_TRUE(choose(QStringLiteral("Image"), QStringLiteral("Write Rotation to Originals…")));
    EXPECT_EQ(statusLine(), QStringLiteral("Save this legacy JSON catalog as a .plk package with Save Catalog As… "
                                           "before writing rotation to its originals."));
    settle();
    EXPECT_FALSE(testing::windowTitledNow(QStringLiteral("Write Rotation to Originals")));
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Rename Selected Originals…")));
    EXPECT_EQ(statusLine(), QStringLiteral("Save this legacy JSON catalog as a .plk package with Save Catalog As… "
                                           "before renaming its originals."));
    settle();
    EXPECT_FALSE(testing::windowTitledNow(QStringLiteral("Rename Originals")));

    // Nothing was planned, journaled or written: the pictures and the snapshot keep their bytes, and
    // the catalog has nothing to save.
    EXPECT_EQ(pictureBytes(), before);
    EXPECT_EQ(readFile(file), snapshot);
    EXPECT_TRUE(testing::rotationJournals().isEmpty());
    EXPECT_TRUE(testing::renameJournals().isEmpty());
    EXPECT_FALSE(document().session()->hasUnsavedChanges());
    expectEachTurnShownOnce(1);

    // A close without saving asks nothing and a crash leaves nothing behind: the snapshot opens as
    // it was, and so does the package saved from it.
    closeCatalog();
    EXPECT_TRUE(alerts->shown.empty());
    ASSERT_TRUE(openChecked(file));
    expectEachTurnShownOnce(1);
    const QString package = saveAsPackage();
    closeCatalog();
    ASSERT_TRUE(openChecked(package));
    expectEachTurnShownOnce(1);
    EXPECT_EQ(readFile(file), snapshot);
    EXPECT_EQ(pictureBytes(), before);
}

TEST_F(LegacyCatalogsEndToEnd, SavedAsAPackageAJSONCatalogWritesRotationAndEachCatalogShowsTheTurnOnce)
{
    const QString file = writeSnapshot("Trip.json", 90);
    const QByteArray snapshot = readFile(file);
    ASSERT_TRUE(openChecked(file));
    const QString package = saveAsPackage();

    WriteRotationReviewSheet *sheet = testing::writeRotationOfAll(*this);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->closeButton()->isVisible() && sheet->closeButton()->isEnabled(); }));
    sheet->closeButton()->click();
    expectEachTurnShownOnce(6);
    EXPECT_EQ(testing::rotationJournals().size(), 1);
    // The run is the package's: the snapshot was left as it was, and opens as it was.
    EXPECT_EQ(readFile(file), snapshot);

    // Closed without saving: the package's next open finds the files written and zeroes the turn
    // it still records; its save ends the journal.
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Catalog")));
    pressAlertButton(QStringLiteral("Save changes before closing?"), QStringLiteral("Don't Save"));
    ASSERT_TRUE(waitUntil([&] { return items().empty(); }));
    ASSERT_TRUE(openChecked(package));
    ASSERT_TRUE(waitUntil([&] { return itemTitled(QStringLiteral("c.jpg"))->rotationDegrees == 0; }))
        << statusLine().toStdString();
    expectEachTurnShownOnce(6);
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    ASSERT_TRUE(waitUntil([&] { return testing::rotationJournals().isEmpty(); })) << statusLine().toStdString();
    closeCatalog();
    ASSERT_TRUE(openChecked(package));
    expectEachTurnShownOnce(6);
    EXPECT_FALSE(document().session()->hasUnsavedChanges());
}

TEST_F(LegacyCatalogsEndToEnd, SavedAsAPackageAJSONCatalogRenamesItsOriginals)
{
    ASSERT_TRUE(openChecked(writeSnapshot("Trip.json")));
    const QString package = saveAsPackage();
    testing::renameAllOriginals(*this);
    const QStringList renamed{"001-a.jpg", "002-b.jpg", "003-c.jpg"};
    EXPECT_EQ(QDir(testing::pathText(folder.path() / "Photos")).entryList(QDir::Files | QDir::Hidden), renamed);
    ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Save Catalog")));
    ASSERT_TRUE(waitUntil([&] { return testing::renameJournals().isEmpty(); })) << statusLine().toStdString();
    closeCatalog();
    ASSERT_TRUE(openChecked(package));
    QStringList recorded;
    for (const BrowserItem &item : items())
        recorded << item.fileURL->fileName();
    recorded.sort();
    EXPECT_EQ(recorded, renamed);
}

} // namespace
} // namespace pondlark
