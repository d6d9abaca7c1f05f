// Volume roots in the user's settings, one dictionary per catalog.
#include "originals/RelinkVolumeRootStore.h"

#include "items/FolderPaths.h"

#include <algorithm>

namespace pondlark {

namespace {

// White space without the line breaks.
QString trimmedOfSpaces(const QString &text)
{
    const auto isSpace = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    // Text made only of spaces gives an empty result: the first loop runs up to last, and the
    // second then has nothing to do. For "  A b " first stops at 2 and last at 5, leaving "A b";
    // the inner space is kept.
    return text.sliced(first, last - first);
}

} // namespace

QString RelinkVolumeRootStore::defaultsKey(const std::optional<QUrl> &catalogURL)
{
    // Every catalog without a URL shares the one "<unsaved>" entry, so roots remembered for one
    // unsaved catalog are offered to the next.
    return QStringLiteral("relink.volumeRoots.") +
           (catalogURL ? standardizedPath(*catalogURL) : QStringLiteral("<unsaved>"));
}

QString RelinkVolumeRootStore::volumeKey(const QString &volumeName)
{
    return trimmedOfSpaces(volumeName).toLower();
}

std::optional<QVariantMap> RelinkVolumeRootStore::storedTexts(const std::optional<QUrl> &catalogURL) const
{
    std::optional<QVariantMap> stored = defaults_->dictionaryValue(defaultsKey(catalogURL));
    if (!stored)
        return std::nullopt;
    // A single value that is not a text rejects the whole dictionary, not just that entry. For
    // remember this counts as nothing stored, so its next write replaces the rejected dictionary.
    for (auto value = stored->cbegin(); value != stored->cend(); ++value) {
        if (value->typeId() != QMetaType::QString)
            return std::nullopt;
    }
    return stored;
}

std::map<QString, QUrl> RelinkVolumeRootStore::roots(const std::optional<QUrl> &catalogURL) const
{
    std::map<QString, QUrl> roots;
    if (const std::optional<QVariantMap> stored = storedTexts(catalogURL)) {
        for (auto value = stored->cbegin(); value != stored->cend(); ++value) {
            const QString path = standardizedPath(value->toString());
            // The closing slash marks the URL as a folder; a path that already ends in one, such
            // as "/", is not given a second.
            roots.insert_or_assign(value.key(), QUrl::fromLocalFile(path.endsWith(u'/') ? path : path + u'/'));
        }
    }
    return roots;
}

std::optional<QUrl> RelinkVolumeRootStore::suggestedRoot(const std::vector<RelinkCatalogEntry> &entries,
                                                         const std::optional<QUrl> &catalogURL) const
{
    const std::map<QString, QUrl> stored = roots(catalogURL);
    if (stored.empty())
        return std::nullopt;
    // Counting by key merges spellings: entries on "Card", "card " and "Disk" count as card 2,
    // disk 1. If card has no stored root, the loop below goes on to disk.
    std::map<QString, int> counts;
    for (const RelinkCatalogEntry &entry : entries) {
        if (entry.volumeName && !entry.volumeName->isEmpty())
            ++counts[volumeKey(*entry.volumeName)];
    }
    std::vector<std::pair<QString, int>> ordered(counts.cbegin(), counts.cend());
    // Keys are already in text order; a stable sort by count keeps it for ties.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    for (const auto &[key, count] : ordered) {
        if (const auto root = stored.find(key); root != stored.end())
            return root->second;
    }
    return std::nullopt;
}

void RelinkVolumeRootStore::remember(const QStringList &volumeNames, const QUrl &scannedRoot,
                                     const std::optional<QUrl> &catalogURL)
{
    const QString key = defaultsKey(catalogURL);
    for (const QString &name : volumeNames) {
        // Read afresh on each pass, so a name adds to what the previous pass wrote. Names with the
        // same key end as one entry, and an empty list writes nothing.
        QVariantMap stored = storedTexts(catalogURL).value_or(QVariantMap());
        stored.insert(volumeKey(name), standardizedPath(scannedRoot));
        defaults_->setDictionary(key, stored);
    }
}

} // namespace pondlark
