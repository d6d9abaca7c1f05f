// Dragging items out: which file stands for an item, what a drag carries, and dropped files
// mapping back to item IDs for two minutes.
#include "browser/drag/BrowserItemDragRegistry.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/StandardLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pondlark {
namespace {

// Checks what a drag of browser items carries out of the program and how dropped files find their
// way back to item IDs, using real files in a temporary directory. The registry is driven through
// static functions, so its image folder and payload are shared state that the fixture sets up
// before a test and releases afterwards. Tests start a drag with makePasteboardItems or
// makeItemProviders, read the returned mime data as a receiver would, then ask itemIDs or
// currentPayload what the registry remembers. Thumbnails are written into the DragImageFolder;
// originals are handed out by their own URL.
class BrowserItemDragRegistryTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with paths built
        // from a directory that was never created.
        ASSERT_TRUE(temporary.isValid());
        folder = std::make_unique<DragImageFolder>(temporary.filePath(QStringLiteral("cache")));
        // The registry gets a bare pointer while the fixture keeps ownership, which is why
        // TearDown has to withdraw it before the folder is destroyed.
        BrowserItemDragRegistry::setDragImageFolder(folder.get());
        // A payload stays valid for two minutes, long enough for one left by an earlier test to
        // answer this test's lookups.
        BrowserItemDragRegistry::clearPayload();
    }
    void TearDown() override { BrowserItemDragRegistry::setDragImageFolder(nullptr); }

    // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
    // value. The QFile closes on return, so the bytes are flushed before a caller reads the path.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = temporary.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Both the existing file and the available status matter: with another status the original is
    // passed over even though its file is there.
    BrowserItem itemWithOriginal(const QString &name)
    {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = name;
        item.fileURL = QUrl::fromLocalFile(writeFile(name, "original"));
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    }

    // Declared before folder so that it is destroyed after it, and the directory outlives the
    // object working inside it.
    QTemporaryDir temporary;
    std::unique_ptr<DragImageFolder> folder;
};

// One item loses its sources step by step, so each expectation shows the next choice in line.
TEST_F(BrowserItemDragRegistryTests, DragFileFallsBackFromOriginalToAssetToThumbnail)
{
    BrowserItem item = itemWithOriginal(QStringLiteral("a.jpg"));
    EXPECT_EQ(BrowserItemDragRegistry::dragFileURL(item), item.fileURL);

    // The original's file is still on disk; the status alone rules it out.
    item.originalStatus = BrowserItemOriginalStatus::offline;
    item.presentationAssetFileURL = QUrl::fromLocalFile(writeFile(QStringLiteral("asset.jpg"), "asset"));
    EXPECT_EQ(BrowserItemDragRegistry::dragFileURL(item), item.presentationAssetFileURL);

    // The asset URL is set but nothing was written there, so a URL without a file must fall
    // through to the thumbnail.
    item.presentationAssetFileURL = QUrl::fromLocalFile(temporary.filePath(QStringLiteral("gone.jpg")));
    item.title = QStringLiteral("Summer Trip (2).JPG");
    item.thumbnailFileURL = QUrl::fromLocalFile(writeFile(QStringLiteral("shared.bin"), "0123456789"));
    // The range is half open: bytes 3, 4, 5 and 6 of "0123456789" give "3456". Read as offset and
    // length it would give seven bytes.
    item.thumbnailByteRange = BrowserItemByteRange{3, 7};
    const auto written = BrowserItemDragRegistry::dragFileURL(item);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toLocalFile(),
              folder->path() + QStringLiteral("/Summer-Trip-2-catalog-thumbnail.jpg"));
    QFile file(written->toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("3456"));

    // lstat does not follow links, so the mode is that of the folder itself. Masking with 0777
    // drops the file type bits and leaves access for the owner only.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder->path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The thumbnail file written above still lies in the folder, yet an item with no usable source
    // gets no URL: an earlier result is not reused.
    item.thumbnailFileURL.reset();
    item.thumbnailByteRange.reset();
    EXPECT_EQ(BrowserItemDragRegistry::dragFileURL(item), std::nullopt);
}

// The cases show the naming rules: leading folders and the last extension go, accented letters
// stay, and a run of other characters becomes one hyphen with none left at the ends. Only the last
// extension is cut, so "a.b.c" keeps "a.b" and becomes "a-b".
TEST_F(BrowserItemDragRegistryTests, DragImageFileNames)
{
    BrowserItem item;
    // Fixed because the third title has no letter or digit to keep, and its file name is then
    // built from the ID.
    item.id = *Uuid::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("Summer Trip (2).JPG"), QStringLiteral("Summer-Trip-2-catalog-thumbnail.jpg")},
        {QStringLiteral("/Photos/Été à Zürich.heic"), QStringLiteral("Été-à-Zürich-catalog-thumbnail.jpg")},
        {QStringLiteral("!!! ---.png"),
         QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8-catalog-thumbnail.jpg")},
        {QStringLiteral("a.b.c"), QStringLiteral("a-b-catalog-thumbnail.jpg")},
    };
    for (const auto &[title, expected] : cases) {
        item.title = title;
        EXPECT_EQ(BrowserItemDragRegistry::dragImageFileName(item), expected);
    }
}

TEST_F(BrowserItemDragRegistryTests, GridDragCarriesIDsTextAndFiles)
{
    const BrowserItem first = itemWithOriginal(QStringLiteral("one.jpg"));
    const BrowserItem second = itemWithOriginal(QStringLiteral("two.png"));
    // The caller owns the returned object, so it goes straight into a unique_ptr.
    std::unique_ptr<LazyMimeData> data(
        BrowserItemDragRegistry::makePasteboardItems({first.id, second.id}, {first, second}));
    // The IDs travel twice, in the program's own format and as plain text, and both must decode to
    // the same list in item order.
    EXPECT_EQ(decodeItemIDsFromData(*data->bytes(itemIDsMimeType())), (std::vector{first.id, second.id}));
    EXPECT_EQ(decodeDraggedItemIDs(data->text()), (std::vector{first.id, second.id}));
    EXPECT_EQ(data->urls(), (QList<QUrl>{*first.fileURL, *second.fileURL}));
    EXPECT_EQ(data->bytes(QStringLiteral("image/jpeg")), QByteArray("original"));

    // Another program hands back the files; only items the target knows come back, once each.
    const QList<QUrl> dropped{*second.fileURL, QUrl::fromLocalFile(temporary.filePath("./one.jpg")),
                              *second.fileURL};
    // "./one.jpg" names the same file as "one.jpg" and must match despite the different spelling.
    // The result follows the order of the drop, and the repeated second file counts once.
    EXPECT_EQ(BrowserItemDragRegistry::itemIDs(dropped, {first.id, second.id}),
              (std::vector{second.id, first.id}));
    EXPECT_EQ(BrowserItemDragRegistry::itemIDs(dropped, {first.id}), std::vector{first.id});
}

// Thumbnails are written when a receiver asks for the files, not when the drag starts; the
// receiver gets what an eager write would have given: the written files in item order, without
// the thumbnail that cannot be read, the first file's content, and drops mapping back.
TEST_F(BrowserItemDragRegistryTests, ThumbnailFilesAreWrittenWhenTheReceiverAsks)
{
    const BrowserItem original = itemWithOriginal(QStringLiteral("one.jpg"));
    BrowserItem thumbnail;
    thumbnail.id = Uuid::random();
    thumbnail.title = QStringLiteral("Two.JPG");
    thumbnail.thumbnailData = QByteArray("two thumbnail");
    BrowserItem unreadable;
    unreadable.id = Uuid::random();
    unreadable.title = QStringLiteral("Three.JPG");
    // The URL is set, so the item looks draggable until its thumbnail is actually read.
    unreadable.thumbnailFileURL = QUrl::fromLocalFile(temporary.filePath(QStringLiteral("missing.bin")));

    // Both orders are needed because the first file supplies the image content: once it is an
    // original already on disk, once a thumbnail that has to be written first.
    for (const bool thumbnailFirst : {false, true}) {
        // Removes the thumbnail written in the previous pass, which would otherwise make the check
        // for a late write fail.
        QDir(folder->path()).removeRecursively();
        const std::vector<BrowserItem> items =
            thumbnailFirst ? std::vector{thumbnail, unreadable, original} : std::vector{original, unreadable, thumbnail};
        std::vector<Uuid> ids;
        for (const BrowserItem &item : items)
            ids.push_back(item.id);
        std::unique_ptr<LazyMimeData> data(BrowserItemDragRegistry::makePasteboardItems(ids, items));
        const QString written = folder->path() + QStringLiteral("/Two-catalog-thumbnail.jpg");
        EXPECT_FALSE(QFileInfo::exists(written)) << thumbnailFirst;
        EXPECT_TRUE(data->hasUrls());

        const QList<QUrl> expected = thumbnailFirst
                                         ? QList<QUrl>{QUrl::fromLocalFile(written), *original.fileURL}
                                         : QList<QUrl>{*original.fileURL, QUrl::fromLocalFile(written)};
        EXPECT_EQ(data->urls(), expected) << thumbnailFirst;
        EXPECT_EQ(data->bytes(QStringLiteral("image/jpeg")),
                  thumbnailFirst ? QByteArray("two thumbnail") : QByteArray("original"));
        EXPECT_EQ(BrowserItemDragRegistry::itemIDs(expected, {original.id, thumbnail.id, unreadable.id}),
                  thumbnailFirst ? (std::vector{thumbnail.id, original.id}) : (std::vector{original.id, thumbnail.id}));
    }

    // Nothing could be written: the list carries nothing, and neither does the content.
    std::unique_ptr<LazyMimeData> data(BrowserItemDragRegistry::makePasteboardItems({unreadable.id}, {unreadable}));
    EXPECT_EQ(data->bytes(QStringLiteral("text/uri-list")), std::nullopt);
    EXPECT_EQ(data->bytes(QStringLiteral("image/jpeg")), std::nullopt);
}

// With no file source at all, the file formats are not even offered, unlike the unreadable
// thumbnail above. The payload is recorded all the same, so a drop inside the program still works.
TEST_F(BrowserItemDragRegistryTests, DragWithoutFilesOffersOnlyIDs)
{
    BrowserItem item;
    item.id = Uuid::random();
    std::unique_ptr<LazyMimeData> data(BrowserItemDragRegistry::makePasteboardItems({item.id}, {item}));
    EXPECT_EQ(data->formats(), (QStringList{itemIDsMimeType(), QStringLiteral("text/plain")}));
    EXPECT_FALSE(data->hasUrls());
    ASSERT_TRUE(BrowserItemDragRegistry::currentPayload());
    EXPECT_EQ(BrowserItemDragRegistry::currentPayload()->itemIDs, std::vector{item.id});
}

TEST_F(BrowserItemDragRegistryTests, PayloadLivesTwoMinutes)
{
    const BrowserItem item = itemWithOriginal(QStringLiteral("x.jpg"));
    const auto start = BrowserItemDragRegistry::Clock::now();
    // The time is passed in, so nothing has to wait. Deleting the mime data at once shows that the
    // payload lives in the registry and not in the dragged object.
    delete BrowserItemDragRegistry::makePasteboardItems({item.id}, {item}, start);
    // The limit is inclusive: 120 seconds after the start still matches, 121 does not.
    EXPECT_EQ(BrowserItemDragRegistry::itemIDs({*item.fileURL}, {item.id}, start + std::chrono::seconds(120)),
              std::vector{item.id});
    EXPECT_TRUE(
        BrowserItemDragRegistry::itemIDs({*item.fileURL}, {item.id}, start + std::chrono::seconds(121))
            .empty());
    // Asked as of the start time, the payload would still be fresh. It is gone because the lookup
    // at 121 seconds discarded it, so this check must come last.
    EXPECT_FALSE(BrowserItemDragRegistry::currentPayload(start));
}

TEST_F(BrowserItemDragRegistryTests, ListDragTakesSelectionOrSelectsTheItem)
{
    const BrowserItem a = itemWithOriginal(QStringLiteral("a.jpg"));
    const BrowserItem b = itemWithOriginal(QStringLiteral("b.jpg"));
    const BrowserItem c = itemWithOriginal(QStringLiteral("c.jpg"));
    int selections = 0;
    const auto select = [&selections] { ++selections; };

    std::unique_ptr<LazyMimeData> selected(
        BrowserItemDragRegistry::makeItemProviders(c, {a, b, c}, {c.id, a.id}, select));
    EXPECT_EQ(selections, 0);
    // The selection was given as c, a, but the drag follows the order of the item list: a, c.
    EXPECT_EQ(decodeDraggedItemIDs(selected->text()), (std::vector{a.id, c.id}));
    EXPECT_EQ(selected->urls(), (QList<QUrl>{*a.fileURL, *c.fileURL}));
    EXPECT_EQ(selected->property("suggestedName").toString(), QStringLiteral("2 selected items"));

    std::unique_ptr<LazyMimeData> single(
        BrowserItemDragRegistry::makeItemProviders(b, {a, b, c}, {c.id, a.id}, select));
    // The counter is cumulative: dragging within the selection left it at 0, and dragging b from
    // outside it calls select once and carries b alone.
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(decodeDraggedItemIDs(single->text()), std::vector{b.id});
    EXPECT_EQ(single->property("suggestedName").toString(), QStringLiteral("b.jpg"));
}

TEST_F(BrowserItemDragRegistryTests, PlantedLinkInsteadOfTheFolderIsRefused)
{
    const QString cache = temporary.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QDir().mkpath(cache));
    const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The link sits exactly where the DragImageFolder for this cache expects its own folder.
    ASSERT_TRUE(QFile::link(elsewhere, cache + u'/' + QLatin1String(DragImageFolder::folderName)));
    DragImageFolder planted(cache);
    EXPECT_EQ(planted.write(QStringLiteral("x.jpg"), "bytes"), std::nullopt);
    // Had the link been followed, x.jpg would have landed here.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // The sound folder refuses as well when the name contains a path, since "../x.jpg" would end
    // up beside the folder and not in it.
    EXPECT_EQ(folder->write(QStringLiteral("../x.jpg"), "bytes"), std::nullopt);
}

// Drag images are the program's own cache files, in its own caches folder.
TEST(DragImageFolder, TheSharedFolderIsInTheProgramsCaches)
{
    // Only the path is compared, so the real caches folder is not written to.
    EXPECT_EQ(DragImageFolder::shared().path(),
              StandardLocations::cachesFolder() + QStringLiteral("/Drag Images"));
}

} // namespace
} // namespace pondlark
