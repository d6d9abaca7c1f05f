// What the grid tests share: items, their input, a shown grid of a known size, a thumbnail
// loader that answers from a map the test fills, and a way to let queued work run.
#pragma once

#include "grid/MediaGridController.h"
#include "grid/MediaGridThumbnailLoading.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <vector>

namespace pondlark::testing {

inline BrowserItem gridItem(int number)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QStringLiteral("IMG_%1.JPG").arg(number, 4, 10, QLatin1Char('0'));
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

inline std::vector<BrowserItem> gridItems(int count)
{
    std::vector<BrowserItem> items;
    items.reserve(std::size_t(count));
    for (int number = 0; number < count; ++number)
        items.push_back(gridItem(number));
    return items;
}

inline BrowserItemsInput itemsInput(std::vector<BrowserItem> items, std::int64_t revision = 1)
{
    return BrowserItemsInput(std::make_shared<const std::vector<BrowserItem>>(std::move(items)), revision);
}

inline MediaGridState stateWith(const std::vector<BrowserItem> &items, std::int64_t revision = 1)
{
    MediaGridState state;
    state.itemsInput = itemsInput(items, revision);
    return state;
}

// Runs what is already due (posted events, queued calls, zero-interval timers and what they post
// in turn) without waiting for time to pass, so a test's "nothing more happens" does not hang on
// the machine's speed.
inline void processPendingEvents()
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline bool waitFor(const std::function<bool()> &condition, int milliseconds = eventTimeoutMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// The grid shown offscreen at a window's default size, its thumbnails from a fake loader.
struct ShownGrid {
    explicit ShownGrid(QSize size = QSize(1180, 760))
    {
        controller.collectionView()->resize(size);
        controller.collectionView()->show();
        processPendingEvents();
    }
    QWidget &viewport() { return *controller.collectionView()->viewport(); }
    int scrollOffset() { return controller.collectionView()->verticalScrollBar()->value(); }
    void render()
    {
        QImage image(viewport().size(), QImage::Format_ARGB32_Premultiplied);
        viewport().render(&image);
    }

    MediaGridController controller;
};

// Answers cached lookups by pixel size from `cached`, and loads from `loadable` (nothing when
// absent); every call is recorded.
class FakeThumbnailLoader : public MediaGridThumbnailLoading {
public:
    std::optional<QImage> cachedImage(const ThumbnailImageRequest &request, bool allowsSmaller) const override
    {
        cachedCalls.push_back({request, allowsSmaller});
        for (auto size = cached.constBegin(); size != cached.constEnd(); ++size) {
            if (size.key() == request.maxPixelSize || size.key() > request.maxPixelSize)
                return size.value();
        }
        if (allowsSmaller && !cached.isEmpty())
            return cached.last();
        return std::nullopt;
    }
    void loadImage(const ThumbnailImageRequest &request, ThumbnailImageLoadPriority priority, std::stop_token stop,
                   Completion completion) override
    {
        loads.push_back({request, priority});
        if (stop.stop_requested())
            return;
        completion(loadable);
    }

    struct CachedCall {
        ThumbnailImageRequest request;
        bool allowsSmaller;
    };
    struct Load {
        ThumbnailImageRequest request;
        ThumbnailImageLoadPriority priority;
    };
    QMap<int, QImage> cached;
    std::optional<QImage> loadable;
    mutable std::vector<CachedCall> cachedCalls;
    std::vector<Load> loads;
};

inline QImage solidImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace pondlark::testing
