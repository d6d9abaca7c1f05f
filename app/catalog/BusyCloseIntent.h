// Closing a window or quitting while its work runs: what runs, which activity the alert names,
// its title and buttons, and the pending close request with its two phases.
#pragma once

#include "records/Uuid.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pondlark {

struct BusyCloseActivity {
    QString name;
    QString progress;
    bool canStop = false;
    bool canCloseAnyway = false;
    friend bool operator==(const BusyCloseActivity &, const BusyCloseActivity &) = default;
};

struct BusyCloseWorkSnapshot {
    bool hasImportJobs = false;
    std::optional<QString> openingPhase;
    bool previewBuildRunning = false;
    bool previewBuildDraining = false;
    std::optional<QString> previewBuildProgressText;
    bool semanticEmbeddingBuildRunning = false;
    std::optional<QString> semanticEmbeddingProgressText;
    bool semanticIndexBuildRunning = false;
    std::optional<QString> semanticIndexProgressText;
    bool folderSyncRunning = false;
    bool c2paVerificationRunning = false;
    bool originalFileScanRunning = false;
    std::optional<QString> originalFileScanProgressText;
    bool isWorking = false;
    std::optional<QString> workActivityName;
    std::optional<QString> workProgressText;
    // The window's work takes a Stop (its status holds one).
    bool workCanStop = false;
    QString statusText;

    // The first running work, in a fixed order of precedence; none when nothing runs.
    std::optional<BusyCloseActivity> activityDescription() const;

    friend bool operator==(const BusyCloseWorkSnapshot &, const BusyCloseWorkSnapshot &) = default;
};

struct BusyCloseIntent {
    enum class Origin { window, quit };
    enum class Phase { choosing, waiting };
    enum class Choice { keepWorking, closeWhenFinished, stopProcessing, closeAnyway };

    struct Request {
        Uuid token;
        Uuid sessionID;
        const void *windowID = nullptr;
        Origin origin = Origin::window;
        Phase phase = Phase::choosing;
        // The request follows the session a running open installs instead of being dropped.
        bool awaitsCatalogOpen = false;
        friend bool operator==(const Request &, const Request &) = default;
    };

    std::optional<Request> request;

    // "Finish the import before closing?" or "... before quitting?".
    static QString finishBeforeTitle(const QString &activityName, Origin origin);
    static QStringList buttonTitles(bool canStop, bool canCloseAnyway, Origin origin);
    // The alert's response code minus 1000; anything but a known button keeps working.
    static Choice choice(int buttonPosition, bool canStop, bool canCloseAnyway);

    // Removes and returns the request when the token is absent or matches it.
    std::optional<Request> take(const std::optional<Uuid> &token = std::nullopt);
    void markWaiting(const Uuid &token);
    bool resumeChoosing(const Uuid &token, const void *windowID);

    friend bool operator==(const BusyCloseIntent &, const BusyCloseIntent &) = default;
};

} // namespace pondlark
