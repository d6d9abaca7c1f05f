// The imported provenance observations' JSON form inside item metadata.
#include "records/AIProvenanceImport.h"
#include "support/CatalogPrinters.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Parses with the catalog's decoder settings and an empty coding path, so the tests exercise the
// form used in stored metadata.
AIProvenanceImport decode(const char *text)
{
    return AIProvenanceImport::fromJSON(parseCatalogJSON(text), {}, CatalogJSONDecoder::catalog());
}

std::string encode(const AIProvenanceImport &import)
{
    return serializeCatalogJSON(import.toJSON(CatalogJSONEncoder::catalog()), false);
}

// Covers both directions of the defaults: what is written for an empty import, and what a null
// scope becomes when read and then written again.
TEST(AIProvenanceImport, RequiredListsAreAlwaysWrittenAndScopeDefaults)
{
    // The version is written even when it is 0, and both lists even when empty; the unset signer
    // and verification texts are left out.
    EXPECT_EQ(encode(AIProvenanceImport{}), R"({"diagnostics":[],"observations":[],"version":0})");

    const AIProvenanceImport import = decode(
        R"({"version":2,"diagnostics":["d"],"observations":[{"field":"negativePrompt","value":"blur","source":"XMP",)"
        R"("basis":"unverifiedClaim","scope":null},{"field":"credential","value":"c","source":"C2PA",)"
        R"("basis":"validatedClaim","scope":"unresolved"}],"verificationState":"valid","signerTrust":"trusted"})");
    // Stops the test before the two observations are accessed by index.
    ASSERT_EQ(import.observations.size(), 2u);
    EXPECT_EQ(import.observations[0],
              (AIProvenanceImport::Observation{AIProvenanceImport::Field::negativePrompt, "blur", "XMP",
                                               AIProvenanceImport::Basis::unverifiedClaim,
                                               AIProvenanceImport::Scope::currentImage}));
    EXPECT_EQ(import.observations[1].scope, AIProvenanceImport::Scope::unresolved);
    EXPECT_EQ(import.signerTrust, "trusted");
    // This is not the input text: keys are sorted, and the null scope of the first observation now
    // appears as "currentImage".
    EXPECT_EQ(
        encode(import),
        R"({"diagnostics":["d"],"observations":[{"basis":"unverifiedClaim","field":"negativePrompt",)"
        R"("scope":"currentImage","source":"XMP","value":"blur"},{"basis":"validatedClaim","field":"credential",)"
        R"("scope":"unresolved","source":"C2PA","value":"c"}],"signerTrust":"trusted","verificationState":"valid",)"
        R"("version":2})");
    // The text changed on the way, so the round trip is checked on the values instead.
    EXPECT_EQ(decode(encode(import).c_str()), import);
}

} // namespace
} // namespace pondlark
