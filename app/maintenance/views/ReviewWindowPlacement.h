// What the maintenance review windows share of their presenters: where a new window opens, and
// how a presenter leaves the process's table once its window has closed.
#pragma once

#include "records/Uuid.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <map>
#include <memory>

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
