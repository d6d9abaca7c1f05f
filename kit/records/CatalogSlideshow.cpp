// Presentations: normalisation of settings, entries and layouts, and their JSON forms.
#include "records/CatalogSlideshow.h"

#include "records/CatalogSlideshowCells.h"
#include "records/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pondlark {

namespace {

// An interval that the JSON decimal cannot hold (infinite, or finite but too large) is treated
// like NaN: keeping it would make every later save of the catalog fail.
double normalizedInterval(double seconds)
{
    if (!CatalogDecimal::fromDouble(seconds))
        return 1.0;
    // The check above has to come first, because std::max(seconds, 1.0) returns its first argument
    // when the comparison is false, and NaN < 1.0 is false. An interval of 0.2 becomes 1.0, and
    // 5.0 stays 5.0.
    return std::max(seconds, 1.0);
}

} // namespace

// Adjusts only the interval. Title lines are stored as given, so blank or padded ones stay until
// normalized() is called.
CatalogSlideshowSettings CatalogSlideshowSettings::make(bool titlePageEnabled,
                                                        std::vector<std::string> titleLines, bool autoPlay,
                                                        double intervalSeconds, bool loop, bool random,
                                                        CatalogFitMode fitMode, bool controlsHiddenByDefault)
{
    // The values are matched to the fields by position, in their order of declaration. Several
    // neighbours are bools, so reordering the fields without reordering this list would still
    // compile and swap settings such as loop and random.
    return {
        titlePageEnabled, std::move(titleLines),  autoPlay, normalizedInterval(intervalSeconds), loop, random,
        fitMode,          controlsHiddenByDefault};
}

CatalogSlideshowSettings CatalogSlideshowSettings::normalized() const
{
    CatalogSlideshowSettings copy = *this;
    // Only the copy is emptied; the loop reads this object's own lines. The lines " A ", " " and
    // "B" come out as "A" and "B", in their old order.
    copy.titleLines.clear();
    for (const std::string &line : titleLines) {
        std::string trimmedLine = text::trimmed(line);
        if (!trimmedLine.empty())
            copy.titleLines.push_back(std::move(trimmedLine));
    }
    // Needed even after make(), because the field is public and fromJSON stores the interval it
    // reads unchanged.
    copy.intervalSeconds = normalizedInterval(intervalSeconds);
    return copy;
}

// Writes the fields as they stand, without cleaning them. An interval set directly on the field
// should pass through normalized() first, since one that has no decimal form cannot be saved.
CatalogJSONValue CatalogSlideshowSettings::toJSON(const CatalogJSONEncoder &encoder,
                                                  const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setBool("titlePageEnabled", titlePageEnabled);
    writer.setStringArray("titleLines", titleLines);
    writer.setBool("autoPlay", autoPlay);
    writer.setDouble("intervalSeconds", intervalSeconds);
    writer.setBool("loop", loop);
    writer.setBool("random", random);
    writer.setEnumeration("fitMode", fitMode);
    writer.setBool("controlsHiddenByDefault", controlsHiddenByDefault);
    return writer.finish();
}

// The fallbacks for absent keys repeat the member initialisers of the struct. Keep the two in
// step: CatalogSlideshow::fromJSON uses a default-built object when the whole "settings" entry is
// absent, and both cases should give the same playback.
CatalogSlideshowSettings CatalogSlideshowSettings::fromJSON(const CatalogJSONValue &value,
                                                            const JSONCodingPath &path,
                                                            const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogSlideshowSettings settings;
    settings.titlePageEnabled = reader.optionalBool("titlePageEnabled").value_or(false);
    settings.titleLines = reader.optionalStringArray("titleLines").value_or(std::vector<std::string>{});
    settings.autoPlay = reader.optionalBool("autoPlay").value_or(false);
    settings.intervalSeconds = reader.optionalDouble("intervalSeconds").value_or(5.0);
    settings.loop = reader.optionalBool("loop").value_or(false);
    settings.random = reader.optionalBool("random").value_or(false);
    settings.fitMode =
        reader.optionalEnumeration<CatalogFitMode>("fitMode", "CatalogFitMode").value_or(CatalogFitMode::fit);
    settings.controlsHiddenByDefault = reader.optionalBool("controlsHiddenByDefault").value_or(true);
    return settings;
}

CatalogSlideshowItem CatalogSlideshowItem::normalized() const
{
    CatalogSlideshowItem copy = *this;
    copy.caption = text::trimmedOrAbsent(caption);
    // An absent row or column stays absent here; giving a matrix entry a cell is left to
    // arrangeSlideshowCells. A row of -3 becomes 0.
    if (row && *row < 0)
        copy.row = 0;
    if (column && *column < 0)
        copy.column = 0;
    return copy;
}

CatalogJSONValue CatalogSlideshowItem::toJSON(const CatalogJSONEncoder &encoder,
                                              const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("id", id);
    writer.setUuid("itemID", itemID);
    writer.setString("caption", caption);
    writer.setInteger("row", row);
    writer.setInteger("column", column);
    return writer.finish();
}

CatalogSlideshowItem CatalogSlideshowItem::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                    const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogSlideshowItem item;
    const std::optional<Uuid> id = reader.optionalUuid("id");
    // Reading the same entry without an "id" twice gives two items that do not compare equal. The
    // conditional draws a random identifier only when one is needed, whereas value_or would
    // compute its argument each time.
    item.id = id ? *id : Uuid::random();
    item.itemID = reader.requiredUuid("itemID");
    item.caption = reader.optionalString("caption");
    // Row and column are taken as read, negative values included, until normalized() is applied.
    item.row = reader.optionalInteger("row");
    item.column = reader.optionalInteger("column");
    return item;
}

// Splits at each slash, trims the pieces and joins those that are not empty, so " Trips / /2024/"
// becomes "Trips/2024". An absent path, or one with nothing but slashes and blanks, gives an
// absent result.
std::optional<std::string> CatalogSlideshow::normalizedGroupPath(const std::optional<std::string> &groupPath)
{
    if (!groupPath)
        return std::nullopt;
    std::string joined;
    std::string_view rest = *groupPath;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string piece = text::trimmed(rest.substr(0, slash));
        // The last piece has no slash after it, and npos + 1 would wrap to 0, leaving rest
        // unchanged and the loop without an end. An empty view stops it instead.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (piece.empty())
            continue;
        // The separator goes before every piece but the first kept one, so the result neither
        // starts nor ends with a slash.
        if (!joined.empty())
            joined += '/';
        joined += piece;
    }
    if (joined.empty())
        return std::nullopt;
    return joined;
}

CatalogSlideshow CatalogSlideshow::normalized() const
{
    CatalogSlideshow copy = *this;
    copy.title = text::trimmed(title);
    // Tested after trimming, so a title of blanks also gets the placeholder.
    if (copy.title.empty())
        copy.title = untitledTitle;
    copy.groupPath = normalizedGroupPath(groupPath);
    copy.settings = settings.normalized();
    for (CatalogSlideshowItem &item : copy.items)
        item = item.normalized();
    // Entry order decides who keeps a contested cell. With two matrix entries both at row 0,
    // column 2, the first keeps it and the second moves to column 0; renumbering the used columns
    // 0 and 2 then leaves the first at column 1 and the second at column 0.
    arrangeSlideshowCells(copy.items, layout == CatalogSlideshowLayout::matrix);
    return copy;
}

std::string CatalogSlideshow::qualifiedTitle() const
{
    // The stored path may not have been normalised yet, so it is cleaned here; the title is used
    // as it stands. "Trips//2024" with the title "Rome" gives "Trips/2024/Rome".
    if (const auto group = normalizedGroupPath(groupPath))
        return *group + "/" + title;
    return title;
}

CatalogJSONValue CatalogSlideshow::toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("id", id);
    writer.setString("title", title);
    writer.setString("groupPath", groupPath);
    writer.setEnumeration("kind", kind);
    writer.setEnumeration("layout", layout);
    writer.set("settings", settings.toJSON(encoder, writer.pathTo("settings")));
    writer.set("items",
               json::encodeEach(items, writer.pathTo("items"),
                                [&](const CatalogSlideshowItem &item, const JSONCodingPath &itemPath) {
                                    // Entries use the same encoder as the presentation, so nested
                                    // values follow the same settings.
                                    return item.toJSON(encoder, itemPath);
                                }));
    writer.setDate("createdAt", createdAt);
    writer.setDate("modifiedAt", modifiedAt);
    return writer.finish();
}

CatalogSlideshow CatalogSlideshow::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                            const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogSlideshow slideshow;
    slideshow.id = reader.requiredUuid("id");
    slideshow.title = reader.requiredString("title");
    slideshow.groupPath = reader.optionalString("groupPath");
    slideshow.kind = reader.optionalEnumeration<CatalogSlideshowKind>("kind", "CatalogSlideshowKind")
                         .value_or(CatalogSlideshowKind::manual);
    slideshow.layout = reader.optionalEnumeration<CatalogSlideshowLayout>("layout", "CatalogSlideshowLayout")
                           .value_or(CatalogSlideshowLayout::linear);
    slideshow.settings = reader.optionalNested("settings", CatalogSlideshowSettings::fromJSON)
                             .value_or(CatalogSlideshowSettings{});
    // Without an "items" key the list stays empty, which is a valid presentation.
    if (const CatalogJSONValue *entries = reader.find("items"))
        slideshow.items =
            json::decodeEach(*entries, reader.pathTo("items"),
                             [&](const CatalogJSONValue &entry, const JSONCodingPath &entryPath) {
                                 return CatalogSlideshowItem::fromJSON(entry, entryPath, decoder);
                             });
    const std::optional<CatalogTime> createdAt = reader.optionalDate("createdAt");
    slideshow.createdAt = createdAt ? *createdAt : catalogNow();
    // Must follow the assignment of createdAt, its fallback. When both dates are absent, the two
    // fields then hold one and the same clock reading.
    slideshow.modifiedAt = reader.optionalDate("modifiedAt").value_or(slideshow.createdAt);
    return slideshow;
}

} // namespace pondlark
