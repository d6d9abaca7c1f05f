// A window's document controller without a window around it, over packages written by the
// catalog library, and the log lines it writes.
#pragma once

#include "CatalogPackageFixture.h"
#include "support/RecordingWindowOpener.h"
#include "support/TemporaryDirectory.h"

#include "browser/CatalogBrowserModel.h"
#include "catalog/CatalogDocumentController.h"
#include "diagnostics/ApplicationLog.h"
#include "shell/WindowStatusModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

namespace pondlark::testing {

// The log lines written since construction.
class LogTail {
public:
    LogTail() : offset_(QFile(indexingLogURL()).size()) {}
    QStringList lines() const
    {
        QFile file(indexingLogURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(offset_);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList matching(const QString &text) const { return lines().filter(text); }

private:
    qint64 offset_;
};

// Background tasks hand back to the main thread, which may start the next task: several rounds.
inline void finishBackgroundWork()
{
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

struct Window {
    WindowStatusModel status;
    CatalogDocumentSession placeholder;
    CatalogBrowserModel browser{status, placeholder};
    CatalogDocumentController controller{browser, status};
    RecordingWindowOpener opener;
    // What close requests name as the window.
    QWidget widget;
    Window() { controller.setWindowOpener(&opener); }
};

class DocumentControllerTest : public ::testing::Test {
protected:
    QUrl writeCatalog(const QString &name, int itemCount)
    {
        CatalogDocument document;
        for (int index = 0; index < itemCount; ++index)
            document.items.push_back(storedItem("photo" + std::to_string(index) + ".jpg"));
        const auto path = directory.path() / name.toStdString();
        writePackage(path, document);
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }
    void openAndWait(Window &window, const QUrl &url)
    {
        window.controller.openCatalog(url);
        finishBackgroundWork();
    }

    TemporaryDirectory directory;
};

} // namespace pondlark::testing
