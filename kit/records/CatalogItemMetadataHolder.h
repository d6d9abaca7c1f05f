// An item's metadata record held in a packed, shared and immutable form, read like an optional:
// a catalog of many items keeps only the bytes its fields need.
#pragma once

#include "records/CatalogItemMetadata.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace pondlark {

namespace detail {
struct PackedItemMetadata;
}

// Copies share the packed record. A record is changed only by assigning a whole one (or
// std::nullopt). The first read through * or -> unpacks the record once and keeps that copy
// beside the packed bytes, so references stay valid as long as any holder of the record lives;
// unpackedCopy reads without keeping anything, for passes over every item.
class CatalogItemMetadataHolder {
public:
    CatalogItemMetadataHolder() = default;
    CatalogItemMetadataHolder(std::nullopt_t) {}
    CatalogItemMetadataHolder(const CatalogItemMetadata &metadata);
    CatalogItemMetadataHolder(const std::optional<CatalogItemMetadata> &metadata);

    bool has_value() const { return packed_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Undefined without a value, as for std::optional.
    const CatalogItemMetadata &operator*() const;
    const CatalogItemMetadata *operator->() const { return &**this; }
    // Throws std::bad_optional_access without a value.
    const CatalogItemMetadata &value() const;

    std::optional<CatalogItemMetadata> unpackedCopy() const;

    // A hash of the packed bytes: records with equal hashes unpack to the same fields, barring a
    // collision. None without a value, or when the record holds nested parts beside its bytes.
    std::optional<std::uint64_t> packedHash() const;

    // Equal values, as for std::optional<CatalogItemMetadata>.
    friend bool operator==(const CatalogItemMetadataHolder &, const CatalogItemMetadataHolder &);

private:
    std::shared_ptr<const detail::PackedItemMetadata> packed_;
};

} // namespace pondlark
