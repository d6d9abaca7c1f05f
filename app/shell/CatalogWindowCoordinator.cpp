// Close requests and the quit participant of a catalog window.
#include "shell/CatalogWindowCoordinator.h"

#include <QTimer>

namespace pondlark {

CatalogWindowCoordinator::CatalogWindowCoordinator(CatalogQuitCoordinator &quit)
    : quit_(quit)
{
    // Gives the participant an identity of its own until configure() supplies the catalog's
    // session.
    configuration_.sessionID = Uuid::random();
}

CatalogWindowCoordinator::~CatalogWindowCoordinator()
{
    // unregisterParticipant() is given the plain pointer, which matters here: shared_from_this()
    // no longer works during destruction.
    detach();
}

void CatalogWindowCoordinator::configure(Configuration configuration)
{
    configuration_ = std::move(configuration);
}

// The coordinator must already be owned by a shared_ptr, or shared_from_this() throws. Attaching
// the same window again changes nothing, while another window replaces the old one and registers
// anew.
void CatalogWindowCoordinator::attach(QWidget *window)
{
    if (window == attachedWindow_ && isRegistered_)
        return;
    detach();
    attachedWindow_ = window;
    quit_.registerParticipant(shared_from_this());
    isRegistered_ = true;
}

void CatalogWindowCoordinator::detach()
{
    if (isRegistered_)
        quit_.unregisterParticipant(this);
    isRegistered_ = false;
    attachedWindow_ = nullptr;
}

// Traced for a confirmed close: the first click starts a request and returns false, a second click
// meanwhile only reports the repeat, and the yes sets allowCloseOnce_ and closes again, which
// returns true here. The pass is used up at once, so a later close asks afresh.
bool CatalogWindowCoordinator::windowShouldClose()
{
    if (allowCloseOnce_) {
        allowCloseOnce_ = false;
        return true;
    }
    if (closeRequestID_) {
        if (configuration_.onRepeatedCloseRequest)
            configuration_.onRepeatedCloseRequest(attachedWindow_);
        return false;
    }
    if (!configuration_.onCloseRequest)
        return true;
    const Uuid requestID = Uuid::random();
    // Stored before the handler is called, since the handler may answer immediately. Stored
    // afterwards, the id would stay set and each later click would count as a repeat.
    closeRequestID_ = requestID;
    std::weak_ptr<CatalogWindowCoordinator> weak = weak_from_this();
    QPointer<QWidget> window = attachedWindow_;
    configuration_.onCloseRequest(attachedWindow_, Origin::window, false, [weak, requestID, window](bool answer) {
        if (auto self = weak.lock())
            self->finishWindowCloseRequest(answer, requestID, window);
    });
    return false;
}

void CatalogWindowCoordinator::finishWindowCloseRequest(bool answer, const Uuid &requestID, QPointer<QWidget> window)
{
    // An answer to an older request leaves a newer one pending.
    if (closeRequestID_ == requestID)
        closeRequestID_.reset();
    // A yes counts only for the window that was asked about, so it is ignored if that window was
    // destroyed, detached or replaced in the meantime.
    if (!answer || !window || window != attachedWindow_)
        return;
    allowCloseOnce_ = true;
    // On the next turn: the answer may arrive inside the close event that asked.
    QTimer::singleShot(0, window, [window] { window->close(); });
}

void CatalogWindowCoordinator::windowWillClose()
{
    detach();
}

void CatalogWindowCoordinator::requestClose(Origin origin, bool skipsUnsavedPrompt,
                                            std::function<void(bool)> completion)
{
    // With nobody to ask or no window, the quit flow still gets its answer, a no, instead of
    // waiting.
    if (!configuration_.onCloseRequest || !attachedWindow_) {
        completion(false);
        return;
    }
    const Uuid requestID = Uuid::random();
    // Shares the pending id with window clicks, so a click during a quit request is treated as a
    // repeated one.
    closeRequestID_ = requestID;
    std::weak_ptr<CatalogWindowCoordinator> weak = weak_from_this();
    configuration_.onCloseRequest(attachedWindow_, origin, skipsUnsavedPrompt,
                                  [weak, requestID, completion = std::move(completion)](bool answer) {
                                      if (auto self = weak.lock(); self && self->closeRequestID_ == requestID)
                                          self->closeRequestID_.reset();
                                      // Passed on even when the coordinator is gone or a newer
                                      // request has taken over, because the quit flow is waiting
                                      // for this answer.
                                      completion(answer);
                                  });
}

bool CatalogWindowCoordinator::hasBusyWorkForQuit() const
{
    return configuration_.hasBusyWorkForQuit ? configuration_.hasBusyWorkForQuit() : false;
}

// Skips the unsaved-changes question, which prepareForQuit() leaves in.
void CatalogWindowCoordinator::resolveBusyWorkForQuit(std::function<void(bool)> completion)
{
    requestClose(Origin::quit, true, std::move(completion));
}

void CatalogWindowCoordinator::prepareForQuit(std::function<void(bool)> completion)
{
    requestClose(Origin::quit, false, std::move(completion));
}

} // namespace pondlark
