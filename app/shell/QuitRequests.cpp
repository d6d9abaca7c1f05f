// Quit requests through the quit coordinator.
#include "shell/QuitRequests.h"

#include <QCoreApplication>

namespace pondlark {

void applicationShouldTerminate(CatalogQuitCoordinator &coordinator, std::function<void()> exitApplication)
{
    coordinator.prepareForQuit([exitApplication = std::move(exitApplication)](bool approved) {
        if (!approved)
            return;
        if (exitApplication)
            exitApplication();
        else
            QCoreApplication::exit(0);
    });
}

} // namespace pondlark
