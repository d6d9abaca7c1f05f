// Proves two catalog.sqlite files hold the same catalog: the same schema and, table by table, the
// same rows in every column, the save time and the volumes' last sighting aside.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pondlark::testing {

namespace comparison {

// Columns whose values differ between two saves of one document.
inline bool isIgnoredColumn(const std::string &table, const std::string &column)
{
    // Both names must match, so a column called saved_at in another table is still compared.
    // columnsOf asks this for each column and drops a match from the selected list and from the
    // sort order.
    return (table == "catalog_metadata" && column == "saved_at") ||
           (table == "volumes" && column == "last_seen_at");
}

// Owns one read-only connection. Without the create flag, opening a path with no file fails and
// throws instead of making an empty catalog to compare against.
struct Connection {
    sqlite3 *handle = nullptr;
    explicit Connection(const std::filesystem::path &path)
    {
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.string() + ": " + sqlite3_errmsg(handle));
    }
    ~Connection() { sqlite3_close_v2(handle); }
    // A copy would hold the same handle and close it a second time.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
};

// Owns one prepared statement on a connection it doesn't own, so the Connection has to outlive its
// use. Columns may be read only after step() has returned true.
struct Statement {
    sqlite3_stmt *handle = nullptr;
    Statement(const Connection &connection, const std::string &sql)
    {
        if (sqlite3_prepare_v2(connection.handle, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot prepare " + sql + ": " + sqlite3_errmsg(connection.handle));
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool step()
    {
        const int result = sqlite3_step(handle);
        // Anything but a row or the normal end throws. If a failed read, such as a locked or
        // damaged file, counted as the end, a table would merely look shorter.
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw std::runtime_error(std::string("step failed: ") +
                                     sqlite3_errmsg(sqlite3_db_handle(handle)));
        return result == SQLITE_ROW;
    }
    std::string text(int column) const
    {
        // The bytes are fetched before their count, the order SQLite advises, and the explicit
        // length keeps embedded zero bytes. A null pointer, which SQLite gives for NULL and for an
        // empty blob, becomes an empty string; describedValue tells the two apart by type.
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(handle, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(handle, column)))
                     : std::string();
    }
};

// Makes a name usable as an SQL identifier by doubling the quotes inside it: a"b becomes "a""b".
inline std::string quoted(const std::string &identifier)
{
    std::string result = "\"";
    for (const char c : identifier)
        result += c == '"' ? std::string("\"\"") : std::string(1, c);
    return result + "\"";
}

// A value as SQLite stored it: its storage class and its bytes (numbers exactly, as text).
inline std::string describedValue(const Statement &row, int column)
{
    // The type prefix is part of the compared string, so integer 5 differs from real 5, and the
    // text Keep from a blob with the same four bytes.
    switch (sqlite3_column_type(row.handle, column)) {
    case SQLITE_NULL:
        return "NULL";
    case SQLITE_INTEGER:
        return "integer " + std::to_string(sqlite3_column_int64(row.handle, column));
    case SQLITE_FLOAT: {
        char digits[40];
        // Seventeen significant digits are enough to tell any two different finite doubles apart;
        // with fewer, a small change could print the same. The longest result, with sign, point
        // and exponent, is well under 40 characters.
        std::snprintf(digits, sizeof digits, "%.17g", sqlite3_column_double(row.handle, column));
        return std::string("real ") + digits;
    }
    case SQLITE_BLOB:
        return "blob of " + std::to_string(sqlite3_column_bytes(row.handle, column)) +
               " bytes: " + row.text(column);
    default:
        return "text '" + row.text(column) + "'";
    }
}

inline std::vector<std::string> tableNames(const Connection &connection)
{
    Statement names(connection, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite_%' ORDER BY name");
    std::vector<std::string> result;
    while (names.step())
        result.push_back(names.text(0));
    return result;
}

struct TableColumns {
    std::vector<std::string> compared;
    std::vector<std::string> order; // the primary key, then every other compared column
};

// Reads the columns in table order and splits them into key and rest. Since rows are paired by
// position, order must put equal tables in the same sequence whatever their rowids; sorting by the
// remaining columns as well covers tables with no primary key.
inline TableColumns columnsOf(const Connection &connection, const std::string &table)
{
    Statement info(connection, "SELECT name, pk FROM pragma_table_info(" + quoted(table) + ") ORDER BY cid");
    TableColumns columns;
    std::map<int, std::string> key;
    std::vector<std::string> rest;
    while (info.step()) {
        const std::string name = info.text(0);
        if (isIgnoredColumn(table, name))
            continue;
        columns.compared.push_back(name);
        // pk is the column's 1-based place in the primary key, or 0 outside it. The map sorts by
        // that place, which may differ from table order: for PRIMARY KEY (b, a) on columns a, b,
        // c, order becomes b, a, c.
        if (const int pk = sqlite3_column_int(info.handle, 1); pk > 0)
            key[pk] = name;
        else
            rest.push_back(name);
    }
    for (const auto &[position, name] : key)
        columns.order.push_back(name);
    columns.order.insert(columns.order.end(), rest.begin(), rest.end());
    return columns;
}

inline std::string joined(const std::vector<std::string> &names)
{
    std::string result;
    for (const std::string &name : names)
        result += (result.empty() ? "" : ", ") + quoted(name);
    return result;
}

// Walks both tables in one sort order and compares the rows pairwise, returning an empty string
// when they agree. Rows aren't matched by key, so a row missing in the middle shows up as a value
// difference against the row that follows it; "only in" appears when one side runs out first.
inline std::string firstRowDifference(const Connection &left, const Connection &right,
                                      const std::string &table, const std::vector<std::string> &columns,
                                      const std::vector<std::string> &order)
{
    const std::string sql =
        "SELECT " + joined(columns) + " FROM " + quoted(table) + " ORDER BY " + joined(order);
    Statement leftRows(left, sql);
    Statement rightRows(right, sql);
    for (std::int64_t row = 0;; ++row) {
        // Both sides advance before either result is tested, which keeps the two cursors on the
        // same row number.
        const bool hasLeft = leftRows.step();
        const bool hasRight = rightRows.step();
        // Names a row by its zero-based place in the sort order and its first compared column. It
        // reads the current row, so it may be called only for a side whose step() returned true.
        const auto rowName = [&](const Statement &rows) {
            return table + " row " + std::to_string(row) + " (" + columns.front() + " " +
                   describedValue(rows, 0) + ")";
        };
        if (!hasLeft && !hasRight)
            return {};
        if (!hasRight)
            return rowName(leftRows) + " is only in the first catalog";
        if (!hasLeft)
            return rowName(rightRows) + " is only in the second catalog";
        for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
            const std::string a = describedValue(leftRows, column);
            const std::string b = describedValue(rightRows, column);
            if (a != b)
                return rowName(leftRows) + ", column " + columns[static_cast<std::size_t>(column)] + ": " +
                       a + " against " + b;
        }
    }
}

} // namespace comparison

// Nothing when both catalogs hold the same schema and rows (rows ordered by their keys, rowids
// not compared); otherwise the first difference, in words.
inline std::optional<std::string> firstCatalogDifference(const std::filesystem::path &first,
                                                         const std::filesystem::path &second)
{
    using namespace comparison;
    const Connection left(first);
    const Connection right(second);
    // The schema comes first because the loop below takes its table names from the left catalog
    // alone: a table found only in the right one is reported here. The listed columns leave out
    // rootpage, which depends on how the file's pages were laid out.
    if (auto difference =
            firstRowDifference(left, right, "sqlite_schema", {"type", "name", "tbl_name", "sql"},
                               {"type", "name", "tbl_name", "sql"});
        !difference.empty())
        return "schema: " + difference;
    for (const std::string &table : tableNames(left)) {
        const TableColumns columns = columnsOf(left, table);
        // The row query is built from the left catalog's columns and run on both, so the lists
        // must match, order included, before it is used.
        if (columns.compared != columnsOf(right, table).compared)
            return "table " + table + " has other columns in the second catalog";
        if (auto difference = firstRowDifference(left, right, table, columns.compared, columns.order);
            !difference.empty())
            return difference;
    }
    return std::nullopt;
}

} // namespace pondlark::testing
