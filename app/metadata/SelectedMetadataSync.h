// Copying chosen metadata from the active image to the other selected images: the choice of
// fields and how copied keywords are applied.
#pragma once

#include "items/BrowserItem.h"
#include "records/StoredText.h"
#include "records/Uuid.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pondlark {

namespace SelectedMetadataSync {

// Add keeps the destination's keywords and adds the source's; replace keeps only the source's,
// an empty list included.
enum class KeywordMode { add, replace };
inline constexpr std::array<KeywordMode, 2> allKeywordModes{KeywordMode::add, KeywordMode::replace};

struct Fields {
    // Rotation and both flips.
    bool orientation = false;
    bool rating = false;
    bool keywords = false;
    KeywordMode keywordMode = KeywordMode::add;
    // Replaces the destination's notes; an empty source note clears them.
    bool notes = false;

    // The four switches alone decide; the keyword mode chooses nothing by itself.
    bool choosesAnything() const { return orientation || rating || keywords || notes; }

    friend bool operator==(const Fields &, const Fields &) = default;
};

// The state a review was built from: applying it is refused once any of this moved.
struct Review {
    Uuid id;
    Uuid sessionID;
    std::int64_t revision = 0;
    std::int64_t selectionGeneration = 0;
    Uuid sourceID;
    QString sourceTitle;
    // The original's path, or "Original offline / no path".
    QString sourcePath;
    // The other selected items, in catalog order.
    std::vector<Uuid> destinationIDs;
    std::unordered_set<Uuid> selection;
};

// The chosen groups of one item as they were, for the undo; groups not chosen stay absent.
struct Snapshot {
    Uuid id;
    std::optional<std::int64_t> rotation;
    std::optional<bool> horizontal;
    std::optional<bool> vertical;
    std::optional<std::int64_t> rating;
    std::optional<QStringList> keywords;
    std::optional<QStringList> embeddedKeywords;
    std::optional<std::optional<QString>> notes;

    Snapshot(const BrowserItem &item, const Fields &fields);
    // Writes the kept groups back; file metadata takes the kept embedded keywords, else the kept
    // keywords.
    void restore(BrowserItem &item) const;
};

// Whether the fields change what the sidecar holds, so that a change marks the item.
inline bool marksSidecarState(const Fields &fields)
{
    return fields.rating || fields.keywords || fields.notes;
}

// The destination with the source's chosen values (the source taken as it was before any change).
BrowserItem syncedItem(const BrowserItem &source, const BrowserItem &destination, const Fields &fields);

} // namespace SelectedMetadataSync

template <> struct StoredTexts<SelectedMetadataSync::KeywordMode> {
    static constexpr std::array<std::pair<SelectedMetadataSync::KeywordMode, std::string_view>, 2> table{
        {{SelectedMetadataSync::KeywordMode::add, "Add"}, {SelectedMetadataSync::KeywordMode::replace, "Replace"}}};
};

} // namespace pondlark
