// The outcome of one file-system probe of a path, as callers check a package before opening it.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pondlark {

struct CatalogPathProbe {
    enum class Case { denied, failed, directory, file, missing };

    Case probeCase = Case::missing;
    // The errno of a denied or failed probe; 0 for the other cases.
    std::int32_t errorNumber = 0;

    static CatalogPathProbe denied(std::int32_t errorNumber) { return {Case::denied, errorNumber}; }
    static CatalogPathProbe failed(std::int32_t errorNumber) { return {Case::failed, errorNumber}; }
    static CatalogPathProbe directory() { return {Case::directory, 0}; }
    static CatalogPathProbe file() { return {Case::file, 0}; }
    static CatalogPathProbe missing() { return {Case::missing, 0}; }

    // Follows symbolic links; never fails.
    static CatalogPathProbe probe(const std::filesystem::path &path);

    bool isAccessDenied() const { return probeCase == Case::denied; }

    friend bool operator==(const CatalogPathProbe &, const CatalogPathProbe &) = default;
};

} // namespace pondlark
