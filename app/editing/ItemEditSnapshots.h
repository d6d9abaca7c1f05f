// What one catalog edit changed in each of its items, kept for its undo: per item only the fields
// the edit changed, with their earlier values, so that an undo puts back those and leaves alone
// whatever else happened to the item meanwhile (a set added, a sidecar written). Values are
// copied as handles, never as texts.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

namespace pondlark {

class ItemEditSnapshots {
public:
    ItemEditSnapshots() = default;
    explicit ItemEditSnapshots(std::size_t expectedCount) { entries_.reserve(expectedCount); }

    // Runs the change on the item and keeps the earlier values of the fields it changed. Every
    // item passed counts, changed or not, as the undo's count says.
    template <class Change> void record(BrowserItem &item, Change &&change)
    {
        const Values before = std::apply([&](const auto &...column) { return Values(column.read(item)...); }, columns_);
        std::forward<Change>(change)(item);
        Entry entry{item.id, 0, item.metadataSyncStatus};
        const std::size_t position = entries_.size();
        keepChanged(before, item, position, entry.fields, std::make_index_sequence<columnCount>{});
        changedFields_ |= entry.fields;
        entries_.push_back(entry);
    }

    // Puts the kept values back into the items that are still there (found by one pass over the
    // items and one table of the kept identifiers) and returns what they held instead, ready for
    // the opposite step. The change mark (modification time and sync status) returns only when
    // the sync status is still the one the edit left; otherwise the sidecar moved meanwhile, and
    // the item is marked changed anew at the given time. The positions of the restored items are
    // added to restoredPositions.
    ItemEditSnapshots restore(std::vector<BrowserItem> &items, double now,
                              std::vector<std::size_t> &restoredPositions) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Uuid> ids() const;
    // What the search texts need to know: whether a field that word searches read changed in any
    // item, and whether loaded metadata, which path searches read too, did.
    bool changedSearchedFields() const { return changedFields_ & ~orientationFields; }
    bool changedMetadata() const { return changedFields_ & bit(metadataColumn); }
    // Whether a field the catalog's derived lists read (sets, labels) changed in any item; a
    // rating, keyword, note, metadata or orientation edit leaves those lists as they are.
    bool changedDerivedListFields() const { return changedFields_ & derivedListFields; }

    // The catalog's rule for an item whose catalog metadata changed: the time, and the sidecar
    // state moves to "catalog newer" unless the sidecar state is one that needs the user.
    static void markChanged(BrowserItem &item, double now);

private:
    template <auto Member> struct Column;
    template <class Value, Value BrowserItem::*Member> struct Column<Member> {
        std::vector<Value> values;
        static const Value &read(const BrowserItem &item) { return item.*Member; }
        static Value &write(BrowserItem &item) { return item.*Member; }
    };
    // The change mark is one field for the undo: both return together or not at all.
    struct ChangeMark {
        OptionalDouble modifiedAt;
        MetadataSyncStatus status = MetadataSyncStatus::inSync;
        friend bool operator==(const ChangeMark &, const ChangeMark &) = default;
    };
    struct ChangeMarkColumn {
        std::vector<ChangeMark> values;
        static ChangeMark read(const BrowserItem &item) { return {item.metadataModifiedAt, item.metadataSyncStatus}; }
    };
    using Columns = std::tuple<Column<&BrowserItem::rating>, Column<&BrowserItem::colorLabel>,
                               Column<&BrowserItem::labelText>, Column<&BrowserItem::keywords>,
                               Column<&BrowserItem::hierarchicalKeywords>, Column<&BrowserItem::catalogSets>,
                               Column<&BrowserItem::metadata>, Column<&BrowserItem::rotationDegrees>,
                               Column<&BrowserItem::isFlippedHorizontally>,
                               Column<&BrowserItem::isFlippedVertically>, Column<&BrowserItem::notes>,
                               Column<&BrowserItem::people>, ChangeMarkColumn>;
    template <class> struct ValuesOf;
    template <class... C> struct ValuesOf<std::tuple<C...>> {
        using type = std::tuple<std::remove_cvref_t<decltype(C::read(std::declval<const BrowserItem &>()))>...>;
    };
    using Values = ValuesOf<Columns>::type;
    static constexpr std::size_t columnCount = std::tuple_size_v<Columns>;
    static constexpr std::size_t changeMarkColumn = columnCount - 1;
    using Fields = std::uint16_t;
    static_assert(columnCount <= 16);
    static constexpr Fields bit(std::size_t column) { return Fields(1u << column); }
    static constexpr std::size_t metadataColumn = 6;
    static_assert(std::is_same_v<std::tuple_element_t<metadataColumn, Columns>, Column<&BrowserItem::metadata>>);
    // The item's orientation and its change mark: neither is searched.
    static constexpr Fields orientationFields = Fields((1u << 7) | (1u << 8) | (1u << 9) | (1u << changeMarkColumn));
    static_assert(std::is_same_v<std::tuple_element_t<7, Columns>, Column<&BrowserItem::rotationDegrees>> &&
                  std::is_same_v<std::tuple_element_t<9, Columns>, Column<&BrowserItem::isFlippedVertically>>);

    // Label colour and text and catalog sets: what DerivedItemCaches are made from. Metadata
    // decides only the AI-media set, which the search-text patch keeps.
    static constexpr Fields derivedListFields = Fields((1u << 1) | (1u << 2) | (1u << 5));
    static_assert(std::is_same_v<std::tuple_element_t<1, Columns>, Column<&BrowserItem::colorLabel>> &&
                  std::is_same_v<std::tuple_element_t<2, Columns>, Column<&BrowserItem::labelText>> &&
                  std::is_same_v<std::tuple_element_t<5, Columns>, Column<&BrowserItem::catalogSets>>);

    struct Entry {
        Uuid id;
        // Bit n: column n holds the earlier value at this entry's position.
        Fields fields = 0;
        // The sidecar state the edit left, to tell whether it moved since.
        MetadataSyncStatus statusAfterEdit = MetadataSyncStatus::inSync;
    };

    template <std::size_t... N>
    void keepChanged(const Values &before, const BrowserItem &item, std::size_t position, Fields &fields,
                     std::index_sequence<N...>)
    {
        (keepOne<N>(before, item, position, fields), ...);
    }
    template <std::size_t N>
    void keepOne(const Values &before, const BrowserItem &item, std::size_t position, Fields &fields)
    {
        auto &column = std::get<N>(columns_);
        if (std::get<N>(before) == column.read(item))
            return;
        // A column grows only as far as the last item whose field changed.
        column.values.resize(position + 1);
        column.values[position] = std::get<N>(before);
        fields |= bit(N);
    }
    template <std::size_t N>
    void putBack(std::size_t position, BrowserItem &item, ItemEditSnapshots &inverse, std::size_t inversePosition) const;
    template <std::size_t... N>
    void putBackAll(std::size_t position, BrowserItem &item, ItemEditSnapshots &inverse, std::size_t inversePosition,
                    std::index_sequence<N...>) const
    {
        (putBack<N>(position, item, inverse, inversePosition), ...);
    }

    std::vector<Entry> entries_;
    Columns columns_;
    Fields changedFields_ = 0;
};

} // namespace pondlark
