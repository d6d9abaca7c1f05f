// Catalogs of the older formats, opened through the File menu of a real catalog window: a legacy
// JSON snapshot opens under its own name, takes a rating from the keyboard, is saved back into
// the same file by Save Catalog and reopens with it; an iView catalog opens with its records and
// the summary of what it held; a damaged snapshot leaves the window as it was.
#include "app/catalog/CatalogPackageFixture.h"
#include "app/legacy/IViewCatalogBuilder.h"
#include "support/EndToEndProgram.h"
#include "support/FileBytes.h"

#include "legacy/LegacyCatalogWriter.h"
#include "legacy/LegacyJSONCatalogReading.h"
#include "legacy/PondlarkCatalogSnapshot.h"

namespace pondlark {
namespace {

using testing::readFile;
using testing::waitUntil;
using testing::writeFile;

class LegacyCatalogsEndToEnd : public testing::EndToEndProgram {
protected:
    // A snapshot of three pictures that exist in the test's folder.
    QString writeSnapshot(const char *name)
    {
        std::vector<BrowserItem> shown;
        for (const char *picture : {"a.jpg", "b.jpg", "c.jpg"}) {
            const auto path = folder.path() / "Photos" / picture;
            std::filesystem::create_directories(path.parent_path());
            writeFile(testing::pathText(path), testing::jpegBytes(32, 24, Qt::darkCyan));
            BrowserItem item = testing::itemAt(testing::pathText(path));
            item.title = QString::fromLatin1(picture);
            shown.push_back(std::move(item));
        }
        PondlarkCatalogSnapshot snapshot;
        snapshot.schemaVersion = PondlarkCatalogSnapshot::currentSchemaVersion;
        snapshot.savedAt = 1700000000;
        snapshot.items = LegacyCatalogWriter::savedItems(shown);
        const QString file = testing::pathText(folder.path() / name);
        writeFile(file, QByteArray::fromStdString(snapshot.encoded()));
        return file;
    }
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

} // namespace
} // namespace pondlark
