// One save per window, late results ignored, waiters told once, and the items after a save.
#include "catalog/CatalogSaveLifecycle.h"

#include "platform/CancellationError.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(CatalogSaveLifecycleTests, OneSaveAtATimeAndWaitersToldOnceInOrder)
{
    CatalogSaveLifecycle lifecycle;
    const Uuid session = Uuid::random();
    std::vector<std::string> calls;
    EXPECT_FALSE(lifecycle.whenSaveFinishes([&](bool) { calls.push_back("stored while idle"); }));

    const auto ticket = lifecycle.begin(session, [&](bool ok) { calls.push_back(ok ? "starter ok" : "starter no"); });
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(lifecycle.begin(session));
    EXPECT_TRUE(lifecycle.whenSaveFinishes([&](bool ok) { calls.push_back(ok ? "close ok" : "close no"); }));

    // A result for another session is late: nothing happens.
    EXPECT_FALSE(lifecycle.end(*ticket, Uuid::random(), true));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(lifecycle.end(*ticket, session, true, [&] { calls.push_back("controller"); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"controller", "starter ok", "close ok"}));
    EXPECT_FALSE(lifecycle.isRunning());
    EXPECT_FALSE(lifecycle.end(*ticket, session, true));
    EXPECT_EQ(calls.size(), 3u);
}

TEST(CatalogSaveLifecycleTests, StaleTasksAreCancelledAndStoppingTellsFalse)
{
    CatalogSaveLifecycle lifecycle;
    const Uuid session = Uuid::random();
    const auto first = lifecycle.begin(session);
    auto task = std::make_shared<CatalogSaveTask>();
    lifecycle.attachTask(task, *first);
    EXPECT_FALSE(task->isCancelled());

    bool told = true;
    lifecycle.whenSaveFinishes([&](bool ok) { told = ok; });
    lifecycle.stop();
    EXPECT_TRUE(task->isCancelled());
    EXPECT_FALSE(told);
    EXPECT_THROW(task->checkpoint()(CatalogSaveCheckpoint::installingThumbnail), CancellationError);

    const auto second = lifecycle.begin(session);
    auto late = std::make_shared<CatalogSaveTask>();
    lifecycle.attachTask(late, *first);
    EXPECT_TRUE(late->isCancelled());
    EXPECT_TRUE(lifecycle.isCurrent(*second, session));
    EXPECT_FALSE(lifecycle.isCurrent(*first, session));
}

TEST(CatalogSaveLifecycleTests, SavedFileLocations)
{
    BrowserItem kept;
    kept.id = Uuid::random();
    kept.thumbnailFileURL = QUrl::fromLocalFile(QStringLiteral("/p/thumbnails/old.jpg"));
    kept.presentationAssetFileURL = QUrl::fromLocalFile(QStringLiteral("/p/presentation-assets/images/a.jpg"));
    kept.presentationAssetRole = PresentationAssetRole::stillImage;
    BrowserItem moved;
    moved.id = Uuid::random();
    moved.thumbnailData = QByteArray("bytes");
    moved.thumbnailByteRange = BrowserItemByteRange{1, 2};
    std::vector<BrowserItem> items{kept, moved};

    applySavedFileLocations(items, {{moved.id, QStringLiteral("/p/thumbnails/new.jpg")}},
                            {{moved.id, QStringLiteral("/p/presentation-assets/videos/v.mov")}},
                            {{moved.id, PresentationAssetRole::video}});
    EXPECT_EQ(items[0].thumbnailFileURL, kept.thumbnailFileURL);
    EXPECT_FALSE(items[0].presentationAssetFileURL);
    EXPECT_FALSE(items[0].presentationAssetRole);
    EXPECT_FALSE(items[1].thumbnailData);
    EXPECT_FALSE(items[1].thumbnailByteRange);
    EXPECT_EQ(items[1].thumbnailFileURL->toLocalFile(), QStringLiteral("/p/thumbnails/new.jpg"));
    EXPECT_EQ(items[1].presentationAssetRole, PresentationAssetRole::video);

    BrowserItem inMemory;
    inMemory.thumbnailData = QByteArray("x");
    inMemory.fileURL = QUrl::fromLocalFile(QStringLiteral("/o/a.jpg"));
    BrowserItem noOriginal;
    BrowserItem needing;
    needing.id = Uuid::random();
    needing.fileURL = QUrl::fromLocalFile(QStringLiteral("/o/b.jpg"));
    const auto found = itemsNeedingCatalogPreview({inMemory, noOriginal, needing});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, needing.id);
}

} // namespace
} // namespace pondlark
