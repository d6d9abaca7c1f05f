// The comparison keys of one window, whichever of its widgets has the focus: an application event
// filter that looks only at this window's key events while it is the active window, turns them
// into comparison actions and takes the ones that are, and tells when a held Space is let go or
// the window stops being active.
#pragma once

#include "comparison/ImageComparisonKeyAction.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pondlark {

class ImageComparisonKeyboardCapture : public QObject {
public:
    // Watches window's events until the capture (a child of window) goes.
    explicit ImageComparisonKeyboardCapture(QWidget *window);
    ~ImageComparisonKeyboardCapture() override;

    std::function<void(const ImageComparisonKeyAction &)> onAction = [](const ImageComparisonKeyAction &) {};
    std::function<void()> onRelease = [] {};

    // The facts of a key press as the focus of its window stands.
    static ImageComparisonKeyAction::Event eventFacts(const QKeyEvent &key, const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> window_;
};

} // namespace pondlark
