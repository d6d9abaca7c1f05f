// Runs one presentation at a time for its window: the playback window and its controller, the
// presentation options to restore afterwards and a session across two displays. Empty when made.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace pondlark {

class SlideshowController;
class SlideshowDualSession;

class SlideshowPresenter : public QObject {
    Q_OBJECT

public:
    explicit SlideshowPresenter(QObject *parent = nullptr) : QObject(parent) {}

    QPointer<QWidget> window;
    std::shared_ptr<SlideshowController> controller;
    std::optional<Qt::WindowStates> previousPresentationOptions;
    std::shared_ptr<SlideshowDualSession> dualSession;
};

} // namespace pondlark
