// An application the user named for opening originals from the browser's "Open With" menus, the
// stored list of them, the menu entries that say how many of the chosen files each one opens, and
// the process's cache of which applications the desktop registers for each file-name extension.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace pondlark {

struct HelperApplication {
    QString name;
    // A desktop entry's file or an executable file; the application's identity.
    QString path;

    friend bool operator==(const HelperApplication &, const HelperApplication &) = default;

    // The user-defaults key of the stored list, whose text is a JSON array of {"name", "path"}.
    static inline const QString defaultsKey = QStringLiteral("helperApplications");

    // The trimmed name, else the path's file name without its extension.
    QString displayName() const;

    // Trimmed, without blank or repeated paths, sorted by display name in natural order (stable).
    static std::vector<HelperApplication> normalizedList(const std::vector<HelperApplication> &apps);
    // The stored text; anything that is not an array of complete objects reads as an empty list.
    static std::vector<HelperApplication> decodeList(const QString &text);
    // The normalised list as compact JSON.
    static QString encodeList(const std::vector<HelperApplication> &apps);
    // The application at the path, named by its desktop entry when it is one, else by its file.
    static HelperApplication fromApplicationPath(const QString &path);
    // The candidates that exist on this machine, looked for once per process.
    static const std::vector<HelperApplication> &detectedDefaults();
    // The candidates among the paths that exist, normalised.
    static std::vector<HelperApplication> defaultsAmong(const std::vector<QString> &candidatePaths);
    // The stored list, or the detected defaults when it is empty.
    static std::vector<HelperApplication> effectiveList(const QString &storedText);
};

struct HelperApplicationMenuEntry {
    HelperApplication app;
    // How many of the files the desktop registers the application for.
    qsizetype supportedItemCount = 0;
    // How many files were looked at; 0 while the lookup still runs.
    qsizetype totalItemCount = 0;

    friend bool operator==(const HelperApplicationMenuEntry &, const HelperApplicationMenuEntry &) = default;

    // One entry per normalised application over one list of registered application paths per
    // file, the most supported first, then by display name.
    static std::vector<HelperApplicationMenuEntry> makeEntries(const std::vector<HelperApplication> &apps,
                                                               const std::vector<std::vector<QString>> &supportLists);
    // "Name", "Name (not registered)" or "Name (supports 2 of 5)".
    QString title() const;
};

// Which applications the desktop registers per lower-cased extension ("" for none), looked up once
// per extension per process in the background, so that building a menu never waits.
class HelperAppAvailabilityCache : public QObject {
    Q_OBJECT

public:
    // The registered application paths of each extension, in the desktop's order. Runs on a pool
    // thread.
    using Lookup = std::function<std::vector<QString>(const QString &extension)>;

    explicit HelperAppAvailabilityCache(Lookup lookup = desktopLookup(), QObject *parent = nullptr);
    // Never destroyed: lookups still running may report to it.
    static HelperAppAvailabilityCache &shared();
    // The desktop entries registered for the extension's content type; none for "" or an
    // extension without a type.
    static Lookup desktopLookup();

    // Returns at once: with counts when every extension of the files is known, else plain names
    // while a lookup for the missing ones runs.
    std::vector<HelperApplicationMenuEntry> menuEntries(const std::vector<HelperApplication> &apps,
                                                        const QList<QUrl> &fileURLs);

Q_SIGNALS:
    // A lookup finished; menus built from now on carry counts. Sent on the main thread.
    void willChange();

private:
    // Shared with the running lookups, which outlive a cache made for one purpose.
    struct State {
        std::mutex lock;
        std::map<QString, std::vector<QString>> supportedAppPathsByExtension;
        std::set<QString> extensionsBeingResolved;
    };

    void startLookup(const std::set<QString> &extensions);

    Lookup lookup_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace pondlark
