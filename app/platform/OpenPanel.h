// Open panels over QFileDialog, one at a time, behind a presenter that tests replace. A catalog
// package is a folder, so the catalog panel takes a "plk" folder as a document instead of
// entering it.
#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

namespace pondlark {

enum class OpenPanelKind { catalog, iViewCatalog, mediaImport };

class OpenPanelPresenter {
public:
    virtual ~OpenPanelPresenter() = default;
    // Runs the panel over the window; the completion gets the chosen URLs, none when cancelled.
    virtual void run(OpenPanelKind kind, QWidget *window, std::function<void(QList<QUrl>)> completion) = 0;
};

class OpenPanelCoordinator {
public:
    static OpenPanelPresenter &presenter();
    // Installs a presenter (none restores QFileDialog).
    static void setPresenter(std::shared_ptr<OpenPanelPresenter> presenter);

    // A request while a panel is open is logged and dropped; false then.
    static bool begin(OpenPanelKind kind, QWidget *window, std::function<void(QList<QUrl>)> completion);
    static bool isPanelOpen();
};

// The folder is a catalog package by its extension, in any letter case.
bool isCatalogPackagePath(const QString &path);

} // namespace pondlark
