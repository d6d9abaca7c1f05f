// The presenter's small control panel beside the catalog window during a show on two displays:
// the time the show has run, the slide position, a short feedback line and the end button. It
// floats above other windows and never takes the keyboard, so keys keep reaching the catalog
// window.
#pragma once

#include "slideshow/PresenterDisplay.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace pondlark {

class PresenterSessionModel;
class SlideshowController;

class PresenterHUDPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 360;
    static constexpr int height = 64;
    // From the edges of the presenter display's free area.
    static constexpr int margin = 24;

    // Placed on the presenter display as the attached screens show it now, and shown.
    PresenterHUDPanel(SlideshowController &controller, PresenterSessionModel &model,
                      const PresenterDisplay &presenterDisplay, const std::vector<PresenterDisplay> &attached,
                      std::function<void()> onEnd);
    ~PresenterHUDPanel() override;

    // The top-left corner: near the top right of the display's free area when it is attached,
    // else of the frame it had when the show was planned.
    static QPoint placement(const PresenterDisplay &presenterDisplay, const std::vector<PresenterDisplay> &attached);

    QString elapsedText() const;
    QString positionText() const;
    // Empty when there is nothing to say.
    QString statusText() const;
    QPushButton *endButton() const { return endButton_; }

protected:
    // The clock runs only while the panel is up.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void refreshClock();
    // The next tick falls on the next whole second after the start.
    void armClock();

    // The show's end takes the panel down later than the two: it reads them only while they live.
    QPointer<SlideshowController> controller_;
    QPointer<PresenterSessionModel> model_;
    QLabel *elapsed_;
    QLabel *position_;
    QLabel *status_;
    QPushButton *endButton_;
    QTimer *clock_;
};

} // namespace pondlark
