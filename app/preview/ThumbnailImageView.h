// The thumbnail of one item at a point size, from the shared thumbnail loader: a cached image at
// once when there is one, the exact size after a short pause, the placeholder well otherwise.
#pragma once

#include "items/BrowserItem.h"
#include "thumbnails/ThumbnailImageRequest.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QPainter;

namespace pondlark {

class ThumbnailImageLoader;

QUuid thumbnailRequestID(const Uuid &id);
// A movie or a sound without a catalog thumbnail is drawn from its original, where allowed.
bool thumbnailPrefersOriginalFile(const BrowserItem &item, bool allowsOriginalFileFallback);
// The request the views make for an item: the decode size of the point size's bucket.
ThumbnailImageRequest thumbnailImageRequest(const BrowserItem &item, double thumbnailSize,
                                            bool allowsOriginalFileFallback, bool prefersOriginalFile);

// An image fitted into the rect with its aspect ratio kept.
void drawFittedImage(QPainter &painter, const QRectF &rect, const QImage &image);

// The load of one view's current request: keeps the last image applied with its key, restarts
// when the key changes, and reports each applied image. Owned by a widget or a delegate.
class ThumbnailImageSlot {
public:
    explicit ThumbnailImageSlot(ThumbnailImageLoader *loader = nullptr);
    ~ThumbnailImageSlot();
    ThumbnailImageSlot(const ThumbnailImageSlot &) = delete;
    ThumbnailImageSlot &operator=(const ThumbnailImageSlot &) = delete;

    // Runs on the main thread after an image was applied; the receiver stands for the slot's owner.
    void setImageApplied(QObject *receiver, std::function<void()> applied);
    // A new key clears a stale image (unless the memory cache has one) and starts a load.
    void setRequest(const ThumbnailImageRequest &request);
    // The image to draw now, or none for the placeholder.
    std::optional<QImage> currentImage() const;
    const QString &requestKey() const { return key_; }

private:
    struct Shared;
    // signpost names the path that found the image in the diagnostics.
    void apply(const QImage &image, const QString &key, const QString &signpost);
    void startLoad();

    ThumbnailImageLoader *loader_;
    ThumbnailImageRequest request_;
    QString key_;
    std::optional<QImage> image_;
    std::optional<QString> imageKey_;
    std::shared_ptr<Shared> shared_;
    std::stop_source stop_;
    QPointer<QObject> receiver_;
    std::function<void()> applied_;
};

class ThumbnailImageView : public QWidget {
public:
    explicit ThumbnailImageView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr);

    void setItem(const BrowserItem &item, double thumbnailSize, bool allowsOriginalFileFallback);
    const ThumbnailImageSlot &slot() const { return slot_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThumbnailImageSlot slot_;
    // For the placeholder's symbol.
    BrowserItem item_;
};

} // namespace pondlark
