// The stage of a running show: black ground, the current slide (an image, a player, the
// placeholder of a movie that cannot play, or the title page), click zones that move the show,
// the control bar and the short rating and label confirmation. It keeps no state of its own and
// draws what its controller holds.
#pragma once

#include "items/BrowserItem.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace pondlark {

class BrowserItemImage;
class SlideshowController;
enum class SlideshowMoveDirection;

// The pixel size to request for every slide: the stage's longer side times the sharpest scale
// among the screens, rounded up and kept within 1024 to 8192; 2048 for a stage of no usable size.
// No screens count as scale 2.
int slideshowStagePixelSize(QSizeF stagePoints, const std::vector<double> &screenScales);
// The same over the attached screens.
int slideshowStagePixelSize(QSizeF stagePoints);

// The texts of the control bar after the close button, in order; absent ones are not shown.
struct SlideshowControlBarTexts {
    QString position;
    QString playState;             // "Playing" or "Paused"
    std::optional<QString> loop;   // "Loop"
    std::optional<QString> random; // "Random"
    std::optional<QString> interactive;
    std::optional<QString> stars;
    std::optional<QString> label;

    // The shown texts in bar order.
    QStringList shown() const;
    friend bool operator==(const SlideshowControlBarTexts &, const SlideshowControlBarTexts &) = default;
};
SlideshowControlBarTexts slideshowControlBarTexts(const SlideshowController &controller);

// What an item slide shows.
enum class SlideshowSlideContent { image, assetImage, video, unplayableMovie, audio };
SlideshowSlideContent slideshowSlideContent(const BrowserItem &item, bool canUseOriginalFile);

class SlideshowView : public QWidget {
public:
    SlideshowView(SlideshowController &controller, bool isAudienceDisplay, QWidget *parent = nullptr);
    ~SlideshowView() override;

    bool isAudienceDisplay() const { return isAudienceDisplay_; }
    // Cancels autoplay and the preheat, then ends the show (the close button, Escape).
    void exitPresentation();
    void handleMoveCommand(SlideshowMoveDirection direction);
    // Hidden until the pointer next moves.
    void hidePointer();
    void showPointer();
    bool isPointerHidden() const { return pointerHidden_; }

    // For tests and the window: what the stage is made of now.
    QWidget *controlBar() const;
    QWidget *clickZones() const;
    QLabel *flash() const { return flash_; }
    QWidget *slideWidget() const { return slide_; }
    std::optional<SlideshowSlideContent> slideContent() const { return content_; }
    QToolButton *closeButton() const { return close_; }
    QRect slideRect() const;
    int pixelSize() const { return pixelSize_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    class ClickZones;
    void rebuildSlide();
    void refreshBar();
    void refreshFlash();
    void layoutLayers();
    void slideChanged();
    void askPreheat();

    QPointer<SlideshowController> controller_;
    bool isAudienceDisplay_;
    QWidget *slide_ = nullptr;
    std::optional<SlideshowSlideContent> content_;
    std::optional<QUrl> playerURL_;
    ClickZones *zones_;
    QWidget *bar_;
    QToolButton *close_;
    std::vector<QLabel *> barLabels_;
    QLabel *flash_;
    int pixelSize_ = 0;
    bool pointerHidden_ = false;
};

} // namespace pondlark
