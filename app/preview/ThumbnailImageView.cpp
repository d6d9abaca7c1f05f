/*
 * Turns a browser item into a thumbnail request and keeps a view supplied with a picture for it.
 * ThumbnailImageView hands its item to a ThumbnailImageSlot, which tries the loader's cache first
 * and otherwise asks the loader after a delay; the answer returns through the main thread and is
 * applied, which triggers a repaint. Late answers are held off by a stop source renewed for each
 * load and by a weak pointer that expires with the slot. The receiver has to be set before the
 * first request, since a load is scheduled only when there is one.
 */
#include "preview/ThumbnailImageView.h"

#include "preview/BrowserItemImage.h"

#include "diagnostics/ApplicationLog.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/MainThread.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QByteArray>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include <chrono>

namespace pondlark {

QUuid thumbnailRequestID(const Uuid &id)
{
    // fromRfc4122 reads the bytes most significant first and gives a null id unless there are
    // exactly 16 of them.
    const auto &bytes = id.bytes();
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes.data()),
                                             static_cast<qsizetype>(bytes.size())));
}

bool thumbnailPrefersOriginalFile(const BrowserItem &item, bool allowsOriginalFileFallback)
{
    return allowsOriginalFileFallback && (item.isVideo() || item.isAudio()) && !item.thumbnailData &&
           !item.thumbnailFileURL;
}

ThumbnailImageRequest thumbnailImageRequest(const BrowserItem &item, double thumbnailSize,
                                            bool allowsOriginalFileFallback, bool prefersOriginalFile)
{
    // The catalog's own request of the item, at the bucket's size and with this view's rights.
    ThumbnailImageRequest request =
        ThumbnailPreviewBuilder::previewRequest(item, thumbnailPixelSizeBucket(thumbnailSize));
    // The caller's right can only take availability away: a request built as unavailable stays so
    // even when the fallback is allowed.
    request.originalFileIsAvailable = allowsOriginalFileFallback && request.originalFileIsAvailable;
    request.allowsOriginalFileFallback = allowsOriginalFileFallback;
    request.prefersOriginalFile = prefersOriginalFile;
    return request;
}

void drawFittedImage(QPainter &painter, const QRectF &rect, const QImage &image)
{
    if (image.isNull() || rect.isEmpty())
        return;
    // A 400x200 image in a 100x100 rect becomes 100x50 and starts 25 below the top. An image
    // smaller than the rect is enlarged in the same way.
    const QSizeF size = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

// What a running load needs after its slot is gone: nothing but to know that it is.
struct ThumbnailImageSlot::Shared {};

ThumbnailImageSlot::ThumbnailImageSlot(ThumbnailImageLoader *loader)
    : loader_(loader ? loader : &ThumbnailImageLoader::shared()), shared_(std::make_shared<Shared>())
{
}

ThumbnailImageSlot::~ThumbnailImageSlot()
{
    stop_.request_stop();
}

void ThumbnailImageSlot::setImageApplied(QObject *receiver, std::function<void()> applied)
{
    receiver_ = receiver;
    applied_ = std::move(applied);
}

namespace {

bool diagnosticsOn()
{
    return PerformanceDiagnostics::shared().isEnabled();
}

} // namespace

void ThumbnailImageSlot::apply(const QImage &image, const QString &key, const QString &signpost)
{
    const bool timed = diagnosticsOn();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    image_ = image;
    imageKey_ = key;
    if (applied_)
        applied_();
    if (timed)
        PerformanceDiagnostics::shared().record(signpost, request_.sourceDescription(), start, 0.008);
}

void ThumbnailImageSlot::setRequest(const ThumbnailImageRequest &request)
{
    const QString key = request.memoryCacheKey();
    // An unchanged key leaves the image and a running load alone; an empty key never counts as
    // unchanged.
    if (key == key_ && !key_.isEmpty())
        return;
    request_ = request;
    key_ = key;
    if (auto cached = loader_->cachedImage(request_, true))
        apply(*cached, key_, QStringLiteral("thumbnail.gridApply.changedCached"));
    else
        image_.reset();
    startLoad();
}

void ThumbnailImageSlot::startLoad()
{
    stop_.request_stop();
    // A stopped source cannot be used again, so the new load gets its own. Tokens of the earlier
    // load stay stopped, which drops its late answer.
    stop_ = std::stop_source();
    // A hit here ends the work. The looser lookup below only bridges the wait, and the load still
    // goes ahead after it.
    if (auto exact = loader_->cachedImage(request_, false)) {
        apply(*exact, key_, QStringLiteral("thumbnail.gridApply.cached"));
        return;
    }
    if (auto smaller = loader_->cachedImage(request_, true))
        apply(*smaller, key_, QStringLiteral("thumbnail.gridApply.fallback"));
    // The cast cuts off fractions of a millisecond: 1,500,000 ns becomes a wait of 1 ms.
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::nanoseconds(request_.loadDelayNanoseconds()));
    const std::stop_token stop = stop_.get_token();
    const std::weak_ptr<Shared> alive = shared_;
    const ThumbnailImageRequest request = request_;
    const QString key = key_;
    QObject *context = receiver_ ? receiver_.data() : nullptr;
    const auto load = [this, alive, stop, request, key, context] {
        if (stop.stop_requested() || alive.expired())
            return;
        // The timer is dropped when its context is destroyed, so the raw pointer is still valid
        // here; from now on the QPointer notices the end of the owner.
        const QPointer<QObject> guard = context;
        loader_->image(
            request, ThumbnailImageLoadPriority::grid,
            [this, alive, stop, key, guard](std::optional<QImage> image) {
                if (!image)
                    return;
                // Back on the main thread, where the slot and its owner may since have gone.
                postToMainThread(guard, [this, alive, stop, key, image = *image](QObject &) {
                    // Expiry is tested first, because key_ belongs to the slot and may be read
                    // only while the slot exists.
                    if (alive.expired() || stop.stop_requested() || key != key_)
                        return;
                    apply(image, key, QStringLiteral("thumbnail.gridApply.loaded"));
                    logFirstVisibleThumbnail();
                });
            },
            stop);
    };
    if (context)
        QTimer::singleShot(delay, context, load);
}

std::optional<QImage> ThumbnailImageSlot::currentImage() const
{
    // Both tests are needed, as setRequest clears image_ but leaves the old imageKey_. Without a
    // matching image the cache is asked on each call, so a picture that has reached it since can
    // be drawn at the next paint.
    if (image_ && imageKey_ == key_)
        return image_;
    return loader_->cachedImage(request_, true);
}

ThumbnailImageView::ThumbnailImageView(QWidget *parent, ThumbnailImageLoader *loader)
    : QWidget(parent), slot_(loader)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    slot_.setImageApplied(this, [this] { update(); });
}

void ThumbnailImageView::setItem(const BrowserItem &item, double thumbnailSize, bool allowsOriginalFileFallback)
{
    item_ = item;
    slot_.setRequest(thumbnailImageRequest(item, thumbnailSize, allowsOriginalFileFallback,
                                           thumbnailPrefersOriginalFile(item, allowsOriginalFileFallback)));
}

void ThumbnailImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<QImage> image = slot_.currentImage();
    if (!image) {
        drawThumbnailPlaceholder(painter, rect(), item_, palette());
        return;
    }
    drawFittedImage(painter, rect(), *image);
}

} // namespace pondlark
