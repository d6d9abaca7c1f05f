// A browser window until the window regions exist: its controllers, the line saying what it shows,
// the menu bar, the command-actions record the menus read, and the claim of commands posted on the
// application's dispatcher.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "shell/PondlarkWindowCommand.h"
#endif

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTimer;

namespace pondlark {

class CommandActionsPublication;
class MainWindowControllers;
struct PondlarkCommandActions;
struct SavedSlideshow;

class BrowserWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;

    struct Context {
        // Where files opened from outside are posted; none: the window claims nothing.
        PondlarkWindowCommandDispatcher *dispatcher = nullptr;
        // Where the window's commands open further windows.
        WindowOpener *opener = nullptr;
        // Run once, when the window first comes on screen.
        std::optional<PondlarkWindowCommandDispatcher::Command> initialCommand;
    };

    explicit BrowserWindow(QWidget *parent = nullptr);
    explicit BrowserWindow(Context context, QWidget *parent = nullptr);
    ~BrowserWindow() override;

    MainWindowControllers &controllers() const { return *controllers_; }
    CommandActionsPublication &commandActions() const { return *publication_; }
    // The line in the middle of the window: the window's status text.
    QString emptyStateText() const;

    // Claims the dispatcher's pending command and runs it here when this window is the first to
    // claim it.
    void offerPendingCommand();
    // The record as the window's state is now, published when it differs.
    void publishCommandActions();

protected:
    void showEvent(QShowEvent *event) override;

private:
    PondlarkCommandActions buildCommandActions();
    void schedulePublish();

    Context context_;
    std::unique_ptr<MainWindowControllers> controllers_;
    CommandActionsPublication *publication_ = nullptr;
    QLabel *statusLine_ = nullptr;
    QTimer *publishTimer_ = nullptr;
    bool hasAppeared_ = false;
    // The presentation list of the last record, kept while the session's list is unchanged.
    std::shared_ptr<const std::vector<SavedSlideshow>> slideshows_;
    bool catalogChanged_ = false;
};

} // namespace pondlark
