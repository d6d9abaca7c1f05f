// One catalog item as a single large image from the shared thumbnail loader: the best image the
// memory cache has while the exact one loads, the catalog preview where the original cannot be
// read and the original where there is no catalog preview yet, load callbacks for the caller's
// progress and access states. A large image keeps a pyramid of halved copies, made in the
// background, so that drawing it small stays cheap.
#pragma once

#include "items/BrowserItem.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark {

class ThumbnailImageLoader;

// The symbol drawn for an item without an image: "film", "waveform" or "photo".
QString thumbnailPlaceholderSymbol(const BrowserItem &item);
// The placeholder: the well with the item's symbol centred.
void drawThumbnailPlaceholder(QPainter &painter, const QRectF &rect, const BrowserItem &item,
                              const QPalette &palette);

struct BrowserItemImageInputs {
    enum class ContentMode { fit, fill };

    BrowserItem item;
    ContentMode contentMode = ContentMode::fit;
    int maxPixelSize = 1600;
    bool prefersOriginalFile = false;
    // While an original load runs, the catalog preview may stand in.
    bool allowsPreviewFallback = true;
    // Raised by the caller to load the same request afresh.
    int loadRevision = 0;

    static BrowserItemImageInputs of(const BrowserItem &item, int maxPixelSize, bool prefersOriginalFile,
                                     bool allowsPreviewFallback, int loadRevision = 0)
    {
        return {item, ContentMode::fit, maxPixelSize, prefersOriginalFile, allowsPreviewFallback, loadRevision};
    }
};

// Called on the main thread; the original-load ones only for a view that prefers the original.
struct BrowserItemImageCallbacks {
    std::function<void()> onOriginalLoadStarted;
    std::function<void()> onOriginalLoadFailure;
    std::function<void()> onOriginalLoadSuccess;
    // An original load was given up for a new request before it ended; nothing else reports it.
    std::function<void()> onOriginalLoadCancelled;
    std::function<void(QSizeF)> onDisplayedPixelSize;
};

class BrowserItemImage : public QWidget {
public:
    explicit BrowserItemImage(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr);
    ~BrowserItemImage() override;

    void setCallbacks(BrowserItemImageCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    // A new load key cancels the running load and starts the next; a new request key also clears
    // the image shown for the old one.
    void setInputs(const BrowserItemImageInputs &inputs);
    const BrowserItemImageInputs &inputs() const { return inputs_; }

    static ThumbnailImageRequest originalRequest(const BrowserItemImageInputs &inputs);
    // Only for a view that prefers the original: the catalog preview, at most 1600 pixels.
    static std::optional<ThumbnailImageRequest> previewRequest(const BrowserItemImageInputs &inputs);
    static std::optional<QSizeF> displayedPixelSize(const QImage &image);

    QString requestKey() const { return requestKey_; }
    QString loadKey() const;
    // What a redraw shows: the applied image, else the memory cache's fallback; none: placeholder.
    std::optional<QImage> shownImage() const;
    bool didFailOriginalLoad() const { return didFailOriginalLoad_; }
    // The signpost name under which the last image was applied.
    const QString &lastApplied() const { return lastApplied_; }
    // Levels of the pyramid made for the applied image, the image itself not counted.
    std::size_t pyramidLevelCount() const { return pyramid_.size(); }
    // Bytes held for drawing: the applied image and its pyramid.
    qint64 heldImageBytes() const;

    // The image fitted (or filled) into the view, scaled by scale about its centre, then moved.
    void setDisplayTransform(double scale, QSizeF offset);
    // During a drag or pinch the image is drawn unsmoothed, and smoothed once it ends.
    void setInteracting(bool interacting);
    // The image's rect in the view's coordinates with the current transform.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Shared;
    std::optional<QImage> fallbackImage() const;
    void applyImage(const QImage &image, const QString &signpost, const ThumbnailImageRequest &request);
    void loadImage();
    void finishLoad(std::optional<QImage> image, std::uint64_t generation);
    void cancelLoad();
    void buildPyramid();
    const QImage &levelFor(double targetWidth) const;

    ThumbnailImageLoader *loader_;
    BrowserItemImageInputs inputs_;
    BrowserItemImageCallbacks callbacks_;
    QString requestKey_;
    QString loadKey_;
    std::optional<QImage> image_;
    std::vector<QImage> pyramid_;
    bool didFailOriginalLoad_ = false;
    bool loadRunning_ = false;
    std::uint64_t generation_ = 0;
    std::stop_source stop_;
    std::shared_ptr<Shared> shared_;
    QString lastApplied_;
    double scale_ = 1;
    QSizeF offset_{0, 0};
    bool interacting_ = false;
};

} // namespace pondlark
