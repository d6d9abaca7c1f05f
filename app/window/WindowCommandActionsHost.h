// Builds a catalog window's command-actions record from its controllers and publishes it for the
// menu bar: again, once per turn of the event loop, whenever the browser, status, document or edit
// controller announces a change, or the window's own layout states change. The closures are made
// once; each build computes only the flags and values. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "shell/PondlarkCommandActions.h"
#include "window/WindowDocumentCommands.h"
#endif

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace pondlark {

class CommandActionsPublication;
class MainWindowControllers;
class UndoManager;
struct SavedSlideshow;

class WindowCommandActionsHost : public QObject {
    Q_OBJECT

public:
    // The states and handlers only the main window knows.
    struct WindowState {
        bool showsFileNames = true;
        bool includesItemsInSubfolders = true;
        bool isMetadataInspectorVisible = true;
        SidePanelsVisibility sidePanelsVisibility{};
        friend bool operator==(const WindowState &, const WindowState &) = default;
    };
    struct WindowHandlers {
        std::function<void(bool)> setShowsFileNames = [](bool) {};
        std::function<void(bool)> setIncludesItemsInSubfolders = [](bool) {};
        std::function<void()> showSlideshowOptions = [] {};
        std::function<void()> toggleMetadataInspector = [] {};
        std::function<void()> toggleSidePanels = [] {};
        std::function<void()> removeMissingItems = [] {};
        std::function<void()> removeItemsInsideCatalogPackage = [] {};
    };

    WindowCommandActionsHost(MainWindowControllers &controllers, CommandActionsPublication &publication,
                             WindowDocumentCommands document, WindowHandlers handlers, WindowState state,
                             QObject *parent = nullptr);
    ~WindowCommandActionsHost() override;

    // The window's undo manager, whose steps the record names; none: no undo.
    void setUndoManager(UndoManager *manager);
    // A rebuild follows on the next turn when the state differs.
    void setWindowState(const WindowState &state);
    const WindowState &windowState() const { return state_; }

    // Asks for one rebuild on the next turn; further requests before it add nothing.
    void scheduleRebuild();
    // Builds and publishes now (the publication tells only a record that differs).
    void rebuild();
    // The record as the controllers stand now, not published.
    PondlarkCommandActions buildRecord();

    const std::shared_ptr<const PondlarkCommandActions::Actions> &actions() const { return actions_; }
    std::int64_t rebuildCount() const { return rebuildCount_; }

Q_SIGNALS:
    // After each rebuild, whether or not the record changed.
    void rebuilt();

private:
    std::shared_ptr<const PondlarkCommandActions::Actions> makeActions();
    SavedSlideshowList slideshowList();

    MainWindowControllers &controllers_;
    CommandActionsPublication &publication_;
    WindowDocumentCommands document_;
    WindowHandlers handlers_;
    WindowState state_;
    UndoManager *undoManager_ = nullptr;
    QTimer *rebuildTimer_ = nullptr;
    std::shared_ptr<const PondlarkCommandActions::Actions> actions_;
    // The presentations of the last record, reused while the catalog announced no change.
    std::shared_ptr<const std::vector<SavedSlideshow>> slideshows_;
    bool catalogChanged_ = true;
    std::int64_t rebuildCount_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace pondlark
