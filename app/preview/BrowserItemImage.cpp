#include "preview/BrowserItemImage.h"

#include "appearance/AppPalette.h"
#include "appearance/TintedIcon.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/MainThread.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailPreviewBuilder.h"

#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pondlark {

namespace {

constexpr int previewFallbackPixelSize = 1600;
constexpr int placeholderSymbolPoints = 22;
// Images with a longer side than this get a pyramid; its smallest level is no longer than half.
constexpr int pyramidThreshold = 2048;

} // namespace

QString thumbnailPlaceholderSymbol(const BrowserItem &item)
{
    if (item.kindDisplayName() == QStringLiteral("Movie"))
        return QStringLiteral("film");
    if (item.isAudio())
        return QStringLiteral("waveform");
    return QStringLiteral("photo");
}

void drawThumbnailPlaceholder(QPainter &painter, const QRectF &rect, const BrowserItem &item, const QPalette &palette)
{
    painter.fillRect(rect, AppPalette::well().resolve(palette));
    const QIcon icon = TintedIcon::make(thumbnailPlaceholderSymbol(item), placeholderSymbolPoints,
                                        AppPalette::secondaryText().resolve(palette));
    const QRectF symbol(rect.center().x() - placeholderSymbolPoints / 2.0,
                        rect.center().y() - placeholderSymbolPoints / 2.0, placeholderSymbolPoints,
                        placeholderSymbolPoints);
    icon.paint(&painter, symbol.toRect());
}

// What a running load or pyramid build needs after the view is gone: nothing but to know that it is.
struct BrowserItemImage::Shared {};

BrowserItemImage::BrowserItemImage(QWidget *parent, ThumbnailImageLoader *loader)
    : QWidget(parent), loader_(loader ? loader : &ThumbnailImageLoader::shared()), shared_(std::make_shared<Shared>())
{
    // Mouse input passes through to the widget underneath, so zooming and panning must be driven
    // from outside through setDisplayTransform and setInteracting.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

BrowserItemImage::~BrowserItemImage()
{
    // Leaving the screen is a cancellation, which calls nothing back.
    stop_.request_stop();
}

ThumbnailImageRequest BrowserItemImage::originalRequest(const BrowserItemImageInputs &inputs)
{
    ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(inputs.item, inputs.maxPixelSize);
    // Without a catalog preview (a new catalog before its first save) the original is the one
    // source there is, as it is for the grid's tiles.
    const bool usesOriginal = inputs.prefersOriginalFile || !ThumbnailPreviewBuilder::hasCatalogPreview(inputs.item);
    // Both flags are cleared together when a catalog preview should serve, so the request can
    // neither start with the original nor fall back to it.
    request.originalFileIsAvailable = usesOriginal && request.originalFileIsAvailable;
    request.prefersOriginalFile = inputs.prefersOriginalFile;
    request.allowsOriginalFileFallback = usesOriginal;
    return request;
}

std::optional<ThumbnailImageRequest> BrowserItemImage::previewRequest(const BrowserItemImageInputs &inputs)
{
    if (!inputs.prefersOriginalFile)
        return std::nullopt;
    ThumbnailImageRequest request = ThumbnailPreviewBuilder::previewRequest(
        inputs.item, std::min(inputs.maxPixelSize, previewFallbackPixelSize));
    request.originalFileIsAvailable = false;
    request.prefersOriginalFile = false;
    request.allowsOriginalFileFallback = false;
    return request;
}

std::optional<QSizeF> BrowserItemImage::displayedPixelSize(const QImage &image)
{
    if (image.width() > 0 && image.height() > 0)
        return QSizeF(image.width(), image.height());
    return std::nullopt;
}

QString BrowserItemImage::loadKey() const
{
    return loadKey_;
}

// Two keys separate a different image from a repeated attempt. The load key is the request key
// plus the revision, so raising only the revision reloads while the old image stays on screen,
// whereas a new request key drops the image, its pyramid and the failure flag first. With both
// keys unchanged no load is started or cancelled.
void BrowserItemImage::setInputs(const BrowserItemImageInputs &inputs)
{
    inputs_ = inputs;
    const QString requestKey = originalRequest(inputs_).memoryCacheKey();
    const QString loadKey = requestKey + QLatin1Char('|') + QString::number(inputs_.loadRevision);
    const bool sameRequest = requestKey == requestKey_;
    if (!sameRequest) {
        requestKey_ = requestKey;
        image_.reset();
        pyramid_.clear();
        didFailOriginalLoad_ = false;
        update();
    }
    if (loadKey == loadKey_)
        return;
    // A raised revision is a fresh attempt: a failure remembered for the request does not answer it.
    if (sameRequest && !loadKey_.isEmpty())
        loader_->forgetFailure(originalRequest(inputs_));
    loadKey_ = loadKey;
    // Cancelling comes first because loadImage captures the generation and stop token that
    // cancelLoad renews; in the other order the new load would be cancelled at once.
    cancelLoad();
    loadImage();
}

void BrowserItemImage::cancelLoad()
{
    stop_.request_stop();
    // A stop request cannot be withdrawn, so the next load needs a fresh source. Tokens already
    // handed out stay tied to the old one and remain stopped.
    stop_ = std::stop_source();
    ++generation_;
    if (!loadRunning_)
        return;
    // Only original loads are marked running: the caller's progress state must not wait for one
    // that will never answer.
    loadRunning_ = false;
    if (callbacks_.onOriginalLoadCancelled)
        callbacks_.onOriginalLoadCancelled();
}

std::optional<QImage> BrowserItemImage::fallbackImage() const
{
    const ThumbnailImageRequest request = originalRequest(inputs_);
    if (auto exact = loader_->cachedImage(request, false))
        return exact;
    // An item without a catalog preview shows the grid's thumbnail of it while its own size loads.
    if (!inputs_.prefersOriginalFile && !ThumbnailPreviewBuilder::hasCatalogPreview(inputs_.item))
        return loader_->cachedImage(request, true);
    if (inputs_.prefersOriginalFile && !didFailOriginalLoad_ && !inputs_.allowsPreviewFallback)
        return std::nullopt;
    const std::optional<ThumbnailImageRequest> preview = previewRequest(inputs_);
    if (!preview)
        return std::nullopt;
    return loader_->cachedImage(*preview, true);
}

std::optional<QImage> BrowserItemImage::shownImage() const
{
    if (image_)
        return image_;
    return fallbackImage();
}

void BrowserItemImage::applyImage(const QImage &image, const QString &signpost, const ThumbnailImageRequest &request)
{
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    const bool timed = diagnostics.isEnabled();
    const double start = timed ? PerformanceDiagnostics::currentUptime() : 0;
    // Copies of a QImage share their cache key, so applying the same image again keeps the pyramid
    // already built or being built for it.
    const bool sameImage = image_ && image_->cacheKey() == image.cacheKey();
    image_ = image;
    if (timed)
        diagnostics.record(signpost, request.sourceDescription(), start, 0.008);
    lastApplied_ = signpost;
    if (!sameImage) {
        // The old levels must go before the new build starts: levelFor would otherwise draw the
        // previous image's pixels until the build is done.
        pyramid_.clear();
        buildPyramid();
    }
    update();
    if (const auto size = displayedPixelSize(image); size && callbacks_.onDisplayedPixelSize)
        callbacks_.onDisplayedPixelSize(*size);
}

void BrowserItemImage::loadImage()
{
    const ThumbnailImageRequest request = originalRequest(inputs_);
    const bool prefersOriginal = inputs_.prefersOriginalFile;
    // A cache hit completes here: the success callback comes without a started callback before it,
    // and no load is marked running.
    if (auto cached = loader_->cachedImage(request, false)) {
        applyImage(*cached, QStringLiteral("thumbnail.previewApply.cached"), request);
        if (prefersOriginal && callbacks_.onOriginalLoadSuccess)
            callbacks_.onOriginalLoadSuccess();
        return;
    }
    didFailOriginalLoad_ = false;
    // The single-item view decodes originals of any size the decode layer takes.
    if (prefersOriginal && inputs_.maxPixelSize > previewFallbackPixelSize)
        ImageThumbnailSource::allowLargeDecodes();
    if (prefersOriginal) {
        if (callbacks_.onOriginalLoadStarted)
            callbacks_.onOriginalLoadStarted();
    } else if (auto fallback = fallbackImage()) {
        applyImage(*fallback, QStringLiteral("thumbnail.previewApply.fallback"), request);
    }
    loadRunning_ = prefersOriginal;
    const std::uint64_t generation = generation_;
    const QPointer<BrowserItemImage> self(this);
    // The weak pointer expires with the view and can be tested on whichever thread the loader
    // answers.
    const std::weak_ptr<Shared> alive = shared_;
    // The token is captured by value, so the callback tests the source of its own load even after
    // cancelLoad has replaced stop_.
    const std::stop_token stop = stop_.get_token();
    loader_->image(
        request, ThumbnailImageLoadPriority::preview,
        [self, alive, stop, generation](std::optional<QImage> image) {
            if (alive.expired() || stop.stop_requested())
                return;
            // The loader may answer at once on this thread; the result is still applied at the
            // main thread's next turn, after the caller's own update.
            postToMainThread(self, [stop, generation, image = std::move(image)](BrowserItemImage &view) {
                if (!stop.stop_requested())
                    view.finishLoad(image, generation);
            });
        },
        stop);
}

void BrowserItemImage::finishLoad(std::optional<QImage> image, std::uint64_t generation)
{
    if (generation != generation_)
        return;
    loadRunning_ = false;
    const ThumbnailImageRequest request = originalRequest(inputs_);
    const bool prefersOriginal = inputs_.prefersOriginalFile;
    if (image) {
        applyImage(*image, QStringLiteral("thumbnail.previewApply.loaded"), request);
        if (prefersOriginal && callbacks_.onOriginalLoadSuccess)
            callbacks_.onOriginalLoadSuccess();
        return;
    }
    // A failed preview load is not reported; whatever is shown, image or placeholder, stays.
    if (!prefersOriginal)
        return;
    didFailOriginalLoad_ = true;
    if (callbacks_.onOriginalLoadFailure)
        callbacks_.onOriginalLoadFailure();
    if (auto fallback = fallbackImage())
        applyImage(*fallback, QStringLiteral("thumbnail.previewApply.originalFallback"), request);
}

void BrowserItemImage::buildPyramid()
{
    if (!image_ || std::max(image_->width(), image_->height()) <= pyramidThreshold)
        return;
    const QImage source = *image_;
    const QPointer<BrowserItemImage> self(this);
    const qint64 key = source.cacheKey();
    // Each level halves the one above, so the whole pyramid adds a third of the image's bytes.
    static_cast<void>(QtConcurrent::run([self, source, key] {
        std::vector<QImage> levels;
        QImage level = source;
        // A 6000 by 4000 image gets levels 3000, 1500 and 750 wide and stops there, as 750 is
        // within 1024. The lower bound of one pixel keeps a very narrow image from shrinking to an
        // empty one.
        while (std::max(level.width(), level.height()) > pyramidThreshold / 2) {
            level = level.scaled(std::max(1, level.width() / 2), std::max(1, level.height() / 2),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            levels.push_back(level);
        }
        postToMainThread(self, [key, levels = std::move(levels)](BrowserItemImage &view) mutable {
            // The image may have been replaced during the build; levels whose key no longer
            // matches are dropped.
            if (view.image_ && view.image_->cacheKey() == key) {
                view.pyramid_ = std::move(levels);
                view.update();
            }
        });
    }));
}

qint64 BrowserItemImage::heldImageBytes() const
{
    qint64 bytes = image_ ? image_->sizeInBytes() : 0;
    for (const QImage &level : pyramid_)
        bytes += level.sizeInBytes();
    return bytes;
}

// Needs an applied image, and relies on the levels running from large to small. For a 6000 pixel
// wide image and a target of 1400, the 1500 level is chosen because 750 is too narrow. The
// reference lasts only until the image or pyramid changes.
const QImage &BrowserItemImage::levelFor(double targetWidth) const
{
    // The smallest level still at least as wide as the target: never drawn up from below it.
    const QImage *chosen = &*image_;
    for (const QImage &level : pyramid_) {
        if (level.width() < targetWidth)
            break;
        chosen = &level;
    }
    return *chosen;
}

void BrowserItemImage::setDisplayTransform(double scale, QSizeF offset)
{
    if (scale == scale_ && offset == offset_)
        return;
    scale_ = scale;
    offset_ = offset;
    update();
}

void BrowserItemImage::setInteracting(bool interacting)
{
    if (interacting == interacting_)
        return;
    interacting_ = interacting;
    update();
}

// Without an image the view's own size stands in for the image size. A 4000 by 2000 image fitted
// into an 800 by 600 view is 800 by 400; at scale 2 without an offset it is 1600 by 800 and starts
// at (-400, -100).
QRectF BrowserItemImage::imageRect() const
{
    const std::optional<QImage> image = shownImage();
    const QSizeF imageSize = image ? QSizeF(image->size()) : QSizeF(size());
    if (imageSize.isEmpty() || rect().isEmpty())
        return {};
    const Qt::AspectRatioMode mode = inputs_.contentMode == BrowserItemImageInputs::ContentMode::fit
                                         ? Qt::KeepAspectRatio
                                         : Qt::KeepAspectRatioByExpanding;
    const QSizeF drawn = imageSize.scaled(QSizeF(size()), mode) * scale_;
    const QPointF centre = QRectF(rect()).center() + QPointF(offset_.width(), offset_.height());
    return {centre.x() - drawn.width() / 2, centre.y() - drawn.height() / 2, drawn.width(), drawn.height()};
}

void BrowserItemImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<QImage> shown = shownImage();
    if (!shown) {
        drawThumbnailPlaceholder(painter, rect(), inputs_.item, palette());
        return;
    }
    const QRectF target = imageRect();
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty())
        return;
    const bool fromApplied = image_ && shown->cacheKey() == image_->cacheKey();
    const QImage &level = fromApplied ? levelFor(target.width() * devicePixelRatioF()) : *shown;
    // Only the visible part is drawn, so a zoomed-in large image costs what the view shows.
    const double sx = level.width() / target.width();
    const double sy = level.height() / target.height();
    // Maps the visible part back into the chosen level's pixels. With the target at (-400, -100),
    // 1600 by 800, and a level of 2000 by 1000, the factor is 1.25 and an 800 by 600 view reads
    // 1000 by 750 pixels from (500, 125).
    const QRectF source((visible.x() - target.x()) * sx, (visible.y() - target.y()) * sy, visible.width() * sx,
                        visible.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !interacting_);
    painter.drawImage(visible, level, source);
}

} // namespace pondlark
