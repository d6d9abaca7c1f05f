// Save As with the store: a presentation's still made from an original that is gone by the time of
// the Save As travels into the new package, is found there on load and is kept by the next save.
#include "catalog/PondlarkCatalogSave.h"
#include "catalog/PondlarkCatalogStore.h"

#include "app/catalog/CatalogPackageFixture.h"
#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

QUrl urlOf(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PresentationAssetSaveAsTests, AStillWhoseOriginalIsGoneTravelsIntoTheNewPackage)
{
    testing::TemporaryDirectory folder;
    const std::filesystem::path original = folder.path() / "Originals" / "photo.jpg";
    std::filesystem::create_directories(original.parent_path());
    {
        const QByteArray bytes = testing::jpegBytes(320, 200, Qt::darkBlue);
        QFile file(QString::fromStdString(original.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    PondlarkCatalogDocument content;
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("photo.jpg");
    item.fileURL = urlOf(original);
    item.thumbnailData = testing::jpegBytes(32, 20, Qt::red);
    content.items = {item};
    SavedSlideshow show;
    show.id = Uuid::random();
    show.title = QStringLiteral("Show");
    show.items.push_back({Uuid::random(), item.id, std::nullopt, std::nullopt, std::nullopt});
    content.savedSlideshows = {show};

    const std::filesystem::path first = folder.path() / "First.plk";
    ASSERT_EQ(PondlarkCatalogStore::savePackage(content, urlOf(first), {}).presentationAssetsGenerated, 1);
    const PondlarkCatalogDocument loaded = PondlarkCatalogStore::load(urlOf(first));
    ASSERT_TRUE(loaded.items[0].presentationAssetFileURL);
    const QByteArray still = contents(loaded.items[0].presentationAssetFileURL->toLocalFile());
    ASSERT_FALSE(still.isEmpty());

    // The original goes offline; Save As keeps the still made from it, not one from the thumbnail.
    std::filesystem::remove(original);
    content.items = loaded.items;
    const std::filesystem::path second = folder.path() / "Second.plk";
    const PondlarkCatalogWriteSummary saved = PondlarkCatalogStore::savePackage(content, urlOf(second), {});
    EXPECT_EQ(saved.presentationAssetsReused, 1);
    EXPECT_EQ(saved.presentationAssetsGenerated, 0);
    const PondlarkCatalogDocument copy = PondlarkCatalogStore::load(urlOf(second));
    EXPECT_EQ(copy.presentationAssetCount, 1);
    ASSERT_TRUE(copy.items[0].presentationAssetFileURL);
    const QString copied = copy.items[0].presentationAssetFileURL->toLocalFile();
    EXPECT_TRUE(copied.startsWith(QString::fromStdString(second.string()) + u'/'));
    EXPECT_EQ(contents(copied), still);
    EXPECT_EQ(copy.orphanPresentationAssetCount, 0);

    // The new package's own save keeps it, and the first package still has its own.
    content.items = copy.items;
    EXPECT_EQ(PondlarkCatalogStore::savePackage(content, urlOf(second), {}).presentationAssetsReused, 1);
    EXPECT_EQ(contents(loaded.items[0].presentationAssetFileURL->toLocalFile()), still);
}

} // namespace
} // namespace pondlark
