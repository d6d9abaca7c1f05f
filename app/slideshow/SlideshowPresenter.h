// Runs one presentation at a time for its window: the playback window and its controller, the
// presentation options to restore afterwards and a session across two displays. Empty when made.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QString>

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

    // Ends a running presentation; the playback fills it in, and until then nothing runs to end.
    void endPresentation(std::optional<QString> message = std::nullopt) { (void)message; }
};

} // namespace pondlark
