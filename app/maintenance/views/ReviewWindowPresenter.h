// What the presenters of the maintenance review windows share: one presenter for each review,
// made only with its model, kept in its kind's table from its opening until its window has closed;
// every review has a window of its own. Main thread only.
#pragma once

#include "platform/WindowPresenters.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QVBoxLayout>

#include <memory>
#include <unordered_map>

namespace pondlark {

// Self is the presenter, with a show() that makes its window and hands it to present; Model has
// a close action; Window is the window's class. With ClosesAtQuit, windows still open when the
// application quits close as their Cancel does.
template <class Self, class Model, class Window, bool ClosesAtQuit = false>
class ReviewWindowPresenter : public QObject {
public:
    explicit ReviewWindowPresenter(std::shared_ptr<Model> model) : model_(std::move(model)) {}
    ~ReviewWindowPresenter() override
    {
        // A window outliving the application is left to the process's end.
        if (QCoreApplication::instance())
            delete window_;
    }

    // Makes a presenter over the model, enters it in openPresenters and shows it.
    static Self &open(std::shared_ptr<Model> model)
    {
        Self &shown = keepWindowPresenter(openPresenters(), std::make_unique<Self>(std::move(model)));
        shown.show();
        return shown;
    }
    static std::unordered_map<Uuid, Self *> &openPresenters()
    {
        return windowPresenterTable<Self>(ClosesAtQuit);
    }

    const Uuid &id() const { return id_; }
    Window *window() const { return window_; }

protected:
    // Whether show may make the window: once, and only while there is a model.
    bool mayShow() const { return model_ && !window_; }
    // The window made over the model, named and titled, filled edge to edge with its sheet, at its
    // size where a new window opens; the model's close closes it.
    void present(Window &window, QWidget *sheet, const QString &name, const QString &title, QSize size)
    {
        window_ = &window;
        window.setObjectName(name);
        window.setWindowTitle(title);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        window.resize(size);
        model_->close = windowCloser(window);
        presentWindow(window);
    }
    // Once the window has closed and the review has answered: the model closes nothing any more,
    // and the presenter leaves its table.
    void retire()
    {
        if (model_)
            model_->close = [] {};
        model_.reset();
        retireWindowPresenter(openPresenters(), id_);
    }

    std::shared_ptr<Model> model_;

private:
    Uuid id_ = Uuid::random();
    Window *window_ = nullptr;
};

} // namespace pondlark
