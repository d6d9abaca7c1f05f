// Runs one presentation at a time for its window: the playback window and its controller, the
// presentation options to restore afterwards and a session across two displays. Empty when made.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/MatrixNavigationCell.h"
#include "editing/SlideshowAnnotationAction.h"
#include "items/BrowserItem.h"
#include "presentations/SavedSlideshow.h"
#include "slideshow/SlideshowItems.h"
#endif
#include "slideshow/PresenterDisplay.h"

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

class QKeyEvent;

namespace pondlark {

class CatalogBrowserModel;
class MetadataPanelFoldState;
class PresenterDualDisplaySession;
class SlideshowController;
class SlideshowWindow;

// What the slides stand for: presentation entries (slide ids are entry ids) or catalog items.
enum class PresenterSlideKind { catalogItems, presentationEntries };

// One playback as its caller hands it over.
struct SlideshowPresentation {
    SlideshowItems slides;
    std::int64_t startIndex = 0;
    QString title;
    SlideshowSettings settings;
    std::vector<MatrixNavigationCell> matrixCells; // empty unless a matrix presentation plays
    // One flag a slide, in the slides' order: its original can be read.
    std::vector<char> readableSlides;
    // The catalog window's browser: given, a second display turns the window into the
    // presenter's view of the show.
    CatalogBrowserModel *browser = nullptr;
    PresenterSlideKind kind = PresenterSlideKind::catalogItems;
    // Told when a show on two displays ends, with a message when the end was forced.
    std::function<void(std::optional<QString> message)> onEnd;
    std::function<void(const SlideshowSettings &)> onSettingsChange;
    std::function<void(const Uuid &itemID, const SlideshowAnnotationAction &)> onAnnotate;
    std::function<void(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally, bool flippedVertically)>
        onOrientationChange;
    // The originals' ways to the desktop for a slide the show cannot play, told the slide's
    // catalog item; empty leaves the slide's buttons disabled.
    std::function<void(const Uuid &itemID)> onOpenOriginal;
    std::function<void(const Uuid &itemID)> onRevealOriginal;
};

class SlideshowPresenter : public QObject {
    Q_OBJECT

public:
    explicit SlideshowPresenter(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<QWidget> window;
    std::shared_ptr<SlideshowController> controller;
    std::optional<Qt::WindowStates> previousPresentationOptions;
    std::shared_ptr<PresenterDualDisplaySession> dualSession;

    // Starts one playback and returns at once: ends the running one first, then plays the new
    // one on the audience display when a browser came with it and a second display is there,
    // else full screen on the screen of the active window.
    void present(SlideshowPresentation presentation);
    // Where a playback starts instead, when set: a recorder in tests of the callers.
    std::function<void(SlideshowPresentation)> playback;
    // The screens; tests hand their own lists.
    PresenterDisplaySource displaySource = attachedPresenterDisplays;
    // The fold whose notes-only preset the presenter's window shows during a show on two
    // displays; none: the application's.
    MetadataPanelFoldState *foldState = nullptr;

    // Ends a running presentation and gives the focus back to the window that was active when it
    // started; nothing runs, nothing happens.
    void endPresentation(std::optional<QString> message = std::nullopt);

    // A screen came, went, moved or became the primary one: a show whose audience display is
    // gone ends with a message; the loss of any other screen leaves it running.
    void handleScreenParametersChange();
    // A key of the catalog window while a show runs on two displays, for the presenter's
    // narrower table: a press runs the show's command; a shortcut override, asked before the
    // menu shortcuts, claims the key when the show would take it (so Ctrl+1 rates the slide
    // instead of changing the view). True: the show took it.
    bool offerPresenterWindowKey(const QKeyEvent &event);

private:
    SlideshowWindow *makePlaybackWindow(bool isAudienceDisplay);
    void startDualDisplaySession(SlideshowPresentation &presentation, const PresenterDisplayPlan &plan,
                                 QWidget *presenterWindow);
    MetadataPanelFoldState &fold() const;

    // The window that had the focus before the show.
    QPointer<QWidget> focusBeforeShow_;
};

} // namespace pondlark
