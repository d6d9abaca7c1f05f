// The commands a browser window runs for the application (open, import, new catalog) and the
// request with which a new window is opened to run one of them.
#pragma once

#include "records/Uuid.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace pondlark {

struct PondlarkWindowCommandDispatcher {
    struct Command {
        enum class Kind {
            openCatalogSession,
            openCatalogFile,
            openExternalCatalogFile,
            openRecentCatalog,
            importMediaURLs,
            newCatalog,
            openIViewCatalog,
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

        friend bool operator==(const Command &, const Command &) = default;
    };
};

struct PondlarkWindowRequest {
    Uuid id;
    PondlarkWindowCommandDispatcher::Command command;
    friend bool operator==(const PondlarkWindowRequest &, const PondlarkWindowRequest &) = default;
};

// The window group whose windows start by running a command.
inline const QString mainBrowserCommandWindowGroup = QStringLiteral("main-browser-command");

// Opens new windows of a window group; the application's is the real one, tests record.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    virtual void openWindow(const QString &windowGroup, const PondlarkWindowRequest &request) = 0;
};

} // namespace pondlark
