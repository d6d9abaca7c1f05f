// The one family of errors the catalog library throws: callers catch CatalogError and show its
// description; the detail, when there is one, is for the log (SQLite's own message, say).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace pondlark {

class CatalogError : public std::runtime_error {
public:
    explicit CatalogError(const std::string &description, std::string logDetail = {})
        : std::runtime_error(description), logDetail_(std::move(logDetail))
    {
    }

    // The text shown to the user, the same as what().
    std::string errorDescription() const { return what(); }
    // What the log should say beyond the description; empty when there is nothing more.
    const std::string &logDetail() const { return logDetail_; }

private:
    std::string logDetail_;
};

} // namespace pondlark
