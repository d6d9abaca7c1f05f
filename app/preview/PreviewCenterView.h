// The single-item view of a catalog window: a header with the way back to the grid and the item's
// title, the item in the view that suits its kind, and a bar with its path. It follows the
// full-resolution load of an image with a progress capsule and, when the original could not be
// read, a banner that asks for access (or, for one that reads but does not decode, says so); it
// keeps the window's zoom told whether zooming is possible and of the image's pixel size. It edits
// nothing: every command is a callback of its inputs.
#pragma once

#include "originals/OriginalFileAccess.h"
#include "preview/MediaImageZoomController.h"
#include "preview/PreviewCenterInputs.h"

#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QVariantAnimation>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace pondlark {

class BrowserItemImage;
class Media3DModelView;
class MediaAudioPlayerView;
class MediaPDFView;
class MediaScrollPanCapture;
class MediaVideoPlayerView;
class ThumbnailImageLoader;
class UnplayableMovieView;

enum class PreviewContentKind { model3D, unplayableMovie, video, audio, pdf, image };

// The full-resolution load of the shown item: idle, loading or failed, with the revision that
// forces a fresh load and the pixel size of the image last shown.
struct FullResolutionLoadState {
    int originalLoadRevision = 0;
    bool isLoading = false;
    bool didFail = false;
    std::optional<QSizeF> displayedImagePixelSize;

    void loadStarted() { set(true, false); }
    void loadSucceeded() { set(false, false); }
    void loadFailed() { set(false, true); }
    // A load given up, or the original's use switched: no answer will come for the running load.
    void loadAbandoned() { isLoading = false; }
    void documentOpened() { set(false, false); }
    void retried()
    {
        set(true, false);
        ++originalLoadRevision;
    }
    void itemChanged() { *this = {}; }

    friend bool operator==(const FullResolutionLoadState &, const FullResolutionLoadState &) = default;

private:
    void set(bool loading, bool failed)
    {
        isLoading = loading;
        didFail = failed;
    }
};

struct PreviewMenuEntry {
    QString title;
    std::function<void()> action;
    bool isSeparator = false;
};

// The image canvas: the item image under the zoom, the scroll capture behind it and the click,
// double-click, drag and pinch gestures. The drawn transform follows the zoom, animated when the
// change came inside the zoom animation.
class PreviewImageCanvas : public QWidget {
public:
    explicit PreviewImageCanvas(QWidget *parent, ThumbnailImageLoader *loader);

    void setZoom(MediaImageZoomController *zoom);
    void setOnSingleClick(std::function<void()> onSingleClick) { onSingleClick_ = std::move(onSingleClick); }
    BrowserItemImage *image() const { return image_; }
    MediaScrollPanCapture *capture() const { return capture_; }
    // The transform drawn now, which trails the zoom's value while an animation runs.
    double drawnScale() const { return drawnScale_; }
    QSizeF drawnOffset() const { return drawnOffset_; }
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
    bool hasPendingSingleClick() const { return singleClick_.isActive(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followZoom();
    void drawTransform(double scale, QSizeF offset);

    QPointer<MediaImageZoomController> zoom_;
    QMetaObject::Connection zoomConnection_;
    MediaScrollPanCapture *capture_;
    BrowserItemImage *image_;
    std::function<void()> onSingleClick_;
    QTimer singleClick_;
    QPointF pressPoint_;
    bool isPressed_ = false;
    bool isDragging_ = false;
    // The release that ends a double click closes nothing.
    bool swallowRelease_ = false;
    double pinchMagnification_ = 1;
    double reportedMagnification_ = 1;
    QVariantAnimation animation_;
    double fromScale_ = 1;
    QSizeF fromOffset_{0, 0};
    double drawnScale_ = 1;
    QSizeF drawnOffset_{0, 0};
};

class PreviewCenterView : public PreviewCenterHost {
public:
    explicit PreviewCenterView(QWidget *parent = nullptr, ThumbnailImageLoader *loader = nullptr,
                               const OriginalFileAccessLayer *access = nullptr);
    ~PreviewCenterView() override;

    void apply(const PreviewCenterInputs &inputs) override;

    static PreviewContentKind contentKind(const BrowserItem &item, bool canUseOriginalFile);
    static std::vector<PreviewMenuEntry> contextMenuEntries(const PreviewCenterInputs &inputs);
    // The item's own pixel size, for an image whose metadata has both dimensions of at least 1.
    static std::optional<QSizeF> metadataPixelSize(const BrowserItem &item);

    const FullResolutionLoadState &loadState() const { return load_; }
    std::optional<PreviewContentKind> shownKind() const { return shownKind_; }
    bool isBannerShown() const;
    bool isCapsuleShown() const;
    PreviewImageCanvas *canvas() const { return canvas_; }
    MediaVideoPlayerView *videoView() const { return video_; }
    MediaAudioPlayerView *audioView() const { return audio_; }
    MediaPDFView *pdfView() const { return pdf_; }
    Media3DModelView *modelView() const { return model_; }
    UnplayableMovieView *unplayableView() const { return unplayable_; }
    QPushButton *backButton() const { return back_; }
    QPushButton *retryButton() const { return retry_; }
    QLabel *bannerText() const { return bannerText_; }
    // Runs the grant-and-retry of the banner.
    void retryWithOriginalAccess();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void buildChrome();
    void showContent();
    void dismantleContentExcept(PreviewContentKind kind);
    void imageInputs();
    void announceItem();
    void syncZoomImagePixelSize();
    void showLoadState();
    void placeOverlays();
    void markFullResolutionFailed();
    // A callback that takes the load state one step and shows it.
    std::function<void()> loadStep(void (FullResolutionLoadState::*step)());

    ThumbnailImageLoader *loader_;
    const OriginalFileAccessLayer *access_;
    std::optional<PreviewCenterInputs> inputs_;
    // The window's controller, which may go before its views do.
    QPointer<MediaImageZoomController> zoom_;
    FullResolutionLoadState load_;
    std::optional<PreviewContentKind> shownKind_;
    std::optional<QSizeF> syncedMetadataSize_;

    QWidget *header_ = nullptr;
    QPushButton *back_ = nullptr;
    QLabel *title_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *pathBar_ = nullptr;
    QLabel *path_ = nullptr;
    QWidget *capsule_ = nullptr;
    QWidget *banner_ = nullptr;
    QLabel *bannerText_ = nullptr;
    QPushButton *retry_ = nullptr;

    PreviewImageCanvas *canvas_ = nullptr;
    MediaVideoPlayerView *video_ = nullptr;
    MediaAudioPlayerView *audio_ = nullptr;
    MediaPDFView *pdf_ = nullptr;
    Media3DModelView *model_ = nullptr;
    UnplayableMovieView *unplayable_ = nullptr;
};

} // namespace pondlark
