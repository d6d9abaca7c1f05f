// Open panels over Qt's own QFileDialog, one at a time in the whole application. Presentation,
// scheduling, focus, logging and the clock are collaborators, so tests replace them. A catalog
// package is a folder, so the catalog panel takes a "plk" folder as one item instead of entering it.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "records/Uuid.h"

#include <chrono>
#include <functional>
#include <optional>

class QFileDialog;

namespace pondlark {

enum class OpenPanelKind { catalog, iViewCatalog, mediaImport, helperApplications, originalFolderAccess };

// "catalog", "iview-catalog", "media-import", "helper-applications", "original-folder-access": the
// texts of the log lines.
QString openPanelKindRawValue(OpenPanelKind kind);
std::optional<OpenPanelKind> openPanelKindFromRawValue(const QString &text);

class OpenPanelCoordinator {
public:
    using Clock = std::chrono::steady_clock;
    // Called once when the panel ends: the chosen URLs, or none when it was cancelled or went away.
    using ResultCallback = std::function<void(std::optional<QList<QUrl>>)>;

    struct Collaborators {
        // Builds and shows a panel over the parent (none: free-standing); returns the panel.
        std::function<QObject *(OpenPanelKind, QWidget *parent, ResultCallback)> presenter;
        std::function<void(std::function<void()>)> schedule;
        std::function<void(QObject *panel)> focus;
        std::function<void(const QString &)> log;
        std::function<Clock::time_point()> now;

        // QFileDialog, the next turn of the main loop, raising the panel, the application log and
        // the steady clock.
        static Collaborators standard();
    };

    explicit OpenPanelCoordinator(Collaborators collaborators);
    ~OpenPanelCoordinator();
    OpenPanelCoordinator(const OpenPanelCoordinator &) = delete;
    OpenPanelCoordinator &operator=(const OpenPanelCoordinator &) = delete;

    // The application's one coordinator, made on first use with the standard collaborators.
    static OpenPanelCoordinator &shared();

    // Returns at once. The completion runs at most once, on the main thread, and only with a
    // non-empty list. While another request is pending or shown this one is logged, the shown
    // panel is brought forward, and false is returned.
    // A starting folder, when given, is where the panel opens.
    bool begin(OpenPanelKind kind, QWidget *owner, std::function<void(QList<QUrl>)> completion,
               std::optional<QUrl> startingFolder = std::nullopt);
    bool isBusy() const { return active_.has_value(); }

    // The standard presenter: a window-modal sheet over the parent, else a free-standing panel. A
    // panel destroyed with its window answers with no result, so later requests are not refused.
    static QObject *presentPanel(OpenPanelKind kind, QWidget *parent, ResultCallback result);
    // The configured dialog, not shown.
    static QFileDialog *makePanel(OpenPanelKind kind, QWidget *parent = nullptr);

private:
    struct Active {
        Uuid token;
        OpenPanelKind kind;
        Clock::time_point requestedAt;
        QPointer<QObject> panel;
        bool presented = false;
        std::optional<QUrl> startingFolder;
    };

    void showPanel(const Uuid &token, OpenPanelKind kind, QWidget *owner,
                   std::function<void(QList<QUrl>)> completion);
    void finish(const Uuid &token, std::optional<QList<QUrl>> urls,
                const std::function<void(QList<QUrl>)> &completion);

    Collaborators collaborators_;
    std::optional<Active> active_;
    // Lets the blocks and callbacks handed out find out that the coordinator is gone.
    std::shared_ptr<OpenPanelCoordinator *> alive_;
};

// The folder is a catalog package by its extension, in any letter case.
bool isCatalogPackagePath(const QString &path);

// Shows the folder, history, sidebar and view a file dialog was last left with, and keeps them
// again in the user's settings when this one ends (the toolkit's own record of them is refused,
// see UserDefaults::refuseToolkitSettingsFile).
void keepFileDialogState(QFileDialog &dialog);

} // namespace pondlark
