// What the maintenance review windows share of their presenters: the process's table of them,
// where a new window opens, and how a presenter leaves the table once its window has closed.
#pragma once

#include "records/Uuid.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

namespace pondlark {

// Centred in the visible frame of the key window's screen, else of the primary screen.
inline void centreReviewWindow(QWidget &window)
{
    const QWidget *key = QApplication::activeWindow();
    if (QScreen *screen = key && key->screen() ? key->screen() : QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        window.move(visible.center().x() - window.width() / 2, visible.center().y() - window.height() / 2);
    }
}

// The process's table of one kind of review's presenters. With closesAtQuit, windows still open
// when the application quits close as their Cancel does, before the application goes.
template <class Presenter>
std::map<Uuid, std::unique_ptr<Presenter>> &reviewPresenterTable(bool closesAtQuit = false)
{
    static std::map<Uuid, std::unique_ptr<Presenter>> presenters;
    static const bool watchesQuit = [closesAtQuit] {
        QCoreApplication *application = QCoreApplication::instance();
        if (!closesAtQuit || !application)
            return false;
        QObject::connect(application, &QCoreApplication::aboutToQuit, [] {
            std::vector<QPointer<QWidget>> windows;
            for (const auto &entry : presenters)
                windows.emplace_back(entry.second->window());
            for (const QPointer<QWidget> &window : windows)
                if (window)
                    window->close();
        });
        return true;
    }();
    (void)watchesQuit;
    return presenters;
}

// A new presenter over the model, kept in the process's table until its window has closed;
// every review has a window of its own.
template <class Presenter, class Model>
Presenter &keepReviewPresenter(std::map<Uuid, std::unique_ptr<Presenter>> &presenters, std::shared_ptr<Model> model)
{
    auto presenter = std::make_unique<Presenter>(std::move(model));
    Presenter &kept = *presenter;
    presenters.emplace(presenter->id(), std::move(presenter));
    return kept;
}

// Gone once the window's own signal has returned.
template <class Presenter>
void retireReviewPresenter(std::map<Uuid, std::unique_ptr<Presenter>> &presenters, const Uuid &id)
{
    const auto found = presenters.find(id);
    if (found == presenters.end())
        return;
    found->second.release()->deleteLater();
    presenters.erase(found);
}

} // namespace pondlark
