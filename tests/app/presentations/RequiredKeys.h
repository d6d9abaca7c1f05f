// The check that a record's reader refuses an object without any one of its required keys, or
// with null under it.
#pragma once

#include "records/CatalogJSON.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace pondlark::testing {

template <class Read>
void expectEveryKeyRequired(const CatalogJSONValue &written, std::initializer_list<const char *> keys, Read &&read)
{
    for (const char *key : keys) {
        for (const bool asNull : {false, true}) {
            CatalogJSONValue copy = written;
            if (asNull)
                (*copy.asObject())[key] = CatalogJSONValue::null();
            else
                copy.asObject()->erase(key);
            EXPECT_THROW(read(copy), CatalogDecodingError) << key << (asNull ? " null" : " absent");
        }
    }
}

} // namespace pondlark::testing
