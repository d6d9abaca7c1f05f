// The typed access to an open catalog database: the read entry hands its work a read handle, the
// write entry a write handle that stands for the write transaction it opened. Readers take the
// first, writers the second, so a write outside that transaction does not compile.
#pragma once

namespace pondlark {

class SQLiteDatabase;

namespace detail {
struct CatalogHandleAccess;
}

class CatalogReadHandle {
public:
    CatalogReadHandle(const CatalogReadHandle &) = delete;
    CatalogReadHandle &operator=(const CatalogReadHandle &) = delete;

protected:
    explicit CatalogReadHandle(SQLiteDatabase &database) : database_(database) {}

private:
    friend struct detail::CatalogHandleAccess;
    SQLiteDatabase &database_;
};

// Inside the write transaction, reads see what the transaction wrote, so a write handle reads too.
class CatalogWriteHandle final : public CatalogReadHandle {
private:
    friend struct detail::CatalogHandleAccess;
    explicit CatalogWriteHandle(SQLiteDatabase &database) : CatalogReadHandle(database) {}
};

} // namespace pondlark
