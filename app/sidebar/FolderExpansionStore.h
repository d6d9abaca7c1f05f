// The collapsed folders of the most recently saved catalogs, kept as one JSON text in the user's
// settings so that a catalog reopens with its folders as the user left them.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pondlark {

class UserDefaults;

struct FolderExpansionStore {
    static constexpr const char *userDefaultsKey = "sidebarFolderCollapsedPathsByCatalog";
    static constexpr std::size_t maximumEntries = 24;

    struct Entry {
        // The catalog's saved location, standardized.
        QString catalogKey;
        // Sorted by plain text order; never empty in a stored entry.
        QStringList collapsedPaths;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Most recently saved first.
    std::vector<Entry> entries;

    // No text, text that is not a store, or any entry that is not whole gives no entries.
    static std::vector<Entry> decode(const std::optional<QString> &text);
    // Compact JSON: {"entries":[{"catalogKey":...,"collapsedPaths":[...]}]}.
    QString encodedText() const;
    // The first entry whose key equals the catalog key exactly; empty without one.
    static QSet<QString> collapsedPaths(const QString &catalogKey, const std::vector<Entry> &entries);
    // Puts the catalog's entry first, or removes it for an empty set; the oldest entries beyond
    // the limit go.
    static void setCollapsedPaths(const QSet<QString> &paths, const QString &catalogKey,
                                  std::vector<Entry> &entries);

    // The stored collapsed folders of a catalog; an unsaved catalog (no key) has none.
    static QSet<QString> load(const UserDefaults &defaults, const std::optional<QString> &catalogKey);
    // Reads the stored text again, changes the catalog's entry and writes the whole text back;
    // an unsaved catalog writes nothing.
    static void save(UserDefaults &defaults, const std::optional<QString> &catalogKey,
                     const QSet<QString> &paths);
};

} // namespace pondlark
