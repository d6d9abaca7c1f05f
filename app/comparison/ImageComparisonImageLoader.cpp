// Running a pane's loads in order and dropping the stale ones.
#include "comparison/ImageComparisonImageLoader.h"

#include "originals/OriginalLocations.h"
#include "platform/UtilityPriority.h"
#include "thumbnails/ThumbnailImageLoader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace pondlark {

ImageComparisonImageLoader::Services ImageComparisonImageLoader::Services::standard()
{
    Services services;
    // Captures nothing, so it can run on a pool thread without touching any loader.
    services.resolvePath = [](const QString &path) { return OriginalLocations::existingFilePath(path); };
    services.imageSource = [](const ThumbnailImageRequest &request, Completion completion) {
        ThumbnailImageLoader::shared().image(request, ThumbnailImageLoadPriority::preview, std::move(completion));
    };
    services.gate = &ImageComparisonLoadGate::shared();
    return services;
}

ImageComparisonImageLoader::ImageComparisonImageLoader(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services))
{
    // load uses the gate without a null test, so a missing one is filled in here. A missing
    // resolvePath is allowed and just skips the disk lookup; imageSource must be set, as decode
    // calls it directly.
    if (!services_.gate)
        services_.gate = &ImageComparisonLoadGate::shared();
}

// The held permits go back with the attempts.
ImageComparisonImageLoader::~ImageComparisonImageLoader() = default;

void ImageComparisonImageLoader::forgetFailures(const ImageComparisonImageRequest &request)
{
    if (request.original)
        ThumbnailImageLoader::shared().forgetFailure(*request.original);
    ThumbnailImageLoader::shared().forgetFailure(request.preview);
}

void ImageComparisonImageLoader::publish(std::optional<QImage> image, Source source)
{
    image_ = std::move(image);
    source_ = source;
    Q_EMIT changed();
}

void ImageComparisonImageLoader::load(const ImageComparisonImageRequest &request)
{
    // Attempts still waiting for a permit will pass their turn on; only running ones stay.
    std::erase_if(attempts_, [](const auto &entry) { return !entry.second.permit; });
    // The new number makes every earlier token stale, and the fresh stop source undoes an earlier
    // cancel: after cancelling load 3, load 4 is current again.
    const int token = ++generation_;
    stop_ = std::stop_source();
    // Must be stored before acquire, which runs the grant at once when a permit is free and looks
    // the attempt up by token.
    attempts_.emplace(token, Attempt{request, {}, false});
    publish(std::nullopt, Source::loading);
    QPointer<ImageComparisonImageLoader> weak(this);
    services_.gate->acquire(
        // A load superseded or cancelled while it waited passes its turn on.
        [weak, token] { return weak && weak->isCurrent(token); },
        [weak, token](ImageComparisonLoadGate::Permit permit) {
            // Returning early destroys the permit, which hands it to the next waiter or frees it.
            if (!weak)
                return;
            const auto found = weak->attempts_.find(token);
            // An immediate grant never asks whether the load is still wanted. If a slot on changed
            // cancelled or restarted the pane meanwhile, the attempt is gone and the permit goes
            // back here.
            if (found == weak->attempts_.end())
                return;
            found->second.permit = std::move(permit);
            weak->start(token);
        });
}

void ImageComparisonImageLoader::cancel()
{
    // The image and source stay as they were and changed is not emitted. An answer that arrives
    // later finds no attempt and is ignored.
    stop_.request_stop();
    // Only the superseded attempts still awaiting an answer stay, to hold their permits until then.
    const auto current = attempts_.find(generation_);
    if (current != attempts_.end())
        attempts_.erase(current);
}

void ImageComparisonImageLoader::start(int token)
{
    if (!isCurrent(token)) {
        attempts_.erase(token);
        return;
    }
    Attempt &attempt = attempts_.at(token);
    if (attempt.request.original) {
        // Tells answered which of the two requests its answer belongs to.
        attempt.triedOriginal = true;
        loadImage(token, *attempt.request.original);
    } else {
        loadImage(token, attempt.request.preview);
    }
}

void ImageComparisonImageLoader::loadImage(int token, const ThumbnailImageRequest &request)
{
    // The preview request has prefersOriginalFile off, so it goes straight to decode; only an
    // original needs its path looked up.
    if (!request.prefersOriginalFile || !request.filePath || !services_.resolvePath) {
        decode(token, request);
        return;
    }
    QPointer<ImageComparisonImageLoader> weak(this);
    const ResolvePath resolve = services_.resolvePath;
    // The file test may block on the disk, so it leaves the main thread. The closure works on
    // copies, and weak is only followed once back on the main thread.
    startOnPool(*QThreadPool::globalInstance(), [weak, token, request, resolve] {
        std::optional<QString> resolved = resolve(*request.filePath);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, token, request, resolved = std::move(resolved)] {
                // Gone with a cancel: nothing is asked for.
                if (!weak || !weak->attempts_.contains(token))
                    return;
                // The test above is for presence, not for being current: a superseded load still
                // decodes, and answered then drops it with its permit. When no path was found the
                // request goes on unchanged, so a failure takes the usual way to the preview.
                ThumbnailImageRequest located = request;
                if (resolved) {
                    located.filePath = *resolved;
                    located.sourceDisplayName = QFileInfo(*resolved).fileName();
                }
                weak->decode(token, located);
            },
            Qt::QueuedConnection);
    });
}

void ImageComparisonImageLoader::decode(int token, const ThumbnailImageRequest &request)
{
    QPointer<ImageComparisonImageLoader> weak(this);
    services_.imageSource(request, [weak, token](std::optional<QImage> image) {
        // The source may answer on a decode worker, or at once on this thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, token, image = std::move(image)]() mutable {
                if (weak)
                    weak->answered(token, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void ImageComparisonImageLoader::answered(int token, std::optional<QImage> image)
{
    const auto found = attempts_.find(token);
    if (found == attempts_.end())
        return;
    // A newer load has taken over; erasing the attempt is what gives its permit back.
    if (!isCurrent(token)) {
        attempts_.erase(found);
        return;
    }
    // A null picture counts as a failure, so it too leads to the preview.
    if (image && image->isNull())
        image.reset();
    Attempt &attempt = found->second;
    if (attempt.triedOriginal && !image) {
        // The preview runs under the same permit.
        attempt.triedOriginal = false;
        // With the flag cleared, the next answer is taken as the preview's, so an attempt falls
        // back once at most.
        attempt.request.original.reset();
        loadImage(token, attempt.request.preview);
        return;
    }
    // Read before the erase, which destroys the attempt that the reference points to.
    const bool fromOriginal = attempt.triedOriginal;
    // The permit goes back before the signals, so a waiting load need not wait for the slots to
    // run.
    attempts_.erase(found);
    publish(image, image ? (fromOriginal ? Source::original : Source::preview) : Source::unavailable);
    Q_EMIT finished(token);
}

} // namespace pondlark
