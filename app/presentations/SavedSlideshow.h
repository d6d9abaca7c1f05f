// A presentation as a window holds it: its entries and its playback settings, their normal forms
// (the catalog library's, made on these records) and their JSON forms, read
// with the catalog library's JSON reader.
#pragma once

#include "records/CatalogJSON.h"
#include "records/CatalogTime.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

enum class SavedSlideshowKind { manual, smart };
enum class SavedSlideshowLayout { linear, matrix };
enum class SlideshowFitMode { fit, fill };

template <> struct StoredTexts<SavedSlideshowKind> {
    static constexpr std::array<std::pair<SavedSlideshowKind, std::string_view>, 2> table{
        {{SavedSlideshowKind::manual, "manual"}, {SavedSlideshowKind::smart, "smart"}}};
};
template <> struct StoredTexts<SavedSlideshowLayout> {
    static constexpr std::array<std::pair<SavedSlideshowLayout, std::string_view>, 2> table{
        {{SavedSlideshowLayout::linear, "linear"}, {SavedSlideshowLayout::matrix, "matrix"}}};
};
template <> struct StoredTexts<SlideshowFitMode> {
    static constexpr std::array<std::pair<SlideshowFitMode, std::string_view>, 2> table{
        {{SlideshowFitMode::fit, "fit"}, {SlideshowFitMode::fill, "fill"}}};
};

// "Linear", "Matrix"; "Fit", "Fill".
QString layoutTitle(SavedSlideshowLayout layout);
QString fitModeTitle(SlideshowFitMode fitMode);

struct SlideshowSettings {
    bool titlePageEnabled = false;
    QStringList titleLines;
    bool autoPlay = false;
    double intervalSeconds = 5.0;
    bool loop = false;
    bool random = false;
    SlideshowFitMode fitMode = SlideshowFitMode::fit;
    bool controlsHiddenByDefault = true;

    // The values as given, the interval raised to at least one second (NaN becomes one).
    static SlideshowSettings make(bool titlePageEnabled, QStringList titleLines, bool autoPlay,
                                  double intervalSeconds, bool loop, bool random, SlideshowFitMode fitMode,
                                  bool controlsHiddenByDefault);
    // Title lines trimmed, blank ones dropped; the interval at least one second.
    SlideshowSettings normalized() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // All eight keys are required; values are kept as they stand, a short interval included.
    static SlideshowSettings fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                      const CatalogJSONDecoder &decoder);

    friend bool operator==(const SlideshowSettings &, const SlideshowSettings &) = default;
};

struct SavedSlideshowItem {
    Uuid id;     // the entry itself
    Uuid itemID; // the catalog item it shows
    std::optional<QString> caption;
    // The cell of a matrix presentation.
    std::optional<std::int64_t> row;
    std::optional<std::int64_t> column;

    // The caption trimmed, absent when blank; the rest unchanged.
    SavedSlideshowItem normalized() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // A missing "id" gives a new identifier; "itemID" is required.
    static SavedSlideshowItem fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                       const CatalogJSONDecoder &decoder);

    friend bool operator==(const SavedSlideshowItem &, const SavedSlideshowItem &) = default;
};

// An entry whose catalog item is gone.
struct SavedSlideshowMissingReference {
    Uuid slideshowID;
    QString slideshowTitle;
    Uuid itemID;
    std::int64_t sortIndex = 0; // the entry's position, from 0

    // "<presentation UUID>-<sortIndex>": unique within one presentation.
    QString id() const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // All four keys are required.
    static SavedSlideshowMissingReference fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                                   const CatalogJSONDecoder &decoder);

    friend bool operator==(const SavedSlideshowMissingReference &,
                           const SavedSlideshowMissingReference &) = default;
};

struct SavedSlideshow {
    Uuid id;
    QString title;
    std::optional<QString> groupPath;
    SavedSlideshowKind kind = SavedSlideshowKind::manual;
    SavedSlideshowLayout layout = SavedSlideshowLayout::linear;
    SlideshowSettings settings;
    std::vector<SavedSlideshowItem> items;
    CatalogTime createdAt = 0;
    CatalogTime modifiedAt = 0;

    // Pieces between "/" trimmed, blank ones dropped, joined with "/"; none when nothing is left.
    static std::optional<QString> normalizedGroupPath(const std::optional<QString> &groupPath);
    // "<group path>/<title>" when a group path survives normalisation, else the title as stored.
    QString qualifiedTitle() const;
    // The catalog library's normal form, made on this record (see SavedSlideshowNormalForm.h);
    // a record about to go is normalised in place instead of copied.
    SavedSlideshow normalized() const &;
    SavedSlideshow normalized() &&;
    // A new presentation of the normal form's entries, each under a new identifier, with the
    // given title and both dates set to the given date; itself normalised.
    SavedSlideshow duplicated(const QString &title, CatalogTime date) const;
    // One reference per entry whose item is not available, in entry order, repeats included.
    std::vector<SavedSlideshowMissingReference> missingReferences(const std::unordered_set<Uuid> &availableItemIDs) const;

    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    // No normalisation and no clamping: the values as they stand. An unknown kind, layout or fit
    // mode fails; a settings object must hold all eight keys.
    static SavedSlideshow fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                   const CatalogJSONDecoder &decoder);

    friend bool operator==(const SavedSlideshow &, const SavedSlideshow &) = default;
};

} // namespace pondlark
