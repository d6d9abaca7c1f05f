// A catalog window's part in closing and quitting. A close click asks the window's close decision
// instead of closing; only its yes closes the window, through one more close that passes without
// asking. While an answer is awaited, further clicks start no second request. The coordinator is
// also the window's participant in quitting, registered while it is attached to a window. A Qt
// window has no delegate to take over and give back: the window's own closeEvent asks here, so
// attaching only registers for quitting and detaching only unregisters.
#pragma once

#include "catalog/BusyCloseIntent.h"
#include "catalog/CatalogQuitCoordinator.h"
#include "records/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

class CatalogWindowCoordinator : public CatalogQuitParticipant,
                                 public std::enable_shared_from_this<CatalogWindowCoordinator> {
public:
    using Origin = BusyCloseIntent::Origin;
    // The window, the origin, whether the unsaved-changes question is skipped, and the answer.
    using CloseHandler = std::function<void(QWidget *window, Origin origin, bool skipsUnsavedPrompt,
                                            std::function<void(bool)> completion)>;

    struct Configuration {
        Uuid sessionID;
        std::function<bool()> hasBusyWorkForQuit;
        CloseHandler onCloseRequest;
        std::function<void(QWidget *window)> onRepeatedCloseRequest;
    };

    explicit CatalogWindowCoordinator(CatalogQuitCoordinator &quit = CatalogQuitCoordinator::shared());
    ~CatalogWindowCoordinator() override;

    // Taken again on every change of the window's catalog.
    void configure(Configuration configuration);
    void attach(QWidget *window);
    // Unregisters from quitting; a second call changes nothing.
    void detach();

    // The window's close request: true lets it close now; false keeps it open (an answer follows).
    bool windowShouldClose();
    // The window closed.
    void windowWillClose();

    // The quit flow's request: never closes the window.
    void requestClose(Origin origin, bool skipsUnsavedPrompt, std::function<void(bool)> completion);

    Uuid quitSessionID() const override { return configuration_.sessionID; }
    bool hasBusyWorkForQuit() const override;
    void resolveBusyWorkForQuit(std::function<void(bool)> completion) override;
    void prepareForQuit(std::function<void(bool)> completion) override;

    QWidget *attachedWindow() const { return attachedWindow_; }
    bool isAwaitingAnswer() const { return closeRequestID_.has_value(); }

private:
    void finishWindowCloseRequest(bool answer, const Uuid &requestID, QPointer<QWidget> window);

    CatalogQuitCoordinator &quit_;
    Configuration configuration_;
    QPointer<QWidget> attachedWindow_;
    bool isRegistered_ = false;
    bool allowCloseOnce_ = false;
    std::optional<Uuid> closeRequestID_;
};

} // namespace pondlark
