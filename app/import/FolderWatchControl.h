// The watched folders of one window: one watch per watched catalog folder, turned on and off from
// the sidebar, restored when a catalog becomes the window's, and every settled file handed to the
// ordinary import once the window is free. Main thread only.
#pragma once

#include "import/FolderWatchService.h"
#include "records/Uuid.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

namespace pondlark {

class CatalogDocumentSession;
class UserDefaults;
class WindowStatusModel;

// What the watches need of their window; the document controller is it.
class FolderWatchHost {
public:
    virtual ~FolderWatchHost() = default;
    virtual CatalogDocumentSession *currentSession() = 0;
    // The catalog's folders as the browser lists them.
    virtual QStringList catalogFolderPaths() const = 0;
    virtual bool isSavingCatalog() const = 0;
    virtual bool importOwnsBusyStatus() const = 0;
    virtual WindowStatusModel &status() = 0;
    // The import entry, with no target set, label or completion.
    virtual void importMedia(const QList<QUrl> &urls) = 0;
    virtual UserDefaults &defaults() = 0;
};

class FolderWatchControl : public QObject {
    Q_OBJECT

public:
    // How long settled files wait before the window is asked again whether it is busy.
    static constexpr std::chrono::milliseconds busyRetryInterval{2000};

    explicit FolderWatchControl(FolderWatchHost &host, FolderWatchOptions options = FolderWatchOptions(),
                                QObject *parent = nullptr);
    ~FolderWatchControl() override;

    // "Watch is available for existing catalog folders only".
    static QString unavailableText();
    // The path standardized and in NFC: the form watches are kept, compared and stored under.
    static QString watchPath(const QString &path);

    void stopFolderWatches();
    // Stops every watch and starts those stored for the current catalog when it is saved.
    void restartFolderWatches();
    // Turns watching of one catalog folder on or off and stores the choice.
    void toggleFolderWatch(const QString &folderPath);
    void startFolderWatch(const QString &folderPath);

    const QSet<QString> &watchedFolderPaths() const { return watchedFolderPaths_; }
    bool isFolderWatched(const QString &folderPath) const { return watchedFolderPaths_.contains(watchPath(folderPath)); }

    // Settled files of the watch of folderPath, reported while sessionID was the window's: imported
    // when the window is not busy, else tried again every 2 s; dropped once the catalog or the
    // watch changed.
    void handleSettledFiles(const QList<QUrl> &urls, const Uuid &sessionID, const QString &folderPath);

Q_SIGNALS:
    void watchedFolderPathsChanged();

private:
    void setWatchedFolderPaths(QSet<QString> paths);

    FolderWatchHost &host_;
    FolderWatchOptions options_;
    std::map<QString, std::unique_ptr<FolderWatchService>> folderWatchServices_;
    QSet<QString> watchedFolderPaths_;
};

} // namespace pondlark
