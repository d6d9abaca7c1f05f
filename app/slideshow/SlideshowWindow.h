// The borderless black window in which a show plays on one screen. Every key reaches the show
// before the window's views and shortcuts see it; a close by the window manager ends the show.
#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QScreen;

namespace pondlark {

class SlideshowView;

// The application presentation options during a full-screen show on a desktop that has them:
// the four dock and menu-bar bits (auto-hide dock 1, hide dock 2, auto-hide menu bar 4, hide
// menu bar 8) cleared, then hide dock and hide menu bar set; every other option kept. Linux
// desktops have no such options, so nothing is stored or restored.
constexpr std::uint64_t slideshowPresentationOptions(std::uint64_t previous)
{
    return (previous & ~std::uint64_t(0xF)) | 0xA;
}

// The frame a show covers: the key window's screen, else the primary screen, else 1280 by 800
// at the origin.
QRect slideshowTargetFrame(const QScreen *keyWindowScreen, const QScreen *primaryScreen);

class SlideshowWindow : public QWidget {
    Q_OBJECT

public:
    SlideshowWindow();
    ~SlideshowWindow() override;

    // Offered every key press first; true: handled, nothing else sees the key.
    std::function<bool(const QKeyEvent &)> onKeyDown;
    // Whether the show would take the key, asked before the window's shortcuts run.
    std::function<bool(const QKeyEvent &)> claimsKey;
    // The window's cancel: a close by the window manager.
    std::function<void()> onCancel;

    void setStage(SlideshowView *stage);
    SlideshowView *stage() const { return stage_; }
    // Covers the screen: placed explicitly, since without a window manager only an explicit
    // geometry is honoured, then made full screen and active.
    void showOn(QScreen *screen, const QRect &frame);
    // The audience's window of a show on two displays: kept above every other window, and
    // shown without taking the keyboard, which stays with the catalog window.
    void showForAudience(QScreen *screen, const QRect &frame);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // True when the event was the show's.
    bool offer(QEvent *event);
    void place(QScreen *screen, const QRect &frame);

    SlideshowView *stage_ = nullptr;
};

} // namespace pondlark
