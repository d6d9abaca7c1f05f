// The client believes only a signed manifest of bounded size, turns every failure into one
// sentence, and compares builds before system versions; the weekly policy reads two settings.
#include "settings/UpdateCheckClient.h"

#include "UpdateTestSupport.h"
#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "settings/UpdateWeeklyCheckPolicy.h"
#include "support/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::HttpAnswer;

// GoogleTest builds a new fixture object for each test, so routes, logged requests and the signing
// key never carry over from one test to the next. The two helpers turn the callback-style client
// into plain calls: `fetch` waits for the answer, and `failure` reduces it to the sentence a user
// would read.
struct ClientFixture : ::testing::Test {
    testing::LocalHttpServer server;
    testing::ManifestSigner signer;

    UpdateCheckClient::FetchResult fetch(const QByteArray &path, std::optional<Ed25519PublicKey> key = std::nullopt)
    {
        // A client is made for each call, using the signer's own key unless the caller passes
        // another. Client and `result` are both locals that stay alive through the wait, which
        // matters because the callback writes to `result` by reference.
        UpdateCheckClient client(server.url(path), key ? *key : signer.publicKey(), UpdateCheckClient::makeSession());
        std::optional<UpdateCheckClient::FetchResult> result;
        client.fetchLatestRelease([&](UpdateCheckClient::FetchResult fetched) { result = std::move(fetched); });
        testing::waitUntil([&] { return result.has_value(); });
        // A wait that ends without an answer becomes an ordinary failure, so the calling test
        // reports "no answer" instead of reading an empty optional.
        return result.value_or(UpdateCheckFailure{QStringLiteral("no answer")});
    }
    // A success comes back as the text "a release", which matches none of the expected sentences,
    // so a manifest accepted by mistake shows up plainly in the failed comparison.
    QString failure(const QByteArray &path, std::optional<Ed25519PublicKey> key = std::nullopt)
    {
        const UpdateCheckClient::FetchResult result = fetch(path, key);
        return std::holds_alternative<UpdateCheckFailure>(result) ? std::get<UpdateCheckFailure>(result).message
                                                                  : QStringLiteral("a release");
    }
};

TEST_F(ClientFixture, ASignedManifestGivesItsReleaseAndAsksAsPondlarkWithoutCookies)
{
    // Each answer hands out a cookie, and the second round is the one that could send it back.
    // With a single round the cookie check below would prove nothing.
    server.answer("/pondlark/updates.json", {200, testing::manifestJSON(signer), {"Set-Cookie: visit=1"}});
    for (int round = 0; round < 2; ++round) {
        const UpdateCheckClient::FetchResult result = fetch("/pondlark/updates.json");
        ASSERT_TRUE(std::holds_alternative<UpdateRelease>(result));
        EXPECT_EQ(std::get<UpdateRelease>(result).build, "1205");
    }
    ASSERT_EQ(server.requests().size(), 2);
    for (const auto &request : server.requests()) {
        // The `\r` marks the end of the header line, so the agent must be exactly "Pondlark"; a
        // suffix such as a version number would fail here.
        EXPECT_TRUE(request.headers.contains("User-Agent: Pondlark\r")) << request.headers.constData();
        // The whole header block is lowercased first, so a cookie header is caught in whatever
        // case it is written.
        EXPECT_FALSE(request.headers.toLower().contains("cookie")) << request.headers.constData();
    }
    // The server still sends the same well-formed manifest; only the key it is checked against
    // belongs to another signer, so the refusal can come from the signature alone.
    EXPECT_EQ(failure("/pondlark/updates.json", testing::ManifestSigner().publicKey()),
              "The update information is not signed by Pondlark's key and was ignored.");
}

TEST_F(ClientFixture, EachFailureHasItsSentence)
{
    // The redirect leads to a valid signed manifest. If the client followed it, the result would
    // be a release and `/elsewhere` would have one request, so the two checks on this route catch
    // it from both sides.
    server.answer("/moved", {301, "", {"Location: /elsewhere"}});
    server.answer("/elsewhere", {200, testing::manifestJSON(signer)});
    server.answer("/empty", {200, ""});
    server.answer("/gone", {404, "no"});
    server.answer("/broken", {500, "no"});
    // Ed25519 signatures are 64 bytes long, so this one has the right length and has to be turned
    // down for its content.
    server.answer("/zeros", {200, testing::manifestJSON(signer, testing::latestJSON(), QByteArray(64, '\0').toBase64())});
    // JSON allows white space after the closing brace, so padding brings the body to exactly
    // `maximumManifestBytes` without touching what was signed. `/exact` must still be accepted,
    // and the single extra space in `/large` puts it one byte over the limit. The padding count is
    // a subtraction, so the signed manifest itself has to stay shorter than the limit.
    QByteArray exact = testing::manifestJSON(signer);
    exact += QByteArray(UpdateCheckClient::maximumManifestBytes - exact.size(), ' ');
    server.answer("/exact", {200, exact});
    server.answer("/large", {200, exact + ' '});

    EXPECT_EQ(failure("/moved"), "The update server answered with status 301.");
    EXPECT_EQ(server.requestsFor("/elsewhere"), 0);
    // The status is 200 here, so the empty body is reported as unreadable content and not as a
    // server status.
    EXPECT_EQ(failure("/empty"), "The update information could not be read.");
    // Status 404 has a sentence of its own, meaning that nothing has been published yet; 301 and
    // 500 are reported by number.
    EXPECT_EQ(failure("/gone"),
              "No update information is available yet. Try again after the next release is announced.");
    EXPECT_EQ(failure("/broken"), "The update server answered with status 500.");
    EXPECT_EQ(failure("/zeros"), "The update information is not signed by Pondlark's key and was ignored.");
    EXPECT_TRUE(std::holds_alternative<UpdateRelease>(fetch("/exact")));
    EXPECT_EQ(failure("/large"), "The update information was larger than expected and was ignored.");

    // Nothing listens on port 1.
    UpdateCheckClient unreachable(QUrl("http://127.0.0.1:1/pondlark/updates.json"), signer.publicKey(),
                                  UpdateCheckClient::makeSession());
    // `fetch` asks only the fixture's server, so this client is driven by hand with the same wait
    // and callback.
    std::optional<UpdateCheckClient::FetchResult> result;
    unreachable.fetchLatestRelease([&](UpdateCheckClient::FetchResult fetched) { result = std::move(fetched); });
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    // Only the start of the sentence is compared, because the rest is the wording of the network
    // error.
    EXPECT_TRUE(std::get<UpdateCheckFailure>(*result).message.startsWith("Could not reach the update server: "));
}

TEST(UpdateCheckClient, AServerWhoseCertificateIsNotTrustedIsNeverAsked)
{
    testing::LocalHttpServer server(testing::selfSignedServerConfiguration());
    const testing::ManifestSigner signer;
    // The manifest is valid and signed with the key the client accepts, which leaves the
    // certificate as the only reason to fail.
    server.answer("/pondlark/updates.json", {200, testing::manifestJSON(signer)});
    UpdateCheckClient client(server.url("/pondlark/updates.json"), signer.publicKey(), UpdateCheckClient::makeSession());
    std::optional<UpdateCheckClient::FetchResult> result;
    client.fetchLatestRelease([&](UpdateCheckClient::FetchResult fetched) { result = std::move(fetched); });
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(std::holds_alternative<UpdateCheckFailure>(*result));
    // Refused at the handshake, not for want of a listener.
    EXPECT_TRUE(std::get<UpdateCheckFailure>(*result).message.startsWith("Could not reach the update server: SSL"))
        << std::get<UpdateCheckFailure>(*result).message.toStdString();
    // The log stays empty because the handshake ends before an HTTP request is sent, so the server
    // does not even learn which path was wanted.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UpdateCheckClient, TheBuildNamesItsSourceOrEveryCheckSaysItHasNone)
{
    const testing::ManifestSigner signer;
    // The host is written with a space on each side and the expected address has none, so it must
    // be trimmed before the URL is built. The key makes a round trip through its base64 text.
    const BundleInfo configured = BundleInfo::fromJSON(R"({"PondlarkUpdateHost": " updates.example.com ",
        "PondlarkUpdatePublicKey": ")" + signer.publicKeyBase64() + R"("})");
    EXPECT_EQ(UpdateCheckClient::defaultManifestURL(configured), QUrl("https://updates.example.com/pondlark/updates.json"));
    EXPECT_EQ(UpdateCheckClient::defaultPublicKey(configured), signer.publicKey());
    // The three cases are no entries at all, an empty host with a key text that is no key, and a
    // host containing a space and a slash. Each must give neither an address nor a key, instead of
    // a half-built URL.
    for (const QByteArray &json : {QByteArray("{}"), QByteArray(R"({"PondlarkUpdateHost": "", "PondlarkUpdatePublicKey": "abc"})"),
                                   QByteArray(R"({"PondlarkUpdateHost": "a b/c"})")}) {
        const BundleInfo info = BundleInfo::fromJSON(json);
        EXPECT_FALSE(UpdateCheckClient::defaultManifestURL(info)) << json.constData();
        EXPECT_FALSE(UpdateCheckClient::defaultPublicKey(info)) << json.constData();
    }
    // A client without address and key can still be constructed and asked. It answers through the
    // same callback, so callers need no separate path for a build that has no update source.
    UpdateCheckClient none(std::nullopt, std::nullopt, UpdateCheckClient::makeSession());
    std::optional<UpdateCheckClient::FetchResult> result;
    none.fetchLatestRelease([&](UpdateCheckClient::FetchResult fetched) { result = std::move(fetched); });
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::get<UpdateCheckFailure>(*result).message, UpdateCheckClient::notConfiguredMessage());
}

TEST(UpdateCheckClient, BuildsDecideBeforeTheSystemVersion)
{
    UpdateRelease release;
    release.version = "2.1";
    release.label = "Beta 3";
    release.minimumMacOS = "15.1";
    const SystemVersion older{14, 6, 1};
    const SystemVersion newer{15, 1, 0};
    using Result = UpdateCheckResult;
    // The lambda overwrites `release.build` on each call, while version, label and minimum system
    // stay fixed. Each row below therefore differs only in the two builds and the system.
    const auto evaluate = [&](const char *build, const char *current, SystemVersion system) {
        release.build = build;
        return UpdateCheckClient::evaluate(release, current, system);
    };
    EXPECT_EQ(evaluate("1205", "1205", newer), Result::upToDate());
    EXPECT_EQ(evaluate("1205", "1204", newer).kind, Result::Case::available);
    // Builds are compared as numbers and not as text: "+1205" reads as 1205 and counts as equal.
    EXPECT_EQ(evaluate("+1205", "1205", newer), Result::upToDate());
    // System 14.6.1 is below the minimum of 15.1, yet the answer is "up to date", since build 1204
    // is no newer than 1205. The system requirement is mentioned only once the offered build is
    // newer, as in the last `evaluate` call with 1205 against 1204.
    EXPECT_EQ(evaluate("1204", "1205", older), Result::upToDate());
    EXPECT_EQ(evaluate("12a", "1205", newer),
              Result::error("The update information lists an unreadable build number (12a)."));
    EXPECT_EQ(evaluate("1205", "unknown", newer),
              Result::error("This copy of Pondlark has no readable build number, so it cannot be compared."));
    // This value is larger than an unsigned 64-bit integer can hold. It must end as an error,
    // because a wrapped number could pass for an older or newer build.
    EXPECT_EQ(evaluate("99999999999999999999", "1", newer).kind, Result::Case::error);
    EXPECT_EQ(evaluate("1205", "1204", older),
              Result::error("Pondlark 2.1 Beta 3 requires Linux 15.1 or later; this computer has Linux 14.6.1."));

    const std::vector<std::tuple<const char *, SystemVersion, bool>> minimums{
        {"14", {14, 0, 0}, true},       {"14.0.1", {14, 0, 0}, false}, {"15.0.0.1", {16, 0, 0}, false},
        {"14..1", {15, 0, 0}, false},   {"", {15, 0, 0}, false},       {".14", {15, 0, 0}, false},
        {"14.2", {14, 10, 0}, true},    {"14.10", {14, 9, 9}, false},  {"6.1.0", {6, 1, 0}, true},
    };
    for (const auto &[minimum, system, met] : minimums)
        EXPECT_EQ(UpdateCheckClient::systemMeetsMinimum(system, minimum), met) << minimum;
    EXPECT_EQ(UpdateCheckClient::systemVersionText({14, 5, 0}), "14.5.0");
}

TEST(UpdateWeeklyCheckPolicy, IsDueOnlyWhenOnAndAWeekHasPassed)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    UpdateWeeklyCheckPolicy policy(defaults);
    const QDateTime now = QDateTime::fromString("2026-12-28T12:00:00.000Z", Qt::ISODateWithMs);
    // With nothing stored the weekly check counts as off. Once it is switched on, the missing date
    // of a last check makes it due at once.
    EXPECT_FALSE(policy.isDue(now));
    defaults.setBool("updates.weeklyCheck", true);
    EXPECT_TRUE(policy.isDue(now));
    // A week is 7 × 86,400 = 604,800 seconds, and the check is due from exactly that age on; one
    // second less is too early. The age of -10 stores a date ten seconds ahead of `now`, which is
    // not due either.
    for (const auto &[age, due] : std::vector<std::pair<qint64, bool>>{{604'799, false}, {604'800, true}, {-10, false}}) {
        policy.storeLastCheck(now.addSecs(-age));
        EXPECT_EQ(policy.isDue(now), due) << age;
    }
    // A stored value that `lastCheck` does not accept as a date is treated like no date at all, so
    // the policy is due again instead of being stuck on it.
    defaults.setDouble("updates.lastCheck", 12);
    EXPECT_FALSE(policy.lastCheck());
    EXPECT_TRUE(policy.isDue(now));
}

} // namespace
} // namespace pondlark
