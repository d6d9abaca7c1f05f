// What the presenters of the program's own windows (the maintenance reviews, the export windows,
// the relink and recovery windows) share: the process's table of one kind of presenter, which keeps
// each alive while its window is open, and where a new window opens. Main thread only.
#pragma once

#include "records/Uuid.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pondlark {

// Centred in the visible frame of the key window's screen. With no key window on a screen, or
// when the window is always placed by the system (keyScreen false), where the system centres a
// window: in the visible frame of the primary screen.
void centreWindow(QWidget &window, bool keyScreen = true);
// Shown, in front and key.
void bringWindowForward(QWidget &window);
// A new window, centred as centreWindow centres it, then brought forward.
void presentWindow(QWidget &window, bool keyScreen = true);
// What a model calls to close its window: holds the window weakly, and does nothing once it is gone.
std::function<void()> windowCloser(QWidget &window);

// The process's table of one kind of presenter, from presenter id to presenter. Made on first use
// and never destroyed: a presenter still open when the process ends is left to it, as its window
// is. With closesAtQuit (given on the first use), windows still open when the application quits
// close as their Cancel does, before the application goes.
template <class Presenter>
std::unordered_map<Uuid, Presenter *> &windowPresenterTable(bool closesAtQuit = false)
{
    static auto *presenters = new std::unordered_map<Uuid, Presenter *>;
    static const bool watchesQuit = [closesAtQuit] {
        QCoreApplication *application = QCoreApplication::instance();
        if (!closesAtQuit || !application)
            return false;
        QObject::connect(application, &QCoreApplication::aboutToQuit, [] {
            std::vector<QPointer<QWidget>> windows;
            for (const auto &entry : *presenters)
                windows.emplace_back(entry.second->window());
            for (const QPointer<QWidget> &window : windows)
                if (window)
                    window->close();
        });
        return true;
    }();
    (void)watchesQuit;
    return *presenters;
}

// Enters the new presenter in its table, which owns it from now on, until its window has closed.
template <class Presenter>
Presenter &keepWindowPresenter(std::unordered_map<Uuid, Presenter *> &presenters,
                               std::unique_ptr<Presenter> presenter)
{
    Presenter &kept = *presenter;
    presenters.emplace(kept.id(), presenter.release());
    return kept;
}

// Out of the table at once, and gone once the window's own signal has returned: the close may
// come from inside the presenter's model (a button of its window).
template <class Presenter>
void retireWindowPresenter(std::unordered_map<Uuid, Presenter *> &presenters, const Uuid &id)
{
    const auto found = presenters.find(id);
    if (found == presenters.end())
        return;
    Presenter *presenter = found->second;
    presenters.erase(found);
    presenter->deleteLater();
}

} // namespace pondlark
