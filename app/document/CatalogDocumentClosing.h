// Close Catalog, and the close of a window or a quit held while background work runs or unsaved
// changes wait for an answer. Every close request ends in exactly one call of its completion.
// Owned by the window's document controller; main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "catalog/BusyCloseIntent.h"
#endif
#include "document/CatalogDocumentPart.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pondlark {

class ShownAlert;
struct AlertContent;

class CatalogDocumentClosing : public CatalogDocumentPart {
public:
    // Told true when the window may close, false when it stays; called exactly once.
    using CloseCompletion = std::function<void(bool mayClose)>;
    // Moves renamed originals back; told whether that succeeded.
    using RenameRestore = std::function<void(std::function<void(bool restored)>)>;

    explicit CatalogDocumentClosing(CatalogDocumentController &owner);

    BusyCloseIntent &busyCloseIntent() { return busyCloseIntent_; }
    // Told false when a session change drops the close that waited.
    void setBusyCloseCompletion(std::function<void(bool)> completion)
    {
        busyCloseCompletion_ = std::move(completion);
    }
    // A session became the window's catalog: a close waiting for an open follows it, any other
    // waiting close is dropped.
    void settleBusyCloseForNewSession(const CatalogDocumentSession &session);

    void closeCatalog();
    void finishCloseRequest(bool saved);
    void requestWindowClose(QWidget *window, BusyCloseIntent::Origin origin, bool skipsUnsavedPrompt,
                            CloseCompletion completion);
    void repeatWindowCloseRequest(QWidget *window);
    BusyCloseWorkSnapshot busyCloseWorkSnapshot() const;
    void releaseStaleWorkingState();
    // The two 0.5 s ticks of a waiting close; each answers whether its timer goes on.
    bool refreshBusyCloseAlertText(const Uuid &token);
    bool pollBusyClose(const Uuid &token);
    void stopProcessing();
    bool isUnsavedCloseDecisionInFlight() const { return unsavedCloseDecisionInFlight_; }
    // A rename applied to the originals but not yet saved; none once saved or restored.
    void setPendingOriginalRenameRestore(RenameRestore restore)
    {
        pendingRenameRestore_ = std::move(restore);
    }
    bool hasPendingOriginalRenameRestore() const { return static_cast<bool>(pendingRenameRestore_); }
    void restoreRenamedOriginalsBeforeClose(CloseCompletion completion);

private:
    void presentBusyCloseAlert(const BusyCloseActivity &activity, const Uuid &token, QWidget *window);
    void handleBusyCloseResponse(int response, const Uuid &token, const BusyCloseActivity &activity,
                                 BusyCloseIntent::Origin origin, QPointer<QWidget> window);
    // Hands back the completion of the ended close, uncalled.
    CloseCompletion endBusyClose();
    void confirmUnsavedChangesBeforeClose(QWidget *window, bool skipsUnsavedPrompt,
                                          CloseCompletion completion);
    void handleUnsavedChangesResponse(int response, const Uuid &sessionID, CloseCompletion completion,
                                      QPointer<QWidget> window);
    void showCloseSaveFailedAlert(bool saved, const Uuid &sessionID, CloseCompletion completion,
                                  QPointer<QWidget> window);
    std::shared_ptr<ShownAlert> presentAlertSheet(const AlertContent &content, QWidget *window,
                                                  std::function<void(int response)> completion);

    BusyCloseIntent busyCloseIntent_;
    std::function<void(bool)> busyCloseCompletion_;
    RenameRestore pendingRenameRestore_;
    QPointer<QWidget> busyCloseWindow_;
    bool busyCloseSkipsUnsavedPrompt_ = false;
    std::shared_ptr<ShownAlert> busyCloseAlert_;
    QPointer<QTimer> busyClosePoll_;
    QPointer<QTimer> busyCloseSheetTimer_;
    bool unsavedCloseDecisionInFlight_ = false;
    QString busyCloseAlertText_;
};

} // namespace pondlark
