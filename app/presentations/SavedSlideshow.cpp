// The normal forms of presentations go through the catalog library's normaliser by the twin
// records, so a presentation is cleaned the same way whether it is stored or shown. The JSON forms
// are the library's own, read without clamping; only the settings keys are checked here, as the
// library's reader gives defaults for them.
#include "presentations/SavedSlideshow.h"

#include "items/BrowserText.h"
#include "presentations/PresentationRecordConversions.h"
#include "records/UnicodeText.h"

namespace pondlark {

namespace {

constexpr std::array<std::string_view, 8> settingsKeys{"titlePageEnabled", "titleLines", "autoPlay",
                                                      "intervalSeconds",  "loop",       "random",
                                                      "fitMode",          "controlsHiddenByDefault"};

void requireEverySettingsKey(const CatalogJSONValue &value, const JSONCodingPath &path,
                             const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    for (const std::string_view key : settingsKeys)
        reader.require(key);
}

} // namespace

QString layoutTitle(SavedSlideshowLayout layout)
{
    return layout == SavedSlideshowLayout::matrix ? QStringLiteral("Matrix") : QStringLiteral("Linear");
}

QString fitModeTitle(SlideshowFitMode fitMode)
{
    return fitMode == SlideshowFitMode::fill ? QStringLiteral("Fill") : QStringLiteral("Fit");
}

SlideshowSettings SlideshowSettings::make(bool titlePageEnabled, QStringList titleLines, bool autoPlay,
                                          double intervalSeconds, bool loop, bool random,
                                          SlideshowFitMode fitMode, bool controlsHiddenByDefault)
{
    return {titlePageEnabled, std::move(titleLines), autoPlay, atLeastOneSecond(intervalSeconds), loop, random,
            fitMode,          controlsHiddenByDefault};
}

SlideshowSettings SlideshowSettings::normalized() const
{
    return slideshowSettings(catalogSlideshowSettings(*this).normalized());
}

CatalogJSONValue SlideshowSettings::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    return catalogSlideshowSettings(*this, TwinInterval::asStored).toJSON(encoder, path);
}

SlideshowSettings SlideshowSettings::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                              const CatalogJSONDecoder &decoder)
{
    requireEverySettingsKey(value, path, decoder);
    return slideshowSettings(CatalogSlideshowSettings::fromJSON(value, path, decoder), TwinInterval::asStored);
}

SavedSlideshowItem SavedSlideshowItem::normalized() const
{
    SavedSlideshowItem copy = *this;
    copy.caption = qtText(text::trimmedOrAbsent(utf8Text(caption)));
    return copy;
}

CatalogJSONValue SavedSlideshowItem::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    return catalogSlideshowItem(*this).toJSON(encoder, path);
}

SavedSlideshowItem SavedSlideshowItem::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                const CatalogJSONDecoder &decoder)
{
    return savedSlideshowItem(CatalogSlideshowItem::fromJSON(value, path, decoder));
}

QString SavedSlideshowMissingReference::id() const
{
    return QString::fromStdString(slideshowID.uuidString()) + u'-' + QString::number(sortIndex);
}

CatalogJSONValue SavedSlideshowMissingReference::toJSON(const CatalogJSONEncoder &encoder,
                                                        const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("slideshowID", slideshowID);
    writer.setString("slideshowTitle", utf8Text(slideshowTitle));
    writer.setUuid("itemID", itemID);
    writer.setInteger("sortIndex", sortIndex);
    return writer.finish();
}

SavedSlideshowMissingReference SavedSlideshowMissingReference::fromJSON(const CatalogJSONValue &value,
                                                                        const JSONCodingPath &path,
                                                                        const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    SavedSlideshowMissingReference reference;
    reference.slideshowID = reader.requiredUuid("slideshowID");
    reference.slideshowTitle = qtText(reader.requiredString("slideshowTitle"));
    reference.itemID = reader.requiredUuid("itemID");
    reference.sortIndex = reader.requiredInteger("sortIndex");
    return reference;
}

std::optional<QString> SavedSlideshow::normalizedGroupPath(const std::optional<QString> &groupPath)
{
    return qtText(CatalogSlideshow::normalizedGroupPath(utf8Text(groupPath)));
}

QString SavedSlideshow::qualifiedTitle() const
{
    const std::optional<QString> group = normalizedGroupPath(groupPath);
    return group ? *group + u'/' + title : title;
}

SavedSlideshow SavedSlideshow::normalized() const
{
    return savedSlideshow(catalogSlideshow(*this).normalized());
}

SavedSlideshow SavedSlideshow::duplicated(const QString &newTitle, CatalogTime date) const
{
    SavedSlideshow copy = normalized();
    copy.id = Uuid::random();
    copy.title = newTitle;
    for (SavedSlideshowItem &entry : copy.items)
        entry.id = Uuid::random();
    copy.createdAt = date;
    copy.modifiedAt = date;
    return copy.normalized();
}

std::vector<SavedSlideshowMissingReference>
SavedSlideshow::missingReferences(const std::unordered_set<Uuid> &availableItemIDs) const
{
    std::vector<SavedSlideshowMissingReference> missing;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!availableItemIDs.contains(items[index].itemID))
            missing.push_back({id, title, items[index].itemID, std::int64_t(index)});
    }
    return missing;
}

CatalogJSONValue SavedSlideshow::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    return catalogSlideshow(*this, TwinInterval::asStored).toJSON(encoder, path);
}

SavedSlideshow SavedSlideshow::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                        const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    if (const CatalogJSONValue *settings = reader.find("settings"))
        requireEverySettingsKey(*settings, reader.pathTo("settings"), decoder);
    return savedSlideshow(CatalogSlideshow::fromJSON(value, path, decoder), TwinInterval::asStored);
}

} // namespace pondlark
