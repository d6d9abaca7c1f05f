// The table of shared texts; texts that are unique to an item (titles, file paths, digests) are
// left out, as a table entry would only cost time.
#include "catalog/SharedTexts.h"

#include <map>

namespace pondlark {

void SharedTexts::share(QString &text)
{
    if (text.isEmpty())
        return;
    text = *texts_.insert(text);
}

void SharedTexts::share(std::optional<QString> &text)
{
    if (text)
        share(*text);
}

void SharedTexts::share(QStringList &texts)
{
    if (texts.isEmpty())
        return;
    if (const auto found = lists_.constFind(texts); found != lists_.cend()) {
        texts = *found;
        return;
    }
    for (QString &text : texts)
        share(text);
    lists_.insert(texts);
}

void SharedTexts::shareTexts(BrowserItem &item)
{
    share(item.subtitle);
    share(item.volumeName);
    share(item.source.name);
    share(item.labelText);
    share(item.keywords);
    share(item.people);
    share(item.categories);
    share(item.catalogSets);
    share(item.hierarchicalKeywords);
    if (!item.catalogSetSortIndexes.empty()) {
        std::map<QString, std::int64_t> indexes;
        for (auto &[path, index] : item.catalogSetSortIndexes) {
            QString key = path;
            share(key);
            indexes.emplace_hint(indexes.end(), std::move(key), index);
        }
        item.catalogSetSortIndexes = std::move(indexes);
    }
}

void SharedTexts::shareTexts(BrowserItemMetadata &metadata)
{
    for (std::optional<QString> *text :
         {&metadata.colorSpace, &metadata.cameraMake, &metadata.cameraModel, &metadata.lens,
          &metadata.headline, &metadata.creator, &metadata.copyright, &metadata.location, &metadata.city,
          &metadata.state, &metadata.country, &metadata.credit, &metadata.digitalSourceType,
          &metadata.software, &metadata.userComment, &metadata.exportTransformation, &metadata.aiGenerator,
          &metadata.aiMetadataSource})
        share(*text);
    share(metadata.keywords);
}

} // namespace pondlark
