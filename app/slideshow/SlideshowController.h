// The model of one running show: its items (shared with the list they came from until it changes
// one) and its copy of the settings, the slide on screen, the order in which slides follow, the
// matrix cells, autoplay, and the requests that warm the thumbnail loader for the slides around
// the current one. It never writes the catalog: every change goes to its own items and out
// through the owner's callbacks. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/MatrixNavigationCell.h"
#include "editing/SlideshowAnnotationAction.h"
#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "slideshow/SlideshowAnnotationKeys.h"
#include "slideshow/SlideshowItems.h"
#include "slideshow/SlideshowKeyCommand.h"
#include "slideshow/SlideshowSequencer.h"
#include "thumbnails/ThumbnailImageRequest.h"
#endif

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QKeyEvent;

namespace pondlark {

// A slide: one item, or the title page (no item).
struct SlideshowSlide {
    std::optional<BrowserItem> item;
    bool isTitle() const { return !item; }
};

// The autoplay wait: one pending callback at a time, replaced by the next start. A QTimer in the
// application; tests step their own clock.
class SlideshowTimer {
public:
    virtual ~SlideshowTimer() = default;
    virtual void start(std::chrono::milliseconds wait, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// A single-shot QTimer on the calling thread.
std::unique_ptr<SlideshowTimer> makeSlideshowQtTimer();

// How the neighbour preheat reaches the thumbnail loader: runJob starts one job off the main
// thread at utility priority; load brings one request into the loader's caches unless they
// already answer it (or a recent failure says not to try), and waits for it. Tests hand fakes.
struct SlideImageLoading {
    std::function<void(std::function<void()> job)> runJob;
    std::function<void(const ThumbnailImageRequest &request, std::stop_token stop)> load;

    // The shared loader at the preheat priority, jobs on the global thread pool.
    static SlideImageLoading shared();
};

// The slides whose images to warm around the current one: +1, +2, -1, +3, -2, +4, wrapped when
// the show loops, else kept inside the show; each once.
std::vector<std::int64_t> preheatSlideIndices(std::int64_t current, std::int64_t count, bool loops);

class SlideshowController : public QObject {
    Q_OBJECT

public:
    struct Start {
        SlideshowItems items;
        std::int64_t startIndex = 0;
        QString title;
        SlideshowSettings settings;
        std::vector<MatrixNavigationCell> matrixCells;
        // One flag an item, in the items' order: its original can be read; missing flags are false.
        std::vector<char> originalReadable;
        bool annotationKeysEnabled = false;
        std::function<void(const SlideshowSettings &)> onSettingsChange;
        std::function<void(const Uuid &catalogItemID, const SlideshowAnnotationAction &)> onAnnotate;
        std::function<void(const Uuid &catalogItemID, int rotationDegrees, bool flippedHorizontally,
                           bool flippedVertically)>
            onOrientationChange;
        // Open the catalog item's original with its default application, show it in the file
        // manager; empty when the owner has neither.
        std::function<void(const Uuid &catalogItemID)> onOpenOriginal;
        std::function<void(const Uuid &catalogItemID)> onRevealOriginal;
        // The sequencer's random source; the system's unless a test gives its own.
        SlideshowRandomIndex randomIndex;
        // Autoplay's timer; a QTimer unless a test gives its own.
        std::unique_ptr<SlideshowTimer> timer;
        // The preheat's way to the loader; the shared loader unless a test gives its own.
        std::optional<SlideImageLoading> imageLoading;
    };

    explicit SlideshowController(Start start, QObject *parent = nullptr);
    ~SlideshowController() override;

    const std::vector<BrowserItem> &items() const { return items_.list(); }
    const SlideshowSettings &settings() const { return settings_; }
    bool isPlaying() const { return isPlaying_; }
    bool isOverlayVisible() const { return isOverlayVisible_; }
    void setOverlayVisible(bool visible);
    const QString &title() const { return title_; }
    const std::vector<MatrixNavigationCell> &matrixCells() const { return matrixCells_; }
    const SlideshowSequencer<std::int64_t> &sequencer() const { return sequencer_; }
    SlideshowAnnotationFlashModel &annotationFlash() { return annotationFlash_; }
    bool annotationKeysEnabled() const { return annotationKeysEnabled_; }
    const std::optional<QString> &lastPreheatSignature() const { return lastPreheatSignature_; }
    bool isPreheating() const { return preheatStop_.has_value(); }

    // Ends the show; set by the presenter.
    std::function<void()> onClose;
    // Told the current item whenever the slide changes; set by a presenter session.
    std::function<void(const std::optional<BrowserItem> &)> onCurrentSlideChange;

    std::int64_t currentIndex() const { return currentIndex_; }
    void setCurrentIndex(std::int64_t index);
    std::int64_t slideCount() const;
    std::optional<SlideshowSlide> slide(std::int64_t index) const;
    const BrowserItem *currentItem() const;
    bool isOnTitlePage() const;
    // "3 / 12".
    QString positionText() const;

    void next();
    void previous();
    // False when the show is no matrix or the title page is up: the caller moves linearly.
    bool moveInMatrix(SlideshowMoveDirection direction);
    void jumpToItem(const Uuid &itemID);
    // A matrix move, else next for right and down and previous for left and up.
    void navigate(SlideshowMoveDirection direction);

    void togglePlayPause();
    void toggleAutoPlay();
    void toggleLoop();
    void toggleRandom();
    void stopPlayback();
    // Cancels autoplay and the preheat, then ends the show.
    void close();

    bool annotate(const SlideshowAnnotationAction &action);
    void rotate(int degrees);
    void flipHorizontally();
    void flipVertically();
    void resetOrientation();

    bool currentSlideIsPlayableMedia() const;
    // The desktop's ways to a slide's original, for a slide the stage cannot play: each tells
    // the owner the slide's catalog item and holds nothing of this show; empty when the owner
    // gave none.
    std::function<void()> openOriginalCommand(const BrowserItem &item) const;
    std::function<void()> revealOriginalCommand(const BrowserItem &item) const;

    // The request with which the preheat asks for an item's image; none for a video without a
    // still-image asset.
    std::optional<ThumbnailImageRequest> slideImageRequest(const BrowserItem &item, bool allowsOriginal,
                                                           int pixelSize) const;
    // The item drawn from its presentation asset file.
    static BrowserItem presentationAssetItem(const BrowserItem &item, const QUrl &assetURL);
    // The item as the show may draw it: unchanged when its original is available and readable,
    // else a copy marked offline.
    BrowserItem accessibleItem(const BrowserItem &item) const;
    bool canUseOriginalFile(const BrowserItem &item) const;
    // Warms the loader for the neighbours at the stage's pixel size; a repeated neighbourhood
    // starts nothing.
    void preheatNeighbours(int pixelSize);
    void cancelPreheat();

    // The key's command in this show's table, without running it.
    SlideshowKeyCommand keyCommand(const QKeyEvent &event, bool fromPresenterWindow) const;
    // Runs the key's command; false when the key is passed on.
    bool handleKeyDown(const QKeyEvent &event, bool fromPresenterWindow);
    bool runKeyCommand(const SlideshowKeyCommand &command);

Q_SIGNALS:
    void itemsChanged();
    void settingsChanged();
    void playingChanged();
    void overlayVisibleChanged();
    void currentIndexChanged();

private:
    std::int64_t titleOffset() const { return settings_.titlePageEnabled ? 1 : 0; }
    void showElement(std::int64_t element);
    void startPlaybackTimer();
    void autoplayStep();
    void setPlaying(bool playing);
    void reportSettings();
    // Applies change to every item with the current item's catalog identity.
    void changeOrientation(const std::function<void(BrowserItem &)> &change);

    // Read through items(): a change copies a shared list first.
    SlideshowItems items_;
    SlideshowSettings settings_;
    bool isPlaying_ = false;
    bool isOverlayVisible_ = true;
    std::function<void(const SlideshowSettings &)> onSettingsChange_;
    std::function<void(const Uuid &, const SlideshowAnnotationAction &)> onAnnotate_;
    std::function<void(const Uuid &, int, bool, bool)> onOrientationChange_;
    std::function<void(const Uuid &)> onOpenOriginal_;
    std::function<void(const Uuid &)> onRevealOriginal_;
    std::vector<char> originalReadable_;
    std::unordered_map<Uuid, std::int64_t> itemIndexByID_;
    std::vector<MatrixNavigationCell> matrixCells_;
    std::unordered_map<Uuid, MatrixNavigationCell> matrixCellByItemID_;
    QString title_;
    std::unique_ptr<SlideshowTimer> timer_;
    SlideImageLoading imageLoading_;
    std::optional<std::stop_source> preheatStop_;
    std::optional<QString> lastPreheatSignature_;
    SlideshowSequencer<std::int64_t> sequencer_;
    SlideshowAnnotationFlashModel annotationFlash_;
    bool annotationKeysEnabled_ = false;
    std::int64_t currentIndex_ = 0;
};

} // namespace pondlark
