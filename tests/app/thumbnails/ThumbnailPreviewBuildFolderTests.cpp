// Previews of a generated import folder (camera JPEGs, DNGs with previews, a film, a PDF and a
// FIFO under an image's name) built through the thumbnail loader: the visible grid fills first,
// progress reaches the log, and a second build reuses what the disk cache holds.
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include "app/diagnostics/LogReading.h"
#include "app/metadata/MediaFixtures.h"
#include "diagnostics/ApplicationLog.h"
#include "platform/StandardLocations.h"
#include "support/TemporaryDirectory.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

using namespace pondlark;

namespace {

constexpr int cameraJPEGCount = 110;

// A JPEG with detail everywhere, so that it decodes like a photograph rather than a flat field.
bool writeCameraJPEG(const QString &path, int index)
{
    QImage image(960, 640, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(index + 1));
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(64));
            line[x] = qRgb((x + index * 7) % 192 + noise, (y * 3) % 192 + noise, (x ^ y) % 192 + noise);
        }
    }
    return image.save(path, "JPEG", 90);
}

bool writePDF(const QString &path)
{
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("Pondlark"));
    return painter.end();
}

bool writeFilm(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=320x240:d=1:r=10",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

BrowserItem importedItem(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QFileInfo(path).fileName();
    item.subtitle = QFileInfo(path).absolutePath();
    item.fileURL = QUrl::fromLocalFile(path);
    item.originalStatus = BrowserItemOriginalStatus::available;
    const QFileInfo info(path);
    item.filesystemModifiedAt = static_cast<double>(info.lastModified().toMSecsSinceEpoch()) / 1000.0;
    return item;
}

class ThumbnailPreviewBuildFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString base = QString::fromStdString(folder.path().string());
        for (int index = 0; index < cameraJPEGCount; ++index) {
            const QString path = base + QStringLiteral("/IMG_%1.JPG").arg(index + 1, 4, 10, QLatin1Char('0'));
            ASSERT_TRUE(writeCameraJPEG(path, index));
            items.push_back(importedItem(path));
        }
        for (int index = 0; index < 4; ++index) {
            const QString path = base + QStringLiteral("/RAW_%1.dng").arg(index + 1);
            ASSERT_TRUE(fixtures::writeFile(path, fixtures::tinyDNG()));
            items.push_back(importedItem(path));
        }
        const QString film = base + QStringLiteral("/clip.mp4");
        ASSERT_TRUE(writeFilm(film));
        items.push_back(importedItem(film));
        const QString pdf = base + QStringLiteral("/brochure.pdf");
        ASSERT_TRUE(writePDF(pdf));
        items.push_back(importedItem(pdf));
        // A hostile file: reading it would block for ever.
        const QString fifo = base + QStringLiteral("/stuck.jpg");
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        items.push_back(importedItem(fifo));
    }

    void TearDown() override
    {
        if (const auto cache = ThumbnailImageLoader::diskCacheDirectory())
            QDir(*cache).removeRecursively();
    }

    // Builds with the program's loader, noting the order in which the workers take the previews
    // up: the order the build chose, which a busy machine cannot reorder as it can their ends.
    ThumbnailPreviewBuildResult buildPreviews(const std::vector<BrowserItem> &newItems, int workers,
                                              const ThumbnailViewportPriority::Snapshot &viewport)
    {
        completed.clear();
        ThumbnailPreviewServices services = ThumbnailPreviewServices::standard();
        const auto generate = services.generate;
        services.generate = [this, generate](const ThumbnailImageRequest &request,
                                             const ThumbnailCancellationTest &stop) {
            {
                const std::lock_guard guard(lock);
                completed.push_back(request.id);
            }
            return generate(request, stop);
        };
        services.viewportSnapshot = [viewport] { return viewport; };
        // The budget's clock stands still: on a loaded machine a decode may take longer than an
        // item's budget, and which items come out ready must not depend on that.
        services.uptimeNanoseconds = [] { return std::uint64_t{0}; };
        return ThumbnailPreviewBuilder::build(newItems, 320, workers, QThread::LowPriority, {}, services);
    }

    static QUuid requestID(const BrowserItem &item) { return ThumbnailPreviewBuilder::previewRequest(item, 320).id; }

    pondlark::testing::TemporaryDirectory folder;
    std::vector<BrowserItem> items;
    std::mutex lock;
    std::vector<QUuid> completed;
};

} // namespace

TEST_F(ThumbnailPreviewBuildFolder, AnEmptyCatalogFillsItsVisibleGridFirstAndReusesTheCacheNextTime)
{
    // The grid shows the film, the PDF, two DNGs and the last JPEGs, in its own order.
    const std::size_t total = items.size();
    std::vector<BrowserItem> grid{items[total - 3], items[total - 2], items[cameraJPEGCount], items[cameraJPEGCount + 1]};
    for (int index = cameraJPEGCount - 1; index >= cameraJPEGCount - 8; --index)
        grid.push_back(items[static_cast<std::size_t>(index)]);
    ThumbnailViewportPriority::Snapshot viewport;
    for (const BrowserItem &item : grid)
        viewport.visible.push_back(requestID(item));

    const auto first = buildPreviews(items, 1, viewport);
    EXPECT_EQ(first.totalItems, static_cast<std::int64_t>(total));
    EXPECT_EQ(first.processedItems, first.totalItems);
    EXPECT_EQ(first.reusedItems, 0);
    // Every JPEG, DNG and the film; the FIFO fails without holding the build (the PDF is up to
    // the decoders).
    EXPECT_GE(first.readyItems, cameraJPEGCount + 4 + 1);
    EXPECT_GE(first.failedItems, 1);
    EXPECT_EQ(first.readyItems + first.failedItems, first.totalItems);
    EXPECT_TRUE(first.missingOriginalFileItemIDs.empty());
    ASSERT_EQ(completed.size(), total);
    for (std::size_t position = 0; position < grid.size(); ++position)
        EXPECT_EQ(completed[position], requestID(grid[position])) << position;
    EXPECT_EQ(completed[grid.size()], requestID(items[0]));

    const QStringList progress = pondlark::testing::messagesStartingWith(
        pondlark::testing::logMessages(indexingLogURL()), QStringLiteral("PREVIEW-PROGRESS "));
    ASSERT_FALSE(progress.isEmpty());
    // A line every hundred items; on a slow machine one after ten seconds may come before it.
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [&](const QString &line) {
                                return line.startsWith(
                                    QStringLiteral("PREVIEW-PROGRESS processed=100/%1 ").arg(total));
                            }),
              1)
        << progress.join(QLatin1Char('\n')).toStdString();

    // Every original that was decoded left its cache file; those items cost nothing now.
    const auto second = buildPreviews(items, 4, viewport);
    EXPECT_EQ(second.reusedItems, first.readyItems);
    EXPECT_EQ(second.readyItems, first.readyItems);
    EXPECT_EQ(second.processedItems, second.totalItems);
    EXPECT_EQ(completed.size(), static_cast<std::size_t>(first.failedItems));
}

TEST_F(ThumbnailPreviewBuildFolder, ALargeCatalogGridOfOldAndNewItemsFillsItsNewItemsFirst)
{
    // New items appended after 100,000 catalog items: the grid shows the last old ones beside the
    // first new ones, and the rows around it are old items.
    ThumbnailViewportPriority::Snapshot viewport;
    std::vector<QUuid> oldItems(100'000);
    for (QUuid &id : oldItems)
        id = QUuid::createUuid();
    viewport.visible.assign(oldItems.end() - 30, oldItems.end());
    for (std::size_t index = 0; index < 12; ++index)
        viewport.visible.push_back(requestID(items[index]));
    viewport.nearby.assign(oldItems.end() - 5'000, oldItems.end() - 30);
    for (std::size_t index = 12; index < 24; ++index)
        viewport.nearby.push_back(requestID(items[index]));

    const int workers = 3;
    const auto result = buildPreviews(items, workers, viewport);
    EXPECT_EQ(result.processedItems, static_cast<std::int64_t>(items.size()));
    ASSERT_EQ(completed.size(), items.size());
    // With three workers the first 24 picks are the grid's, so they are noted among the first 26.
    std::vector<QUuid> early(completed.begin(), completed.begin() + 24 + workers - 1);
    for (std::size_t index = 0; index < 24; ++index)
        EXPECT_NE(std::find(early.begin(), early.end(), requestID(items[index])), early.end()) << index;
    // The visible ones come before those nearby, give or take the workers in flight.
    const auto positionOf = [&](std::size_t index) {
        return std::find(completed.begin(), completed.end(), requestID(items[index])) - completed.begin();
    };
    EXPECT_LT(positionOf(0), positionOf(23));
    EXPECT_LT(positionOf(11), 12 + workers);
}
