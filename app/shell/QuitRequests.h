// Every way of quitting (the menu, the last window closing, SIGTERM, logout) ends here: the quit
// coordinator asks its participants, and only its approval ends the program.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "catalog/CatalogQuitCoordinator.h"
#endif

#include <QObject>

#include <functional>

namespace pondlark {

class CatalogQuitCoordinator;

// Runs the coordinator's preparation; on approval calls exitApplication, by default
// QCoreApplication::exit(0) (quit() would close and ask every window again). While a run is in
// progress a further request starts nothing.
void applicationShouldTerminate(CatalogQuitCoordinator &coordinator = CatalogQuitCoordinator::shared(),
                                std::function<void()> exitApplication = {});

// The process's one answer to quit requests: a request while one is being answered is absorbed,
// and the asking starts on a later turn of the event loop, after the requester has returned.
class QuitController : public QObject {
    Q_OBJECT

public:
    explicit QuitController(CatalogQuitCoordinator &coordinator = CatalogQuitCoordinator::shared(),
                            std::function<void()> exitApplication = {}, QObject *parent = nullptr);
    ~QuitController() override;

    static QuitController &shared();

    void requestQuit();
    bool isTerminationRequested() const { return terminationRequested_; }
    // SIGTERM and the session manager's logout request become quit requests.
    void installProcessHandlers();

Q_SIGNALS:
    // SIGTERM arrived; the quit it requests follows on a later turn.
    void terminationRequested();

private:
    CatalogQuitCoordinator &coordinator_;
    std::function<void()> exitApplication_;
    bool terminationRequested_ = false;
};

} // namespace pondlark
