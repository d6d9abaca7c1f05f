// The stored collapsed folders per catalog.
#include "sidebar/FolderExpansionStore.h"

#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace pondlark {

// Accepts the text as a whole or not at all: with three entries of which the last holds a number
// among its paths, the result is empty, not the first two.
std::vector<FolderExpansionStore::Entry> FolderExpansionStore::decode(const std::optional<QString> &text)
{
    if (!text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue list = document.object().value(QLatin1String("entries"));
    if (!list.isArray())
        return {};
    std::vector<Entry> entries;
    for (const QJsonValue &value : list.toArray()) {
        // toObject gives an empty object for a value that is not one, so both lookups can run
        // before the type check below rejects it.
        const QJsonObject object = value.toObject();
        const QJsonValue key = object.value(QLatin1String("catalogKey"));
        const QJsonValue paths = object.value(QLatin1String("collapsedPaths"));
        if (!value.isObject() || !key.isString() || !paths.isArray())
            return {};
        Entry entry{key.toString(), {}};
        for (const QJsonValue &path : paths.toArray()) {
            if (!path.isString())
                return {};
            entry.collapsedPaths.push_back(path.toString());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes the shape decode accepts and keeps the order of the entries, which carries their recency.
// No entries gives a valid text with an empty array.
QString FolderExpansionStore::encodedText() const
{
    QJsonArray list;
    for (const Entry &entry : entries)
        list.push_back(QJsonObject{
            {QStringLiteral("catalogKey"), entry.catalogKey},
            {QStringLiteral("collapsedPaths"), QJsonArray::fromStringList(entry.collapsedPaths)}});
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson(QJsonDocument::Compact));
}

// A result without folders can mean that the catalog has no entry; callers cannot tell that from
// an entry with an empty list.
QSet<QString> FolderExpansionStore::collapsedPaths(const QString &catalogKey,
                                                   const std::vector<Entry> &entries)
{
    for (const Entry &entry : entries) {
        if (entry.catalogKey == catalogKey)
            return QSet<QString>(entry.collapsedPaths.cbegin(), entry.collapsedPaths.cend());
    }
    return {};
}

void FolderExpansionStore::setCollapsedPaths(const QSet<QString> &paths, const QString &catalogKey,
                                             std::vector<Entry> &entries)
{
    // Removes every entry with this key, duplicates included, before the new one is added. The
    // others keep their order.
    std::erase_if(entries, [&](const Entry &entry) { return entry.catalogKey == catalogKey; });
    if (paths.isEmpty())
        return;
    // A set has no stable order, so the paths are sorted to give the same text for the same
    // folders. QString compares UTF-16 code units, so "Zoo" comes before "apple".
    QStringList sorted(paths.cbegin(), paths.cend());
    // Plain text order, so the stored text does not change with the user's locale.
    std::sort(sorted.begin(), sorted.end());
    // The front is the place of the latest save, which leaves the oldest entry at the back. With
    // 24 stored, a new catalog makes 25 and the resize drops the last; saving one of the 24 again
    // goes to 23 and back to 24, and none is lost.
    entries.insert(entries.begin(), Entry{catalogKey, std::move(sorted)});
    if (entries.size() > maximumEntries)
        entries.resize(maximumEntries);
}

QSet<QString> FolderExpansionStore::load(const UserDefaults &defaults,
                                         const std::optional<QString> &catalogKey)
{
    if (!catalogKey)
        return {};
    // A missing text and one that does not decode both end as an empty set, so the catalog opens
    // with no folder collapsed.
    return collapsedPaths(*catalogKey, decode(defaults.stringValue(QString::fromLatin1(userDefaultsKey))));
}

void FolderExpansionStore::save(UserDefaults &defaults, const std::optional<QString> &catalogKey,
                                const QSet<QString> &paths)
{
    if (!catalogKey)
        return;
    // Starts from the text as stored now, not from a copy read earlier, so entries saved for other
    // catalogs in between are kept.
    FolderExpansionStore store{decode(defaults.stringValue(QString::fromLatin1(userDefaultsKey)))};
    setCollapsedPaths(paths, *catalogKey, store.entries);
    // Also written when the set is empty, since that is how the removal of an entry reaches the
    // settings.
    defaults.setString(QString::fromLatin1(userDefaultsKey), store.encodedText());
}

} // namespace pondlark
