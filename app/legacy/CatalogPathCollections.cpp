// Collecting the catalog-set and folder lists with the item model's own normalisation.
#include "legacy/CatalogPathCollections.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"

#include <algorithm>
#include <unordered_set>

namespace pondlark {

namespace {

// A list far longer than its distinct texts would otherwise reserve for every entry.
constexpr qsizetype maximumReservation = 65536;

// The texts met, each at its first occurrence, in order: uniqued over texts that need not stand
// in one list first.
class FirstOccurrences {
public:
    explicit FirstOccurrences(qsizetype expected)
    {
        seen_.reserve(static_cast<std::size_t>(std::min(expected, maximumReservation)));
    }
    void add(const QString &text)
    {
        if (seen_.insert(text).second)
            kept_.push_back(text);
    }
    QStringList take() && { return std::move(kept_); }

private:
    std::unordered_set<QString> seen_;
    QStringList kept_;
};

// The steps both lists share once their distinct texts are gathered, saved ones first: each is
// normalised once, repeats ignoring case go, and the rest is sorted.
template <class Normalize> QStringList collected(const QStringList &distinct, Normalize normalize)
{
    QStringList normal;
    for (const QString &text : distinct) {
        if (std::optional<QString> value = normalize(text))
            normal.push_back(std::move(*value));
    }
    normal = uniquedIgnoringCase(normal);
    sortLocalizedStandard(normal);
    return normal;
}

} // namespace

std::optional<QString> catalogSetPathComponents(const QString &path)
{
    return normalizedCatalogSetPath(path);
}

QStringList collectCatalogSetPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    qsizetype count = storedPaths.size();
    for (const BrowserItem &item : items)
        count += item.catalogSets.size();
    FirstOccurrences distinct(count);
    for (const QString &path : storedPaths)
        distinct.add(path);
    const QStringList *previous = nullptr;
    for (const BrowserItem &item : items) {
        // Items of one roll share one list of sets, which adds nothing the second time.
        if (previous && previous->constData() == item.catalogSets.constData() &&
            previous->size() == item.catalogSets.size())
            continue;
        for (const QString &path : item.catalogSets)
            distinct.add(path);
        previous = &item.catalogSets;
    }
    return collected(std::move(distinct).take(), [](const QString &path) { return normalizedCatalogSetPath(path); });
}

QStringList collectCatalogFolderPaths(const std::vector<BrowserItem> &items, const QStringList &storedPaths)
{
    FirstOccurrences distinct(storedPaths.size() + static_cast<qsizetype>(items.size()));
    for (const QString &path : storedPaths)
        distinct.add(path);
    // Files of one folder lie side by side: a folder equal to the one before adds nothing.
    QString previous;
    for (const BrowserItem &item : items) {
        if (!item.fileURL)
            continue;
        const std::optional<LocalPathParts> parts = item.fileURL.localPathParts();
        if (parts && !parts->name.isEmpty() && !parts->folder.isEmpty() && !previous.isNull() &&
            QAnyStringView::equal(parts->folder, previous))
            continue;
        previous = folderPathOfFile(item.fileURL);
        distinct.add(previous);
    }
    return collected(std::move(distinct).take(), [](const QString &path) { return standardizedFolderPath(path); });
}

QStringList uniqued(const QStringList &texts)
{
    FirstOccurrences distinct(texts.size());
    for (const QString &text : texts)
        distinct.add(text);
    return std::move(distinct).take();
}

QStringList uniquedIgnoringCase(const QStringList &texts)
{
    std::unordered_set<QString> seen;
    QStringList kept;
    for (const QString &text : texts) {
        if (seen.insert(lowercasedText(text)).second)
            kept.push_back(text);
    }
    return kept;
}

void sortLocalizedStandard(QStringList &texts)
{
    sortNaturally(texts);
}

} // namespace pondlark
