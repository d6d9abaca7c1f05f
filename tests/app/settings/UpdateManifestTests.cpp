// The manifest's checks run in a fixed order, and only a signature over the whole "latest" object
// as received makes it believed.
#include "settings/UpdateManifest.h"

#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Error = UpdateManifest::DecodingError;
using Case = Error::Case;

// Takes the text by value, so the caller's copy stays as it was. If `from` does not occur, the
// text comes back unchanged, so the patterns in these tests must match the spacing of the support
// JSON exactly.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    return text.replace(from, to);
}

TEST(UpdateManifest, ReportsTheFirstFailingCheck)
{
    const testing::ManifestSigner signer;
    const QByteArray good = testing::manifestJSON(signer);
    const QByteArray latest = testing::latestJSON();
    // Each row pairs an input with the one error expected for it. A value of the wrong type, such
    // as the number 1 for "app", counts as missing, just like null. Rows with two faults fix the
    // order of the checks: with both "version" and "size_bytes" gone, the error names
    // "latest.size_bytes", so that member is looked at first.
    const std::vector<std::tuple<QByteArray, Error>> cases{
        {"", {Case::notAnObject, {}}},
        {"[1, 2]", {Case::notAnObject, {}}},
        {"{\"app\": ", {Case::notAnObject, {}}},
        {replaced(good, R"("app": "pondlark")", R"("app": "Pondlark")"), {Case::wrongApp, "Pondlark"}},
        {replaced(good, R"("app": "pondlark")", R"("app": 1)"), {Case::missingField, "app"}},
        {replaced(good, R"("channel": "beta")", R"("channel": null)"), {Case::missingField, "channel"}},
        {R"({"app": "pondlark", "channel": "beta", "latest": [], "signature": "x"})", {Case::missingField, "latest"}},
        // Top-level members are checked before the members of latest.
        {testing::manifestJSON(signer, replaced(latest, R"("version": "2.1",)", ""), QByteArray()),
         {Case::missingField, "signature"}},
        {testing::manifestJSON(signer,
                               replaced(replaced(latest, R"("version": "2.1",)", ""), R"(, "size_bytes": 1048576)", ""),
                               "c2ln"),
         {Case::missingField, "latest.size_bytes"}},
        {testing::manifestJSON(signer, replaced(latest, R"("build": "1205")", R"("build": 42)")),
         {Case::missingField, "latest.build"}},
        {testing::manifestJSON(signer, testing::latestJSON("1205", "http://dl.example.com/p.zip")),
         {Case::notHTTPS, "download_url"}},
        {testing::manifestJSON(signer, testing::latestJSON("1205", "https:///p.zip")), {Case::notHTTPS, "download_url"}},
        {testing::manifestJSON(signer, testing::latestJSON("1205", "not a url at all")), {Case::notHTTPS, "download_url"}},
        {testing::manifestJSON(signer, replaced(latest, "https://example.com/notes", "ftp://example.com/notes")),
         {Case::notHTTPS, "notes_url"}},
    };
    for (const auto &[input, expected] : cases) {
        const UpdateManifest::ParseResult result = UpdateManifest::parse(input);
        // Stops before `std::get`, which would throw if the manifest had been accepted or had
        // failed in another way.
        ASSERT_TRUE(std::holds_alternative<Error>(result)) << input.constData();
        EXPECT_EQ(std::get<Error>(result), expected) << input.constData();
    }
    // A fraction in size_bytes fails through the canonical form.
    const auto fraction = UpdateManifest::parse(
        testing::manifestJSON(signer, replaced(latest, "1048576", "1.5"), "c2ln"));
    // A parse has a third possible result beside a manifest and a decoding error. The size 1.5 is
    // present as a number, so it passes as a field and is refused only when "latest" is put into
    // canonical form.
    EXPECT_TRUE(std::holds_alternative<CanonicalJSON::EncodingError>(fraction));
}

TEST(UpdateManifest, ReadsTheReleaseAndKeepsWhatWasSigned)
{
    const testing::ManifestSigner signer;
    // Scheme and checksum are in capitals to separate the two uses of the input: the release holds
    // the checksum in lower case, while the signature was made over the text as it was sent.
    QByteArray latest = testing::latestJSON("1205", "HTTPS://dl.example.com/p.zip", QByteArray(64, 'A'));
    latest = replaced(latest, R"("label": "Beta 3")", R"("label": "")");
    const auto result = UpdateManifest::parse(testing::manifestJSON(signer, latest));
    ASSERT_TRUE(std::holds_alternative<UpdateManifest>(result));
    const UpdateManifest &manifest = std::get<UpdateManifest>(result);
    EXPECT_EQ(manifest.channel, "beta");
    EXPECT_EQ(manifest.latest.label, QString());
    EXPECT_EQ(manifest.latest.build, "1205");
    EXPECT_EQ(manifest.latest.sha256, QString(64, u'a'));
    EXPECT_EQ(manifest.latest.sizeBytes, 1048576);
    EXPECT_EQ(manifest.latest.downloadURL.host(), "dl.example.com");
    EXPECT_EQ(manifest.latest.notesMarkdown, "# New\n- Faster");
    // Succeeds although the checksum was lowercased for the release. Verifying over the converted
    // values instead of the received ones would break this.
    EXPECT_TRUE(manifest.isSignedBy(signer.publicKey()));
    EXPECT_FALSE(manifest.isSignedBy(testing::ManifestSigner().publicKey()));
}

TEST(UpdateManifest, TheSignatureCoversLatestAloneAndExactly)
{
    const testing::ManifestSigner signer;
    const QByteArray good = testing::manifestJSON(signer);
    // True only if the text parses and its signature fits; a parse error and a wrong signature
    // both give false.
    const auto signedBy = [&](const QByteArray &json) {
        const auto result = UpdateManifest::parse(json);
        return std::holds_alternative<UpdateManifest>(result)
               && std::get<UpdateManifest>(result).isSignedBy(signer.publicKey());
    };
    EXPECT_TRUE(signedBy(good));
    // The added member lies outside "latest", so the signature still holds. It follows that
    // top-level values such as the channel are not protected by it.
    EXPECT_TRUE(signedBy(replaced(good, R"("channel": "beta")", R"("channel": "beta", "extra": [1])")));
    // The parser has no use for this member, but it lies inside "latest", so it changes the signed
    // content and must break the signature. Checking only the known fields would let it through.
    EXPECT_FALSE(signedBy(replaced(good, R"("size_bytes": 1048576)", R"("size_bytes": 1048576, "extra": 1)")));
    EXPECT_FALSE(signedBy(replaced(good, R"("build": "1205")", R"("build": "1206")")));
    // Signatures of the wrong length never reach the verifier; neither does text outside base64.
    const QByteArray signature = signer.sign("anything");
    // The texts stand for 63, 65 and 64 zero bytes, a signature with characters foreign to base64
    // in front, and one without its padding. Base64 turns 64 bytes into 88 characters ending in
    // "==", and the shortened form is refused as well.
    for (const QByteArray &text :
         {QByteArray(63, '\0').toBase64(), QByteArray(65, '\0').toBase64(), QByteArray(64, '\0').toBase64(),
          QByteArray("!!") + signature.toBase64(), signature.toBase64(QByteArray::OmitTrailingEquals)}) {
        EXPECT_FALSE(signedBy(testing::manifestJSON(signer, testing::latestJSON(), text))) << text.constData();
    }
}

// The signer in the other tests makes its own keys and signatures. This test uses fixed published
// values instead, so verification is also measured against something made outside the program.
TEST(Ed25519PublicKey, VerifiesTheStandardsFirstExampleAndNothingElse)
{
    // RFC 8032, section 7.1, test 1: the empty message.
    const auto key = Ed25519PublicKey::fromRawBytes(
        QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"));
    ASSERT_TRUE(key);
    const QByteArray signature = QByteArray::fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe2465"
        "5141438e7a100b");
    EXPECT_TRUE(key->verifies(QByteArray(), signature));
    EXPECT_FALSE(key->verifies(QByteArray("x"), signature));
    // One byte is missing from a signature that was accepted two lines earlier, so the length must
    // be checked and a short input refused.
    EXPECT_FALSE(key->verifies(QByteArray(), signature.left(63)));
    // A raw key has 32 bytes, so 31 give no key at all; the same goes for text that is not base64.
    // Callers get an empty optional and must test it before use.
    EXPECT_FALSE(Ed25519PublicKey::fromRawBytes(QByteArray(31, '\1')));
    EXPECT_FALSE(Ed25519PublicKey::fromBase64("not base64!"));
}

} // namespace
} // namespace pondlark
