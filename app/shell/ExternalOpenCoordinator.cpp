// Routing of catalogs opened from outside.
#include "shell/ExternalOpenCoordinator.h"

#include "diagnostics/ApplicationLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace pondlark {

namespace {

// Turns outside arguments and URIs into local file URLs and decides which window opens each
// catalog. openFiles passes them to receive, which filters them and then either routes them or,
// until a first window has appeared, queues them. Routing posts to the dispatcher while a window
// is active and otherwise asks for a fallback window. A timer chain started by openFiles empties
// the queue when no window comes, and windowAppeared empties it when one does.
bool isCatalogExtension(const QUrl &url)
{
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("plk") || suffix == QLatin1String("ivc") || suffix == QLatin1String("json");
}

bool isCleanAbsolutePath(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && !path.contains(QChar(u'\0')) &&
           QDir::cleanPath(path) == path;
}

} // namespace

std::optional<QUrl> externalFileURL(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (!isCleanAbsolutePath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

std::optional<QUrl> commandLineFileURL(const QString &argument, const QString &workingFolder)
{
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')) || argument.contains(QChar(u'\0')))
        return std::nullopt;
    if (argument.startsWith(QLatin1String("file:")))
        return externalFileURL(argument);
    const QString path = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
    if (!isCleanAbsolutePath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

ExternalOpenCoordinator::ExternalOpenCoordinator(QObject *parent) : QObject(parent) {}

ExternalOpenCoordinator &ExternalOpenCoordinator::shared()
{
    static ExternalOpenCoordinator *coordinator = new ExternalOpenCoordinator(QCoreApplication::instance());
    return *coordinator;
}

void ExternalOpenCoordinator::openFiles(const QList<QUrl> &urls)
{
    receive(urls);
    if (activeWindowCount_ == 0 && !queuedURLs_.isEmpty())
        scheduleFallbackCheck(now_() + fallbackDelay);
}

void ExternalOpenCoordinator::receive(const QList<QUrl> &urls)
{
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && isCatalogExtension(url))
            kept.append(url);
    }
    if (kept.isEmpty())
        return;
    if (hasHandler_)
        route(kept);
    else
        queuedURLs_.append(kept);
}

void ExternalOpenCoordinator::route(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (activeWindowCount_ > 0 && dispatcher_)
            dispatcher_->post(Command::withURL(Command::Kind::openExternalCatalogFile, url));
        else
            openFallbackWindow(Command::withURL(Command::Kind::openCatalogFile, url));
    }
}

void ExternalOpenCoordinator::windowAppeared()
{
    // The count goes up before routing, so that route finds an active window and posts the queue
    // instead of opening fallback windows.
    ++activeWindowCount_;
    hasHandler_ = true;
    route(std::exchange(queuedURLs_, {}));
}

void ExternalOpenCoordinator::windowDisappeared()
{
    // hasHandler_ stays set after the last window goes, so later files skip the queue and each go
    // straight to a fallback window.
    activeWindowCount_ = std::max(0, activeWindowCount_ - 1);
}

void ExternalOpenCoordinator::scheduleFallbackCheck(Clock::time_point deadline)
{
    QPointer<ExternalOpenCoordinator> weak(this);
    QTimer::singleShot(checkInterval, this, [weak, deadline] {
        if (!weak || weak->activeWindowCount_ != 0 || weak->queuedURLs_.isEmpty())
            return;
        // Several openFiles calls may each start a chain of checks; the first to reach its
        // deadline takes the whole queue, and the others end on finding it empty.
        if (weak->now_() < deadline) {
            weak->scheduleFallbackCheck(deadline);
            return;
        }
        // Emptied before any window opens, because a window that appears routes whatever is still
        // queued and would open the same files twice.
        const QList<QUrl> taken = std::exchange(weak->queuedURLs_, {});
        appendIndexingLog(QStringLiteral("EXTERNAL-OPEN fallback-window urls=%1 (no scene window after %2ms)")
                              .arg(taken.size())
                              .arg(fallbackDelay.count()));
        for (const QUrl &url : taken)
            weak->openFallbackWindow(Command::withURL(Command::Kind::openCatalogFile, url));
    });
}

void ExternalOpenCoordinator::openFallbackWindow(const Command &command)
{
    if (!dispatcher_ || !openWindow_)
        return;
    openWindow_(command);
}

} // namespace pondlark
