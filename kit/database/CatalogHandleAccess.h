// The kit's own way from a handle to the SQLite connection behind it, and the one place handles
// are made. Not for callers outside the kit: they only ever receive handles from the connection.
#pragma once

#include "database/CatalogHandles.h"
#include "database/SQLiteDatabase.h"

namespace pondlark::detail {

struct CatalogHandleAccess {
    static SQLiteDatabase &database(const CatalogReadHandle &handle) { return handle.database_; }
    static CatalogReadHandle readHandle(SQLiteDatabase &database) { return CatalogReadHandle(database); }
    // Only for a connection inside an open write transaction.
    static CatalogWriteHandle writeHandle(SQLiteDatabase &database) { return CatalogWriteHandle(database); }
};

inline SQLiteDatabase &databaseOf(const CatalogReadHandle &handle)
{
    return CatalogHandleAccess::database(handle);
}

} // namespace pondlark::detail
