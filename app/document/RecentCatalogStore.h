// The recently opened or saved catalogs, newest first, with a bookmark of each so a catalog chosen
// once can be reached again. It keeps nothing itself: every operation reads or writes the one
// setting "recentCatalogURLPaths".
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

class UserDefaults;

namespace RecentCatalogStore {

inline const QString defaultsKey = QStringLiteral("recentCatalogURLPaths");
inline const QString emptyListText = QStringLiteral("[]");
inline constexpr int maximumCount = 12;

struct Entry {
    QString path;
    std::optional<QString> bookmarkDataBase64;
    friend bool operator==(const Entry &, const Entry &) = default;
};

// Puts the catalog at the front with a fresh bookmark; never fails.
void recordCatalogURL(const QUrl &url, UserDefaults &defaults);
void recordCatalogURL(const QUrl &url);
// The location the catalog's bookmark leads to, else the standardized URL itself.
QUrl resolvedURL(const QUrl &url, UserDefaults &defaults);
QUrl resolvedURL(const QUrl &url);

// The stored entries (current form), else the legacy path list, as file URLs in stored order.
QList<QUrl> decodeRecentURLs(const std::optional<QString> &text);
// None when the text is absent or not a JSON array of entries.
std::optional<std::vector<Entry>> decodeEntries(const std::optional<QString> &text);
// Empty when the text is absent or not a JSON array of texts.
QList<QUrl> decodeLegacyRecentURLs(const std::optional<QString> &text);
QString encodeEntries(const std::vector<Entry> &entries);

} // namespace RecentCatalogStore

} // namespace pondlark
