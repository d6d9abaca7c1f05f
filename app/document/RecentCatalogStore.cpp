// Reading and writing the recent-catalog list and its bookmarks.
#include "document/RecentCatalogStore.h"

#include "items/FolderPaths.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pondlark::RecentCatalogStore {

namespace {

// Absent text, invalid JSON and a top level that is not an array all give nullopt. An empty array
// is a valid result and is returned as such, which lets callers tell an empty list from an
// unreadable one.
std::optional<QJsonArray> parsedArray(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    return document.array();
}

} // namespace

// All or nothing: a single element of the wrong shape rejects the whole list. That is how callers
// recognise the older form, an array of plain strings, and fall back to the legacy reader.
std::optional<std::vector<Entry>> decodeEntries(const std::optional<QString> &text)
{
    const auto array = parsedArray(text);
    if (!array)
        return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(array->size()));
    for (const QJsonValue &value : *array) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        const QJsonValue path = object.value(QStringLiteral("path"));
        if (!path.isString())
            return std::nullopt;
        Entry entry{path.toString(), std::nullopt};
        // A missing or null bookmark means the entry has only its path. A value of another type,
        // such as a number, rejects the list.
        if (object.contains(QStringLiteral("bookmarkDataBase64"))) {
            const QJsonValue bookmark = object.value(QStringLiteral("bookmarkDataBase64"));
            if (bookmark.isString())
                entry.bookmarkDataBase64 = bookmark.toString();
            else if (!bookmark.isNull())
                return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Reads an array of plain path strings. Anything else, even one element that is not a string,
// gives an empty list and not the part read so far.
QList<QUrl> decodeLegacyRecentURLs(const std::optional<QString> &text)
{
    const auto array = parsedArray(text);
    if (!array)
        return {};
    QList<QUrl> urls;
    for (const QJsonValue &value : *array) {
        if (!value.isString())
            return {};
        urls.append(QUrl::fromLocalFile(value.toString()));
    }
    return urls;
}

// For ["/a","/b"] the entry form fails at the first string and the legacy form supplies both
// paths. An empty array already succeeds as entries, so the legacy reader is not consulted.
QList<QUrl> decodeRecentURLs(const std::optional<QString> &text)
{
    if (const auto entries = decodeEntries(text)) {
        QList<QUrl> urls;
        for (const Entry &entry : *entries)
            urls.append(QUrl::fromLocalFile(entry.path));
        return urls;
    }
    return decodeLegacyRecentURLs(text);
}

// An entry without a bookmark gets no bookmark key at all, which decodes back to the same entry.
QString encodeEntries(const std::vector<Entry> &entries)
{
    QJsonArray array;
    for (const Entry &entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("path"), entry.path);
        if (entry.bookmarkDataBase64)
            object.insert(QStringLiteral("bookmarkDataBase64"), *entry.bookmarkDataBase64);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Moves the catalog to the front of the list and writes the whole list back. With A, B, C stored,
// recording B gives B, A, C: the old entry for the same path is dropped, and with it its bookmark.
void recordCatalogURL(const QUrl &url, UserDefaults &defaults)
{
    const QString path = standardizedPath(url);
    Entry newest{path, std::nullopt};
    // When no bookmark can be made, the catalog is still recorded, by its path alone.
    if (const auto bookmark = SecurityScopedBookmark::create(path))
        newest.bookmarkDataBase64 = QString::fromLatin1(bookmark->toBase64());

    const std::optional<QString> stored = defaults.stringValue(defaultsKey);
    std::vector<Entry> old;
    // A list in the legacy form is taken over as entries without bookmarks, and the write at the
    // end stores it in the entry form. Its paths are standardized here so that the comparison with
    // the new path can find duplicates.
    if (auto entries = decodeEntries(stored))
        old = std::move(*entries);
    else
        for (const QUrl &legacy : decodeLegacyRecentURLs(stored))
            old.push_back(Entry{standardizedPath(legacy), std::nullopt});

    std::vector<Entry> entries{std::move(newest)};
    for (Entry &entry : old) {
        // The newest entry is already counted, so at most maximumCount - 1 older ones survive.
        // With a limit of 3 and A, B, C stored, recording D leaves D, A, B.
        if (static_cast<int>(entries.size()) == maximumCount)
            break;
        if (entry.path != path)
            entries.push_back(std::move(entry));
    }
    defaults.setString(defaultsKey, encodeEntries(entries));
}

void recordCatalogURL(const QUrl &url)
{
    recordCatalogURL(url, UserDefaults::shared());
}

// Gives the location that the stored bookmark leads to, which can differ from the path passed in.
// Every failure along the way falls back to the standardized input, so the caller always gets a
// URL. A list in the legacy form has no bookmarks and takes that fallback at once.
QUrl resolvedURL(const QUrl &url, UserDefaults &defaults)
{
    const QUrl standardized = standardizedFileURL(url);
    const QString path = standardized.toLocalFile();
    const auto entries = decodeEntries(defaults.stringValue(defaultsKey));
    if (!entries)
        return standardized;
    for (const Entry &entry : *entries) {
        // The first entry with this path settles the result; later ones are not tried, even if its
        // bookmark is missing or does not resolve.
        if (entry.path != path)
            continue;
        if (!entry.bookmarkDataBase64)
            return standardized;
        // With this option damaged Base64 is refused; the default would skip the bad characters
        // and hand altered bytes to the resolver.
        const auto data = QByteArray::fromBase64Encoding(entry.bookmarkDataBase64->toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
        if (!data)
            return standardized;
        // Staleness is ignored: the next recording replaces the bookmark.
        const auto resolution = SecurityScopedBookmark::resolve(*data);
        if (!resolution)
            return standardized;
        return standardizedFileURL(QUrl::fromLocalFile(resolution->path));
    }
    return standardized;
}

QUrl resolvedURL(const QUrl &url)
{
    return resolvedURL(url, UserDefaults::shared());
}

} // namespace pondlark::RecentCatalogStore
