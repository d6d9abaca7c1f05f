// One window's models and controller for the document-controller tests, the log lines written
// while a test runs, and a wait for work that hops between the thread pool and the main thread.
#pragma once

#include "support/LogTail.h"
#include "support/RecordingWindowOpener.h"
#include "support/WaitUntil.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "diagnostics/ApplicationLog.h"
#include "document/CatalogDocumentController.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace pondlark::testing {

struct ControllerWindow {
    WindowStatusModel status;
    CatalogDocumentSession placeholder;
    CatalogBrowserModel browser{status, placeholder};
    CatalogDocumentController controller{browser, status};
    RecordingWindowOpener opener;
    // Every status text shown, in order: an open's own text is soon followed by the counts of the
    // availability check it starts.
    QStringList statusTexts;
    ControllerWindow()
    {
        controller.setWindowOpener(&opener);
        QObject::connect(&status, &WindowStatusModel::changed, &status, [this] {
            if (statusTexts.isEmpty() || statusTexts.last() != status.statusText())
                statusTexts.append(status.statusText());
        });
    }
    CatalogDocumentSession &session() { return *controller.session(); }
    bool showed(const QString &text) const { return statusTexts.contains(text); }
};

} // namespace pondlark::testing
