// Texts of the general error.
#include "items/PondlarkError.h"

#include <QDir>

namespace pondlark {

// Builds every error through one private constructor: the named functions pick the case and word
// the sentence, which goes to CatalogError as UTF-8, while the rating and URL are kept beside it
// for comparison.
PondlarkError::PondlarkError(Case errorCase, std::int64_t rating, QUrl url, const QString &description)
    : CatalogError(description.toStdString()), case_(errorCase), rating_(rating), url_(std::move(url))
{
}

PondlarkError PondlarkError::invalidRating(std::int64_t rating)
{
    // The range is not checked here; whatever the caller passes is reported, so 7 ends the
    // sentence with "Received 7".
    return {Case::invalidRating,
            rating,
            {},
            QStringLiteral("Ratings must be between 0 and 5. Received ") + QString::number(rating)};
}

PondlarkError PondlarkError::invalidPackage(const QUrl &url)
{
    // The 0 only fills the rating's place, as in the other URL cases, so two such errors differ by
    // case or URL alone.
    return {Case::invalidPackage, 0, url,
            QStringLiteral("The URL is not a valid Pondlark package: ") + url.path()};
}

PondlarkError PondlarkError::packageAlreadyExists(const QUrl &url)
{
    return {Case::packageAlreadyExists, 0, url, QStringLiteral("A package already exists at ") + url.path()};
}

PondlarkError PondlarkError::missingDatabase(const QUrl &url)
{
    return {Case::missingDatabase, 0, url,
            QStringLiteral("The package is missing its database at ") + url.path()};
}

PondlarkError PondlarkError::thumbnailGenerationFailed(const QUrl &url)
{
    return {Case::thumbnailGenerationFailed, 0, url,
            QStringLiteral("Could not generate a thumbnail for ") + url.path()};
}

PondlarkError PondlarkError::metadataReadFailed(const QUrl &url)
{
    return {Case::metadataReadFailed, 0, url, QStringLiteral("Could not read metadata for ") + url.path()};
}

} // namespace pondlark
