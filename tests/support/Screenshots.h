// Screenshots of real windows on the virtual display of the Xvfb tests: what the display shows of
// a window once it is drawn, saved into the build tree for a look.
#pragma once

#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace pondlark::testing {

// Whether the image holds more than one colour: a window that drew something.
inline bool drawsSomething(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

inline void waitUntilDrawn(QWidget &window)
{
    waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    // A few more turns for the paint after the exposure.
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline QImage screenshot(QWidget &window, const QString &name)
{
    // Windows may overlap: the one read comes to the front.
    window.raise();
    waitUntilDrawn(window);
    QPixmap shot = window.screen()->grabWindow(window.winId());
    if (shot.isNull())
        shot = window.grab();
    const QImage image = shot.toImage();
    const QString folder = qEnvironmentVariable("PONDLARK_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

} // namespace pondlark::testing
