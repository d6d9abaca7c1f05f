// Texts and equality of the program's general error.
#include "items/PondlarkError.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Pins down the wording and the equality of PondlarkError, whose values are built by named
// factories from a rating or a URL. Each text is compared in full, both from errorDescriptionText
// and through the std::exception base, so the two routes cannot drift apart. Equality is then
// checked for the case and its payload separately.
TEST(PondlarkErrorTests, DescriptionsAreTheFixedTextsAndThePath)
{
    const QUrl trips = QUrl::fromLocalFile(QStringLiteral("/Users/a/Trips"));
    // The path as given, not standardized.
    const QUrl dotted = QUrl::fromLocalFile(QStringLiteral("/Users/a/../b/Trips.plk"));
    // The two ratings lie just outside either end of the allowed 0 to 5, and -1 also shows that
    // the sign is kept in the text.
    const std::pair<PondlarkError, const char *> cases[] = {
        {PondlarkError::invalidRating(6), "Ratings must be between 0 and 5. Received 6"},
        {PondlarkError::invalidRating(-1), "Ratings must be between 0 and 5. Received -1"},
        {PondlarkError::invalidPackage(dotted),
         "The URL is not a valid Pondlark package: /Users/a/../b/Trips.plk"},
        {PondlarkError::packageAlreadyExists(trips), "A package already exists at /Users/a/Trips"},
        {PondlarkError::missingDatabase(trips), "The package is missing its database at /Users/a/Trips"},
        {PondlarkError::thumbnailGenerationFailed(trips),
         "Could not generate a thumbnail for /Users/a/Trips"},
        {PondlarkError::metadataReadFailed(trips), "Could not read metadata for /Users/a/Trips"},
    };
    for (const auto &[error, text] : cases) {
        EXPECT_EQ(error.errorDescriptionText(), QString::fromUtf8(text));
        // Whoever catches it as a catalog error or a plain exception shows the same sentence.
        EXPECT_STREQ(static_cast<const std::exception &>(error).what(), text);
    }
}

TEST(PondlarkErrorTests, EqualOnlyForTheSameCaseAndPayload)
{
    const QUrl trips = QUrl::fromLocalFile(QStringLiteral("/Users/a/Trips"));
    EXPECT_EQ(PondlarkError::thumbnailGenerationFailed(trips),
              PondlarkError::thumbnailGenerationFailed(trips));
    // Same URL, different case: comparing payloads alone would wrongly call these equal. The next
    // check turns it round, with one case and two URLs.
    EXPECT_FALSE(PondlarkError::thumbnailGenerationFailed(trips) == PondlarkError::metadataReadFailed(trips));
    EXPECT_FALSE(PondlarkError::missingDatabase(trips) ==
                 PondlarkError::missingDatabase(QUrl::fromLocalFile(QStringLiteral("/Users/a/Other"))));
    // The rating counts as payload just as a URL does, so 6 equals 6 but not 7.
    EXPECT_EQ(PondlarkError::invalidRating(6), PondlarkError::invalidRating(6));
    EXPECT_FALSE(PondlarkError::invalidRating(6) == PondlarkError::invalidRating(7));
}

} // namespace
} // namespace pondlark
