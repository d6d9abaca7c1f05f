// A presentation as a window holds it: its entries and its playback settings.
#pragma once

#include "records/CatalogTime.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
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

struct SlideshowSettings {
    bool titlePageEnabled = false;
    QStringList titleLines;
    bool autoPlay = false;
    double intervalSeconds = 5.0;
    bool loop = false;
    bool random = false;
    SlideshowFitMode fitMode = SlideshowFitMode::fit;
    bool controlsHiddenByDefault = true;

    friend bool operator==(const SlideshowSettings &, const SlideshowSettings &) = default;
};

struct SavedSlideshowItem {
    Uuid id;     // the entry itself
    Uuid itemID; // the catalog item it shows
    std::optional<QString> caption;
    // The cell of a matrix presentation.
    std::optional<std::int64_t> row;
    std::optional<std::int64_t> column;

    friend bool operator==(const SavedSlideshowItem &, const SavedSlideshowItem &) = default;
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

    friend bool operator==(const SavedSlideshow &, const SavedSlideshow &) = default;
};

} // namespace pondlark
