// What the export windows' presenters share: one window at a time over its own model, a window
// that asks before it closes and stays open while its export runs (the export is stopped
// instead), and a part in quitting while the window is open.
#pragma once

// Qt's headers come first: moc cannot read the standard library's concepts that the catalog's
// headers pull in before them.
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "catalog/CatalogQuitCoordinator.h"
#include "export/ExportDialogParts.h"
#include "platform/Alert.h"
#include "platform/WindowPresenters.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace pondlark {

// A top-level export window: asks its owner before it closes and tells it when it does.
class ExportWindow : public QWidget {
    Q_OBJECT
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual bool windowShouldClose() = 0;
        virtual void windowWillClose(const QWidget *window) = 0;
    };

    ExportWindow(Owner &owner, const QString &name, const QString &title, QSize size);

    // Centres the window on the key window's screen (where the system centres a window when no
    // other window is key), then brings it forward.
    void present();
    void bringForward();
    // Closes the window; nothing once it is gone.
    std::function<void()> closeAction();

protected:
    // Fills the window with its one view.
    void setContent(QWidget *content);
    void closeEvent(QCloseEvent *event) override;

private:
    Owner &owner_;
};

// The end of a presenter kept in its table once its window closes: the model stops and closes
// nothing any more, the window goes, and the presenter leaves the table. The close may come from
// inside the model (a button of its dialog), so the presenter and its model go at the next turn.
template <class Presenter, class Model, class Window>
void retireClosedWindow(Presenter &presenter, Model &model, QPointer<Window> &window,
                        std::unordered_map<Uuid, Presenter *> &presenters)
{
    model.setClose([] {});
    model.cancel();
    window->hide();
    window->deleteLater();
    window = nullptr;
    retireWindowPresenter(presenters, presenter.id());
}

// Model is the window's QObject model with running() and setClose; Window is an ExportWindow.
template <class Model, class Window>
class ExportWindowPresenter : public CatalogQuitParticipant, public ExportWindow::Owner {
public:
    Window *window() const { return window_; }
    Model *model() const { return model_.get(); }

    // Whether the window may close now; a running export is stopped instead.
    bool windowShouldClose() override
    {
        if (model_ && model_->running()) {
            stopRun(*model_);
            return false;
        }
        return true;
    }

    void windowWillClose(const QWidget *window) override
    {
        if (!window_ || window != window_.data())
            return;
        quit_.unregisterParticipant(this);
        window_->deleteLater();
        window_ = nullptr;
        // The close may come from inside the model (a button of its dialog), so it goes at the
        // next turn.
        if (model_)
            model_.release()->deleteLater();
    }

    Uuid quitSessionID() const override { return quitSessionID_; }
    bool hasBusyWorkForQuit() const override { return false; }
    void prepareForQuit(std::function<void(bool)> completion) override
    {
        if (!model_ || !model_->running()) {
            completion(true);
            return;
        }
        Alert::show(busyAlert_, window_, [completion = std::move(completion)](int) { completion(false); });
    }

protected:
    // busyAlert is what quitting during an export shows before it is refused.
    ExportWindowPresenter(CatalogQuitCoordinator &quit, AlertContent busyAlert)
        : quit_(quit), busyAlert_(std::move(busyAlert))
    {
    }
    ~ExportWindowPresenter() override
    {
        quit_.unregisterParticipant(this);
        delete window_.data();
    }

    // Stops the running export; the window stays open until the run has ended.
    virtual void stopRun(Model &model) = 0;

    // Takes the model, takes part in quitting as self, opens the window made over the model on
    // the active screen and lets the model close it.
    void open(std::unique_ptr<Model> model, const std::shared_ptr<CatalogQuitParticipant> &self,
              const std::function<Window *(Model &)> &makeWindow)
    {
        model_ = std::move(model);
        quit_.registerParticipant(self);
        Window *window = makeWindow(*model_);
        window_ = window;
        model_->setClose(window->closeAction());
        window->present();
    }

    void bringForward() { window_->bringForward(); }

private:
    CatalogQuitCoordinator &quit_;
    Uuid quitSessionID_ = Uuid::random();
    QPointer<Window> window_;
    std::unique_ptr<Model> model_;
    AlertContent busyAlert_;
};

} // namespace pondlark
