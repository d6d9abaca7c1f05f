// Small shows for the playback tests: items, a timer whose clock the test steps, and a loader
// that records what the preheat asks for instead of decoding.
#pragma once

#include "slideshow/SlideshowController.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark::testing {

inline BrowserItem slideItem(const QString &name, BrowserItemOriginalStatus status = BrowserItemOriginalStatus::available)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = name;
    item.fileURL = QUrl::fromLocalFile(QStringLiteral("/photos/") + name);
    item.originalStatus = status;
    return item;
}

inline std::vector<BrowserItem> slideItems(int count)
{
    std::vector<BrowserItem> items;
    for (int index = 0; index < count; ++index)
        items.push_back(slideItem(QStringLiteral("p%1.jpg").arg(index)));
    return items;
}

// The autoplay clock of a test: nothing fires until the test moves time on.
struct SteppedClock {
    std::chrono::milliseconds now{0};
    std::optional<std::chrono::milliseconds> due;
    std::function<void()> fire;
    int starts = 0;

    void advance(std::chrono::milliseconds by)
    {
        const std::chrono::milliseconds until = now + by;
        while (due && *due <= until) {
            now = *due;
            due.reset();
            const std::function<void()> firing = fire;
            firing();
        }
        now = until;
    }
};

class SteppedTimer final : public SlideshowTimer {
public:
    explicit SteppedTimer(SteppedClock &clock) : clock_(clock) {}
    void start(std::chrono::milliseconds wait, std::function<void()> fire) override
    {
        ++clock_.starts;
        clock_.due = clock_.now + wait;
        clock_.fire = std::move(fire);
    }
    void stop() override { clock_.due.reset(); }
    bool isActive() const override { return clock_.due.has_value(); }

private:
    SteppedClock &clock_;
};

// The preheat's loader: each job is kept until the test runs it; each load is recorded.
struct RecordingLoader {
    std::vector<std::function<void()>> jobs;
    std::vector<ThumbnailImageRequest> loaded;

    SlideImageLoading loading()
    {
        return {[this](std::function<void()> job) { jobs.push_back(std::move(job)); },
                [this](const ThumbnailImageRequest &request, std::stop_token) { loaded.push_back(request); }};
    }
    void runJobs()
    {
        for (const std::function<void()> &job : jobs)
            job();
        jobs.clear();
    }
};

struct ShowOptions {
    int itemCount = 3;
    std::int64_t start = 0;
    bool titlePage = false;
    bool loop = false;
    bool random = false;
    bool autoPlay = false;
    double interval = 5;
};

inline SlideshowSettings showSettings(const ShowOptions &options)
{
    SlideshowSettings settings;
    settings.titlePageEnabled = options.titlePage;
    settings.titleLines = {QStringLiteral("  A line  "), QStringLiteral("   ")};
    settings.loop = options.loop;
    settings.random = options.random;
    settings.autoPlay = options.autoPlay;
    settings.intervalSeconds = options.interval;
    return settings;
}

// A show whose random draws always keep the order (the start first, then ascending) and whose
// loader and clock are the test's.
inline std::unique_ptr<SlideshowController> makeShow(SlideshowController::Start start, SteppedClock &clock,
                                                     RecordingLoader &loader)
{
    start.randomIndex = [](std::int64_t count) { return count - 1; };
    start.timer = std::make_unique<SteppedTimer>(clock);
    start.imageLoading = loader.loading();
    // Every original readable unless the test named which.
    if (start.originalReadable.empty())
        start.originalReadable.assign(start.items.size(), 1);
    return std::make_unique<SlideshowController>(std::move(start));
}

inline SlideshowController::Start showStart(const ShowOptions &options)
{
    SlideshowController::Start start;
    start.items = slideItems(options.itemCount);
    start.startIndex = options.start;
    start.title = QStringLiteral("Show");
    start.settings = showSettings(options);
    return start;
}

} // namespace pondlark::testing
