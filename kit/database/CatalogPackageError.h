// The errors of opening, reading and writing a catalog package, with their user-facing texts.
#pragma once

#include "records/CatalogError.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pondlark {

// What a save or a write is told when a path it would write through is not the plain folder or
// file it should be (a symbolic link, another kind of file).
inline constexpr std::string_view unsafeCatalogPathDescription =
    "A catalog preview directory or filename is unsafe to write.";

class CatalogPackageError : public CatalogError {
public:
    enum class Case {
        invalidPackage,
        // Nothing is at the package's path.
        missingPackage,
        missingDatabase,
        notADirectory,
        accessDenied,
        unsupportedSchemaVersion
    };

    static CatalogPackageError invalidPackage(std::filesystem::path package);
    static CatalogPackageError missingPackage(std::filesystem::path package);
    static CatalogPackageError missingDatabase(std::filesystem::path database);
    static CatalogPackageError notADirectory(std::filesystem::path package);
    static CatalogPackageError accessDenied(std::filesystem::path location);
    static CatalogPackageError unsupportedSchemaVersion(std::int64_t found, std::int64_t maximumSupported);

    Case errorCase() const { return case_; }
    const std::filesystem::path &url() const { return url_; }
    std::int64_t found() const { return found_; }
    std::int64_t maximumSupported() const { return maximumSupported_; }

    friend bool operator==(const CatalogPackageError &left, const CatalogPackageError &right)
    {
        return left.case_ == right.case_ && left.url_ == right.url_ && left.found_ == right.found_ &&
               left.maximumSupported_ == right.maximumSupported_;
    }

private:
    CatalogPackageError(Case errorCase, std::filesystem::path url, std::int64_t found,
                        std::int64_t maximumSupported);
    static std::string describe(Case errorCase, const std::filesystem::path &url, std::int64_t found,
                                std::int64_t maximumSupported);

    Case case_;
    std::filesystem::path url_;
    std::int64_t found_ = 0;
    std::int64_t maximumSupported_ = 0;
};

} // namespace pondlark
