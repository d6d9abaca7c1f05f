// The commands a browser window runs for the application (open, import, new catalog), the one
// dispatcher through which files opened from outside reach a window, and the request with which a
// new window is opened to run one of them. Main thread only.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#endif

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <optional>
#include <stdexcept>

namespace pondlark {

class PondlarkWindowCommandDispatcher : public QObject {
    Q_OBJECT

public:
    struct Command {
        // The declaration order is the order the hash feeds; the stored form uses the names.
        enum class Kind {
            newCatalog,
            openCatalogSession,
            openCatalogFile,
            openExternalCatalogFile,
            openIViewCatalog,
            openRecentCatalog,
            importMediaURLs,
        };

        Kind kind = Kind::newCatalog;
        Uuid sessionID;   // openCatalogSession
        QUrl url;         // the three file opens and the recent open
        QList<QUrl> urls; // importMediaURLs

        static Command openCatalogSession(Uuid id) { return {Kind::openCatalogSession, id, {}, {}}; }
        static Command withURL(Kind kind, QUrl url) { return {kind, {}, std::move(url), {}}; }
        static Command importMediaURLs(QList<QUrl> urls)
        {
            return {Kind::importMediaURLs, {}, {}, std::move(urls)};
        }
        static Command of(Kind kind) { return {kind, {}, {}, {}}; }

        // Only the payload of the case counts.
        friend bool operator==(const Command &, const Command &);
    };

    struct PendingCommand {
        Uuid id;
        Command command;
        friend bool operator==(const PendingCommand &, const PendingCommand &) = default;
    };

    explicit PondlarkWindowCommandDispatcher(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<PendingCommand> &pendingCommand() const { return pendingCommand_; }
    // Replaces a command nobody claimed; returns the posting's fresh identifier. Observers are told
    // synchronously, so a window that claims on the signal takes each posting before the next.
    Uuid post(Command command);
    // Clears the pending command when it carries this identifier; false otherwise (none pending, or
    // a newer posting), leaving it untouched.
    bool consumePendingCommand(const Uuid &id);

Q_SIGNALS:
    void pendingCommandChanged();

private:
    std::optional<PendingCommand> pendingCommand_;
};

struct PondlarkWindowRequest {
    Uuid id;
    PondlarkWindowCommandDispatcher::Command command;
    friend bool operator==(const PondlarkWindowRequest &, const PondlarkWindowRequest &) = default;
};

std::size_t qHash(const PondlarkWindowCommandDispatcher::Command &command, std::size_t seed = 0);
std::size_t qHash(const PondlarkWindowRequest &request, std::size_t seed = 0);

// A stored request or command that does not decode: where in the value and why.
class WindowRequestDecodingError : public std::runtime_error {
public:
    WindowRequestDecodingError(QString codingPath, const QString &description)
        : std::runtime_error(description.toStdString()), codingPath(std::move(codingPath))
    {
    }
    QString codingPath;
};

// The stored form kept for restoring command windows: {"id": <UUID>, "command": {<case>: {...}}},
// a payload under "_0".
QByteArray encodeWindowRequest(const PondlarkWindowRequest &request);
PondlarkWindowRequest decodeWindowRequest(const QByteArray &json);
QByteArray encodeWindowCommand(const PondlarkWindowCommandDispatcher::Command &command);
PondlarkWindowCommandDispatcher::Command decodeWindowCommand(const QByteArray &json);

// The window groups: plain browser windows, and windows that start by running a command.
inline const QString mainBrowserWindowGroup = QStringLiteral("main-browser");
inline const QString mainBrowserCommandWindowGroup = QStringLiteral("main-browser-command");

// Opens new windows of a window group; the application's is the real one, tests record.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    virtual void openWindow(const QString &windowGroup, const PondlarkWindowRequest &request) = 0;
};

} // namespace pondlark
