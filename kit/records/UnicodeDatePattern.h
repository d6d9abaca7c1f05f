// Dates rendered by a Unicode date pattern ("yyyy-MM-dd") in the POSIX locale and GMT, so that a
// name built from a date is the same on every machine whatever its language or time zone.
#pragma once

#include "records/CatalogTime.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pondlark {

class UnicodeDatePattern {
public:
    // An empty or unusable pattern makes a formatter that renders nothing.
    explicit UnicodeDatePattern(std::string_view pattern);
    ~UnicodeDatePattern();
    UnicodeDatePattern(const UnicodeDatePattern &) = delete;
    UnicodeDatePattern &operator=(const UnicodeDatePattern &) = delete;

    bool isValid() const { return formatter_ != nullptr; }
    // The time (seconds since 1970) in the pattern, as UTF-8; none for an invalid pattern.
    std::optional<std::string> format(CatalogTime time) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
};

} // namespace pondlark
