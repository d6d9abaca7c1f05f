// The table of shared texts; texts that are unique to an item (titles, file paths, digests) are
// left out, as a table entry would only cost time.
#include "catalog/SharedTexts.h"

#include <functional>
#include <map>
#include <string_view>

namespace pondlark {

void SharedTexts::share(QString &text)
{
    if (text.isEmpty())
        return;
    if (const auto found = texts_.constFind(text); found != texts_.cend()) {
        text = *found;
        return;
    }
    texts_.insert(text);
}

void SharedTexts::share(OptionalText &text)
{
    const QAnyStringView characters = text.view();
    if (characters.isEmpty())
        return;
    // The key views the characters of the text the table holds, which never change.
    if (const auto found = optionalTexts_.find(characters); found != optionalTexts_.end()) {
        text = found->second;
        return;
    }
    optionalTexts_.emplace(characters, text);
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

namespace {

// Equal values hash alike (numbers are held normalised, so equal numbers give equal doubles);
// the table compares whole values, so a coarse hash costs only time.
std::size_t jsonHash(const CatalogJSONValue &value)
{
    const auto mix = [](std::size_t seed, std::size_t hash) {
        return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
    };
    std::size_t hash = static_cast<std::size_t>(value.kind());
    if (const bool *boolean = value.asBoolean())
        return mix(hash, *boolean ? 1 : 2);
    if (const CatalogDecimal *number = value.asNumber())
        return mix(hash, std::hash<double>{}(number->toDouble()));
    if (const std::string *text = value.asString())
        return mix(hash, std::hash<std::string_view>{}(*text));
    if (const CatalogJSONValue::Array *array = value.asArray()) {
        for (const CatalogJSONValue &element : *array)
            hash = mix(hash, jsonHash(element));
        return hash;
    }
    if (const CatalogJSONObject *object = value.asObject()) {
        for (const auto &[key, element] : *object)
            hash = mix(mix(hash, std::hash<std::string_view>{}(key)), jsonHash(element));
    }
    return hash;
}

std::size_t fieldsHash(const CatalogJSONObject &fields)
{
    std::size_t hash = fields.size();
    for (const auto &[key, value] : fields)
        hash ^= std::hash<std::string_view>{}(key) + 0x9e3779b97f4a7c15ULL + jsonHash(value) + (hash << 6);
    return hash;
}

} // namespace

void SharedTexts::share(ImplicitlyShared<CatalogJSONObject> &fields)
{
    if (fields.empty())
        return;
    std::vector<ImplicitlyShared<CatalogJSONObject>> &seen = fieldMaps_[fieldsHash(fields)];
    for (const ImplicitlyShared<CatalogJSONObject> &earlier : seen) {
        if (earlier == fields) {
            fields.shareWith(earlier);
            return;
        }
    }
    seen.push_back(fields);
}

ImplicitlyShared<CatalogJSONObject> SharedTexts::shared(CatalogJSONObject &&fields)
{
    if (fields.empty())
        return {};
    std::vector<ImplicitlyShared<CatalogJSONObject>> &seen = fieldMaps_[fieldsHash(fields)];
    for (const ImplicitlyShared<CatalogJSONObject> &earlier : seen) {
        if (earlier.get() == fields)
            return earlier;
    }
    seen.emplace_back(std::move(fields));
    return seen.back();
}

void SharedTexts::shareTexts(BrowserItem &item)
{
    // An original's folder is a neighbour's folder; its name is the item's own.
    item.fileURL.shareTexts([&](OptionalText &folder, OptionalText &) { share(folder); });
    share(item.subtitle);
    share(item.volumeName);
    share(item.source.name);
    share(item.labelText);
    share(item.keywords);
    share(item.people);
    share(item.categories);
    share(item.catalogSets);
    share(item.hierarchicalKeywords);
#if PONDLARK_COMPACT_ITEM_FIELDS
    // An equal key keeps the order; a plain map's keys cannot be replaced in place.
    for (auto &entry : item.catalogSetSortIndexes)
        share(entry.first);
#endif
}

void SharedTexts::shareTexts(BrowserItemMetadata &metadata)
{
    for (OptionalText *text :
         {&metadata.colorSpace, &metadata.cameraMake, &metadata.cameraModel, &metadata.lens,
          &metadata.shutterSpeed, &metadata.headline, &metadata.creator, &metadata.copyright,
          &metadata.location, &metadata.city, &metadata.state, &metadata.country, &metadata.credit,
          &metadata.digitalSourceType, &metadata.software, &metadata.userComment,
          &metadata.exportTransformation, &metadata.aiGenerator, &metadata.aiMetadataSource})
        share(*text);
    share(metadata.keywords);
    share(metadata.unknownFields);
}

} // namespace pondlark
