// Runs one presentation at a time for its window: the playback window and its controller, the
// presentation options to restore afterwards and a session across two displays. Empty when made.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/MatrixNavigationCell.h"
#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "slideshow/SlideshowAnnotationAction.h"
#endif

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogBrowserModel;
class SlideshowController;
class SlideshowDualSession;

// What the slides stand for: presentation entries (slide ids are entry ids) or catalog items.
enum class PresenterSlideKind { catalogItems, presentationEntries };

// One playback as its caller hands it over.
struct SlideshowPresentation {
    std::vector<BrowserItem> slides;
    std::int64_t startIndex = 0;
    QString title;
    SlideshowSettings settings;
    std::vector<MatrixNavigationCell> matrixCells; // empty unless a matrix presentation plays
    std::unordered_set<Uuid> readableSlideIDs;
    CatalogBrowserModel *browser = nullptr;
    PresenterSlideKind kind = PresenterSlideKind::catalogItems;
    std::function<void(std::optional<QString> message)> onEnd;
    std::function<void(const SlideshowSettings &)> onSettingsChange;
    std::function<void(const Uuid &itemID, const SlideshowAnnotationAction &)> onAnnotate;
    std::function<void(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally, bool flippedVertically)>
        onOrientationChange;
};

class SlideshowPresenter : public QObject {
    Q_OBJECT

public:
    explicit SlideshowPresenter(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<QWidget> window;
    std::shared_ptr<SlideshowController> controller;
    std::optional<Qt::WindowStates> previousPresentationOptions;
    std::shared_ptr<SlideshowDualSession> dualSession;

    // Starts one playback and returns at once: ends the running one first, then plays the new
    // one full screen on the screen of the active window.
    void present(SlideshowPresentation presentation);
    // Where a playback starts instead, when set: a recorder in tests of the callers.
    std::function<void(SlideshowPresentation)> playback;

    // Ends a running presentation and gives the focus back to the window that was active when it
    // started; nothing runs, nothing happens.
    void endPresentation(std::optional<QString> message = std::nullopt);

private:
    // The window that had the focus before the show.
    QPointer<QWidget> focusBeforeShow_;
};

} // namespace pondlark
