// Presentations: their entries, their playback settings, their JSON forms and the normalisation
// that cleans a presentation before it is written or shown.
#pragma once

#include "records/CatalogEnumerations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pondlark {

struct CatalogSlideshowSettings {
    bool titlePageEnabled = false;
    std::vector<std::string> titleLines;
    bool autoPlay = false;
    double intervalSeconds = 5.0;
    bool loop = false;
    bool random = false;
    CatalogFitMode fitMode = CatalogFitMode::fit;
    bool controlsHiddenByDefault = true;

    // The full initializer: stores the values, raising the interval to at least 1 second (a value
    // that JSON cannot hold as a decimal, such as NaN, an infinity or 1e165, becomes 1 second).
    static CatalogSlideshowSettings make(bool titlePageEnabled, std::vector<std::string> titleLines,
                                         bool autoPlay, double intervalSeconds, bool loop, bool random,
                                         CatalogFitMode fitMode, bool controlsHiddenByDefault);

    // Title lines trimmed and blank ones dropped; interval at least 1 second, unwritable ones 1.
    CatalogSlideshowSettings normalized() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static CatalogSlideshowSettings fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                             const CatalogJSONDecoder &decoder);

    friend bool operator==(const CatalogSlideshowSettings &, const CatalogSlideshowSettings &) = default;
};

struct CatalogSlideshowItem {
    Uuid id;     // the entry's own identifier
    Uuid itemID; // the catalog item it shows
    std::optional<std::string> caption;
    std::optional<std::int64_t> row;
    std::optional<std::int64_t> column;

    // Caption trimmed (blank becomes absent); negative row and column raised to 0.
    CatalogSlideshowItem normalized() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // A missing "id" gives a new random identifier.
    static CatalogSlideshowItem fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                         const CatalogJSONDecoder &decoder);

    friend bool operator==(const CatalogSlideshowItem &, const CatalogSlideshowItem &) = default;
};

struct CatalogSlideshow {
    static constexpr std::string_view untitledTitle = "Untitled Presentation";

    Uuid id;
    std::string title;
    std::optional<std::string> groupPath; // group names joined by "/"
    CatalogSlideshowKind kind = CatalogSlideshowKind::manual;
    CatalogSlideshowLayout layout = CatalogSlideshowLayout::linear;
    CatalogSlideshowSettings settings;
    std::vector<CatalogSlideshowItem> items;
    CatalogTime createdAt = 0;
    CatalogTime modifiedAt = 0;

    static std::optional<std::string> normalizedGroupPath(const std::optional<std::string> &groupPath);
    // Title, group path, settings and entries cleaned; matrix entries placed in distinct cells
    // with their columns compacted; linear entries lose their positions.
    CatalogSlideshow normalized() const;
    // "group/title" when a group path survives normalisation, else the title.
    std::string qualifiedTitle() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static CatalogSlideshow fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                     const CatalogJSONDecoder &decoder);

    friend bool operator==(const CatalogSlideshow &, const CatalogSlideshow &) = default;
};

} // namespace pondlark
