// Every way of quitting (the menu, the last window closing, SIGTERM, logout) ends here: the quit
// coordinator asks its participants, and only its approval ends the program.
#pragma once

#include "catalog/CatalogQuitCoordinator.h"

#include <functional>

namespace pondlark {

// Runs the coordinator's preparation; on approval calls exitApplication, by default
// QCoreApplication::exit(0) (quit() would close and ask every window again). While a run is in
// progress a further request starts nothing.
void applicationShouldTerminate(CatalogQuitCoordinator &coordinator = CatalogQuitCoordinator::shared(),
                                std::function<void()> exitApplication = {});

} // namespace pondlark
