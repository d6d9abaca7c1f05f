// What a read saw of a catalog's rows, which the caller keeps and hands to the next save in place
// so that it writes only the rows that changed.
#pragma once

#include <memory>

namespace pondlark {

namespace detail {
struct CatalogRowDigestData;
struct CatalogRowDigestAccess;
} // namespace detail

// Opaque to callers, and small: a number per item, not a copy of the document. Empty when the
// read could not vouch for every row; a save given an empty digest writes everything.
class CatalogRowDigest {
public:
    CatalogRowDigest() = default;
    bool empty() const { return data_ == nullptr; }

private:
    friend struct detail::CatalogRowDigestAccess;
    std::shared_ptr<const detail::CatalogRowDigestData> data_;
};

} // namespace pondlark
