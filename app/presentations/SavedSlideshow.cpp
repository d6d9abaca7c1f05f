// The normal forms of presentations follow the catalog library's normaliser: its trim for texts
// and its cell rule for entries, applied to the window's records without converting them, so a
// presentation is cleaned the same way whether it is stored or shown. The JSON forms
// are the library's own, read without clamping; only the settings keys are checked here, as the
// library's reader gives defaults for them.
#include "presentations/SavedSlideshow.h"
#include "presentations/SavedSlideshowNormalForm.h"

#include "items/BrowserText.h"
#include "presentations/PresentationRecordConversions.h"
#include "records/CatalogSlideshowCells.h"
#include "records/UnicodeText.h"

#include <QStringView>

namespace pondlark {

namespace {

// Cleans, copies and serialises the window's presentations, leaning on the catalog types for the
// rules. Writing JSON converts a record to its catalog twin and lets that write; reading lets the
// twin read and converts back, while a missing reference has no twin here and handles its own
// keys. Normalising a presentation cleans its title, group path and settings, then its entries as
// one list, since matrix cells depend on each other. Duplicating runs that pass both before and
// after its own changes.
constexpr std::array<std::string_view, 8> settingsKeys{"titlePageEnabled", "titleLines", "autoPlay",
                                                      "intervalSeconds",  "loop",       "random",
                                                      "fitMode",          "controlsHiddenByDefault"};

// Has to run on the raw JSON value: once the catalog's reader has filled in a default, an absent
// "loop" can no longer be told from a stored one.
void requireEverySettingsKey(const CatalogJSONValue &value, const JSONCodingPath &path,
                             const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    for (const std::string_view key : settingsKeys)
        reader.require(key);
}

// The code point at either end of a text of whole surrogate pairs.
char32_t firstCodePoint(QStringView text)
{
    // The text must be non-empty and valid UTF-16, since front() and text[1] are read unchecked.
    // The pair D83D DE00 gives 1F600.
    return text.front().isHighSurrogate() ? QChar::surrogateToUcs4(text[0], text[1]) : text.front().unicode();
}

char32_t lastCodePoint(QStringView text)
{
    const qsizetype last = text.size() - 1;
    // Mirrors the front: a low surrogate at the end means that its high half stands just before
    // it, again only in valid UTF-16.
    return text.back().isLowSurrogate() ? QChar::surrogateToUcs4(text[last - 1], text[last])
                                        : text.back().unicode();
}

// The catalog's trim, which works on UTF-8, gives back a text whose ends are not white space
// unchanged; such a text skips the round trip unless a broken surrogate pair, which the trip
// replaces, is in it. Every other text takes the trip, so the result is the catalog's own.
std::optional<QString> catalogTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QStringView view(*text);
    // The order of the tests matters: emptiness and validity come first because the code point
    // helpers rely on both. " Rome" fails at its first character and takes the round trip, while
    // "New York" passes, as only the ends count.
    if (!view.isEmpty() && view.isValidUtf16() && !text::isWhitespaceOrNewline(firstCodePoint(view)) &&
        !text::isWhitespaceOrNewline(lastCodePoint(view)))
        return text;
    return qtText(text::trimmedOrAbsent(utf8Text(text)));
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
    // Only the interval is adjusted; title lines go in as given, blank ones included, until
    // normalized() is called.
    return {titlePageEnabled, std::move(titleLines), autoPlay, atLeastOneSecond(intervalSeconds), loop, random,
            fitMode,          controlsHiddenByDefault};
}

SlideshowSettings SlideshowSettings::normalized() const
{
    // Both crossings use the default rule, so the interval is already at least one second when the
    // catalog's normaliser sees it.
    return slideshowSettings(catalogSlideshowSettings(*this).normalized());
}

CatalogJSONValue SlideshowSettings::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    // The rule is named because the default would write an interval of 0.5 as 1.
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
    // Row and column stay as they are: making cells distinct needs the whole list, which
    // normalizedSlideshowEntries has.
    copy.caption = catalogTrimmed(caption);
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
    // The position keeps two entries that show the same item apart, which itemID could not do.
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
    // A group path of " Trips / Rome " with the title "Day 1" gives "Trips/Rome/Day 1"; the title
    // itself is not trimmed.
    return group ? *group + u'/' + title : title;
}

SavedSlideshow SavedSlideshow::normalized() const &
{
    // The temporary copy selects the overload for expiring records, so this call does not recurse
    // and the original stays unchanged.
    return SavedSlideshow(*this).normalized();
}

SavedSlideshow SavedSlideshow::normalized() &&
{
    // Trimming precedes the emptiness test, so a title of blanks only also ends up as the untitled
    // title.
    title = catalogTrimmed(title).value_or(QString());
    if (title.isEmpty())
        title = qtText(CatalogSlideshow::untitledTitle);
    groupPath = normalizedGroupPath(groupPath);
    settings = settings.normalized();
    // The entries are moved out and the cleaned list is assigned back, which avoids copying them;
    // the layout decides whether cells are kept.
    items = normalizedSlideshowEntries(std::move(items), layout);
    return std::move(*this);
}

std::vector<SavedSlideshowItem> normalizedSlideshowEntries(std::vector<SavedSlideshowItem> entries,
                                                           SavedSlideshowLayout layout)
{
    for (SavedSlideshowItem &entry : entries)
        entry.caption = catalogTrimmed(entry.caption);
    arrangeSlideshowCells(entries, layout == SavedSlideshowLayout::matrix);
    return entries;
}

SavedSlideshow SavedSlideshow::duplicated(const QString &newTitle, CatalogTime date) const
{
    // Called on a const record, this makes a copy, so the source keeps its identifiers and dates.
    SavedSlideshow copy = normalized();
    copy.id = Uuid::random();
    copy.title = newTitle;
    // Only the entry's own identifier is renewed; itemID still points at the same catalog item.
    for (SavedSlideshowItem &entry : copy.items)
        entry.id = Uuid::random();
    copy.createdAt = date;
    copy.modifiedAt = date;
    // The second pass is for the new title, which arrives untrimmed and may be blank.
    return std::move(copy).normalized();
}

std::vector<SavedSlideshowMissingReference>
SavedSlideshow::missingReferences(const std::unordered_set<Uuid> &availableItemIDs) const
{
    std::vector<SavedSlideshowMissingReference> missing;
    for (std::size_t index = 0; index < items.size(); ++index) {
        // With entries A, B, A and only B available, the result holds A twice, with sortIndex 0
        // and 2.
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
    // An absent "settings" key passes this check and is left to the catalog's reader; one that is
    // present is checked under its nested path.
    if (const CatalogJSONValue *settings = reader.find("settings"))
        requireEverySettingsKey(*settings, reader.pathTo("settings"), decoder);
    return savedSlideshow(CatalogSlideshow::fromJSON(value, path, decoder), TwinInterval::asStored);
}

} // namespace pondlark
