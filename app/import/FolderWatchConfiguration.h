// Which folders of a catalog are watched: a list of standardized folder paths and a switch,
// kept per catalog in the user's settings as JSON under "folderWatch." and the catalog's path.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace pondlark {

class UserDefaults;

struct FolderWatchConfiguration {
    QStringList folderPaths;
    bool enabled = false;

    // "folderWatch." + the path of the catalog package's standardized file URL.
    static QString key(const QUrl &catalogURL);
    // The key as the settings file stores it: a settings file reads "\" as "/", so "\" and the
    // "%" that escapes it are written escaped, and every path keeps a key of its own.
    static QString settingsKey(const QUrl &catalogURL);

    // {"folderPaths":[...],"enabled":...}.
    QByteArray encoded() const;
    // None unless the data is a JSON object with an array of texts under "folderPaths" and a truth
    // value under "enabled".
    static std::optional<FolderWatchConfiguration> decoded(const QByteArray &data);

    // The stored configuration, or the empty one.
    static FolderWatchConfiguration load(const QUrl &catalogURL, const UserDefaults &defaults);
    static void save(const QUrl &catalogURL, UserDefaults &defaults, const QStringList &folderPaths, bool enabled);

    friend bool operator==(const FolderWatchConfiguration &, const FolderWatchConfiguration &) = default;
};

} // namespace pondlark
