// Reading the C2PA verifier's report: outer form, verdicts, scope with several manifests, actions,
// declared source types and the manifests' claims.
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/C2PAProvenanceService.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace pondlark;
using State = C2PAProvenanceResult::State;
using Trust = C2PAProvenanceResult::Trust;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;
using Kind = AIOriginAssessment::Kind;

namespace {

// Builds the entry list of a validation result. Both %1 marks take the same code, so
// "claim.missing" becomes {"code":"claim.missing","explanation":"why claim.missing"}. The code is
// not escaped and so must hold no quote or backslash. An empty list gives "[]".
QString codesJSON(const QStringList &codes)
{
    QStringList entries;
    for (const QString &code : codes)
        entries.append(QStringLiteral(R"({"code":"%1","explanation":"why %1"})").arg(code));
    return "[" + entries.join(',') + "]";
}

// One manifest with the given codes and assertions.
QString manifest(const QStringList &success, const QStringList &failure = {},
                 const QString &assertions = QStringLiteral("{}"))
{
    // The three values go in by one call with several arguments, which replaces the marks in a
    // single pass. A percent sign inside the assertions text is therefore not taken for a later
    // mark, as it could be with chained calls.
    return QStringLiteral(R"({"claim":{"claim_generator":"Maker/1.0"},"assertions":%1,)"
                          R"("validationResults":{"success":%2,"failure":%3}})")
        .arg(assertions, codesJSON(success), codesJSON(failure));
}

// Takes manifests as finished JSON texts and sends them through the same entry point as real tool
// output, so the outer checks run too. An empty list becomes {"manifests":[]}.
C2PAProvenanceResult parse(const QStringList &manifests)
{
    return C2PAProvenanceService::parseVerifierOutput(("{\"manifests\":[" + manifests.join(',') + "]}").toUtf8());
}

// Gives the object or the array the text holds. Text that does not parse ends as an empty array
// without any error, so a mistyped literal shows up only in the expectations that use it.
QJsonValue parsedJSON(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// The three codes that together give a valid state and a trusted signer. The tests below take one
// away or add a failure to reach the other verdicts.
const QStringList validTrusted{"claimSignature.validated", "assertion.dataHash.match", "signingCredential.trusted"};
// The source type is written as a full address here: observations keep it whole, while the
// evidence line of an assessment shows only its last segment.
const QString generatedActions = QStringLiteral(
    R"({"c2pa.actions":{"actions":[{"action":"c2pa.created","digitalSourceType":)"
    R"("http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia"}]}})");

} // namespace

// Two kinds of input meet here: reports refused as a whole, which are indeterminate, and readable
// ones without a manifest object, which are noManifest. A "manifests" member of the wrong type, or
// an entry that is not an object, counts as no manifest, not as malformed.
TEST(C2PAProvenanceReport, OuterFormGivesFixedResults)
{
    struct Case {
        QByteArray report;
        State state;
        const char *detail;
    };
    // The object text is 16 bytes long, so 4 MiB - 16 spaces bring the report to exactly 4,194,304
    // bytes. Trailing spaces are legal JSON, so length alone separates the first two cases.
    const QByteArray padded = R"({"manifests":[]})" + QByteArray(4 * 1024 * 1024 - 16, ' ');
    QStringList many;
    // 65 is one more than the number of manifests accepted; dropping one further down gives the
    // largest accepted report.
    for (int index = 0; index < 65; ++index)
        many.append(QStringLiteral("{}"));
    const Case cases[] = {
        {padded, State::noManifest, "No C2PA manifest"}, // exactly 4 MiB is still read
        {padded + ' ', State::indeterminate, "Malformed C2PA verifier output"},
        {"[1]", State::indeterminate, "Malformed C2PA verifier output"},
        {"not json", State::indeterminate, "Malformed C2PA verifier output"},
        {R"({"manifests":{}})", State::noManifest, "No C2PA manifest"},
        {R"({"manifests":[1]})", State::noManifest, "No C2PA manifest"},
        {R"({})", State::noManifest, "No C2PA manifest"},
        {("{\"manifests\":[" + many.join(',') + "]}").toUtf8(), State::indeterminate,
         "C2PA manifest count limit exceeded"},
    };
    for (const Case &testCase : cases) {
        // Guards the 16 in the padding: if the literal changes length, the boundary cases would no
        // longer test the boundary.
        ASSERT_EQ(padded.size(), 4 * 1024 * 1024);
        const C2PAProvenanceResult result = C2PAProvenanceService::parseVerifierOutput(testCase.report);
        EXPECT_EQ(result.state, testCase.state) << testCase.report.left(40).constData();
        EXPECT_EQ(result.detail, QString::fromLatin1(testCase.detail));
        EXPECT_EQ(result.trust, Trust::unknown);
        EXPECT_FALSE(result.assessment);
        EXPECT_EQ(result.provenanceImport.version, 1);
        EXPECT_TRUE(result.provenanceImport.observations.empty());
    }
    // Without its first entry the list holds 64 manifests and passes the count check. Each one is
    // an empty object with no validation results, so the state is invalid and no longer
    // indeterminate.
    QStringList sixtyFour = many.mid(1);
    EXPECT_EQ(parse(sixtyFour).state, State::invalid);

    // The words match exactly.
    EXPECT_EQ(fromStoredText<State>("noManifest"), State::noManifest);
    // The stored words give an empty optional on a capital letter or a trailing space; there is no
    // trimming and no case folding.
    EXPECT_FALSE(fromStoredText<State>("Valid"));
    EXPECT_FALSE(fromStoredText<Trust>("trusted "));
}

// State and trust are read from the codes separately, so a tampered or invalid report can still
// name a trusted signer. The declared source type decides a kind only when the report is valid and
// the signer trusted, which is why one set of assertions gives generated in the first case and
// unknown in the rest.
TEST(C2PAProvenanceReport, VerdictsFromValidationCodes)
{
    struct Case {
        QStringList success;
        QStringList failure;
        State state;
        Trust trust;
        Kind kind;
    };
    const QStringList validated{"claimSignature.validated", "assertion.dataHash.match"};
    // In the third case the data hash is listed both as matching and as mismatching, and the
    // failure wins. The last case has no failure at all: the missing data hash match is enough to
    // make it invalid.
    const Case cases[] = {
        {validTrusted, {}, State::valid, Trust::trusted, Kind::generated},
        // An untrusted signer leaves the report valid but decides no kind.
        {validated, {"signingCredential.untrusted"}, State::valid, Trust::untrusted, Kind::unknown},
        {validTrusted, {"assertion.dataHash.mismatch"}, State::tampered, Trust::trusted, Kind::unknown},
        {validTrusted, {"claim.missing"}, State::invalid, Trust::trusted, Kind::unknown},
        {{"claimSignature.validated", "signingCredential.trusted"}, {}, State::invalid, Trust::trusted, Kind::unknown},
    };
    for (const Case &testCase : cases) {
        const C2PAProvenanceResult result = parse({manifest(testCase.success, testCase.failure, generatedActions)});
        EXPECT_EQ(result.state, testCase.state) << testCase.failure.join(',').toStdString();
        EXPECT_EQ(result.trust, testCase.trust);
        // Stops the test here because the following lines dereference the assessment. It exists
        // for rejected reports too, unlike for those without a manifest.
        ASSERT_TRUE(result.assessment);
        EXPECT_EQ(result.assessment->kind, testCase.kind);
        // Codes keep the report's order, with successes before failures.
        EXPECT_EQ(result.validationCodes, testCase.success + testCase.failure);
        const bool valid = testCase.state == State::valid;
        EXPECT_EQ(result.assessment->validationStatus, valid ? AIOriginAssessment::ValidationStatus::verified
                                                             : AIOriginAssessment::ValidationStatus::rejected);
        // All evidence goes to one side: signed for a valid report, unsigned for any other. The
        // other list must stay empty, so that a rejected claim is not shown as signed.
        const auto &lines = valid ? result.assessment->evidence.signedEvidence
                                  : result.assessment->evidence.unsignedEvidence;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), ("C2PA manifest validation " + stateText(testCase.state) + "; signer trust " +
                                  trustText(testCase.trust))
                                     .toStdString());
        EXPECT_EQ(lines.back(), "Declared digital source: trainedAlgorithmicMedia");
        EXPECT_TRUE((valid ? result.assessment->evidence.unsignedEvidence
                           : result.assessment->evidence.signedEvidence)
                        .empty());
    }
    const C2PAProvenanceResult generated = parse({manifest(validTrusted, {}, generatedActions)});
    // The success entries of this manifest carry explanations as well, so the empty detail shows
    // that they add nothing to it.
    EXPECT_EQ(generated.detail, QString());
    EXPECT_EQ(generated.history, QStringList{"c2pa.created"});
    EXPECT_EQ(kindText(*generated.assessment), "AI-generated declared in verified provenance");

    // An explanation without a code adds to the detail only; no validation results make it invalid.
    const C2PAProvenanceResult explained = C2PAProvenanceService::parseVerifierOutput(
        R"({"manifests":[{"validationResults":{"failure":[{"explanation":"lost"}]}},{}]})");
    EXPECT_EQ(explained.detail, QStringLiteral("lost"));
    EXPECT_TRUE(explained.validationCodes.isEmpty());
    EXPECT_EQ(explained.state, State::invalid);
}

TEST(C2PAProvenanceReport, ScopeAndKindWithSeveralManifests)
{
    // Holds two competing source types, one under a numbered actions label and one under an
    // unrelated assertion. The composite type wins and gives edited. Both are bare words, so the
    // address before the last segment is not required.
    const QString both = QStringLiteral(
        R"({"c2pa.actions__1":{"actions":[{"action":"c2pa.edited","digitalSourceType":)"
        R"("compositeWithTrainedAlgorithmicMedia"}]},"x":{"digitalSourceType":"trainedAlgorithmicMedia"}})");
    EXPECT_EQ(parse({manifest(validTrusted, {}, both)}).assessment->kind, Kind::edited);

    // Each manifest alone would give generated, as in the verdict test. Together they leave the
    // kind unknown although the state is valid, and the history keeps the repeated action.
    const C2PAProvenanceResult two =
        parse({manifest(validTrusted, {}, generatedActions), manifest(validTrusted, {}, generatedActions)});
    EXPECT_EQ(two.state, State::valid);
    EXPECT_EQ(two.assessment->kind, Kind::unknown);
    EXPECT_EQ(two.history, (QStringList{"c2pa.created", "c2pa.created"}));
    // Without this check the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(two.provenanceImport.observations.empty());
    for (const auto &observation : two.provenanceImport.observations) {
        EXPECT_EQ(observation.scope, Scope::unresolved);
        EXPECT_EQ(observation.basis, Basis::validatedClaim);
    }
    EXPECT_EQ(two.provenanceImport.diagnostics,
              std::vector<std::string>{"Multiple manifests: current-image scope is unresolved; historical claims do "
                                       "not classify this image."});
    EXPECT_EQ(two.provenanceImport.verificationState, "valid");
    EXPECT_EQ(two.provenanceImport.signerTrust, "trusted");
}

TEST(C2PAProvenanceReport, ClaimObservations)
{
    const QJsonArray one{parsedJSON(manifest(validTrusted, {}, generatedActions))};
    const AIProvenanceImport valid = C2PAProvenanceService::makeProvenanceImport(one, "valid", "trusted");
    // The order counts, since whole vectors are compared: the claim generator comes first, then
    // the assertions. Each source is a path from the manifest's index to the member, with list
    // positions as plain numbers.
    const std::vector<AIProvenanceImport::Observation> expected{
        {Field::software, "Maker/1.0", "C2PA manifest[0]/claim/claim_generator", Basis::validatedClaim,
         Scope::currentImage},
        {Field::action, "c2pa.created", "C2PA manifest[0]/assertions/c2pa.actions/actions/0/action",
         Basis::validatedClaim, Scope::currentImage},
        {Field::digitalSourceType, "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia",
         "C2PA manifest[0]/assertions/c2pa.actions/actions/0/digitalSourceType", Basis::validatedClaim,
         Scope::currentImage}};
    EXPECT_EQ(valid.observations, expected);
    EXPECT_TRUE(valid.diagnostics.empty());
    // A report that is not valid makes every claim unverified, passing manifests too.
    for (const auto &observation : C2PAProvenanceService::makeProvenanceImport(one, "invalid", "trusted").observations)
        EXPECT_EQ(observation.basis, Basis::unverifiedClaim);

    struct Case {
        const char *manifest;
        std::vector<std::pair<Field, std::string>> observations;
    };
    // Only the exact member name "seed" is read, so "Seed" gives nothing. Numbers and booleans
    // become text, 42 as "42" and true as "1". Results follow ascending key order (flag,
    // model_name, seed), not the order in the text.
    const Case cases[] = {
        // A blank claim generator gives nothing and no other member is tried.
        {R"({"claim":{"claim_generator":"  "},"claim_generator":"Other"})", {}},
        {R"({"claim_generator":"Own"})", {{Field::software, "Own"}}},
        {R"({"claimGenerator":"Camel"})", {{Field::software, "Camel"}}},
        {R"({"assertions":{"a":{"seed":42,"Seed":7,"model_name":"m","flag":{"generator":true}}}})",
         {{Field::generator, "1"}, {Field::model, "m"}, {Field::seed, "42"}}},
        {R"({"assertions":["prompt",{"prompt":["x"]}]})", {}},
    };
    for (const Case &testCase : cases) {
        const AIProvenanceImport import =
            C2PAProvenanceService::makeProvenanceImport(QJsonArray{parsedJSON(testCase.manifest)}, "invalid", "unknown");
        std::vector<std::pair<Field, std::string>> found;
        for (const auto &observation : import.observations)
            found.emplace_back(observation.field, observation.value);
        EXPECT_EQ(found, testCase.observations) << testCase.manifest;
    }
    const AIProvenanceImport own =
        C2PAProvenanceService::makeProvenanceImport(QJsonArray{parsedJSON(cases[1].manifest)}, "invalid", "unknown");
    // The manifest spells the member claim_generator, yet the source says claimGenerator: for a
    // generator outside "claim" the path does not repeat the spelling found.
    EXPECT_EQ(own.observations.at(0).source, "C2PA manifest[0]/claimGenerator");
}

TEST(C2PAProvenanceReport, ClaimWalkLimits)
{
    // Values 16 levels below the assertions are not read: one diagnostic however many there are.
    QString deep = QStringLiteral(R"({"seed":1,"also":{"seed":2}})");
    // Fifteen wrappings put the object with seed 1 at level 15, counting the assertions value as
    // level 0, and the object under "also" at level 16. So 1 is read and 2 is not.
    for (int level = 0; level < 15; ++level)
        deep = QStringLiteral(R"({"n":%1})").arg(deep);
    const AIProvenanceImport limited = C2PAProvenanceService::makeProvenanceImport(
        QJsonArray{QJsonObject{{"assertions", parsedJSON(deep)}}}, "invalid", "unknown");
    ASSERT_EQ(limited.observations.size(), 1u);
    EXPECT_EQ(limited.observations[0].value, "1");
    EXPECT_EQ(limited.diagnostics, std::vector<std::string>{"C2PA claim traversal limit reached"});

    // 300 keys: the first 256 in ascending order; then the observation limit.
    QJsonObject wide;
    // Padding to three digits makes text order equal number order, k000 to k299. Without it k10
    // would sort before k2 and the last value kept would not be 255.
    for (int index = 0; index < 300; ++index)
        wide.insert(QStringLiteral("k%1").arg(index, 3, 10, QLatin1Char('0')), QJsonObject{{"prompt", index}});
    const AIProvenanceImport capped = C2PAProvenanceService::makeProvenanceImport(
        QJsonArray{QJsonObject{{"assertions", wide}}}, "invalid", "unknown");
    EXPECT_EQ(capped.observations.size(), 256u);
    EXPECT_EQ(capped.observations.back().value, "255");
    // The 44 keys past the first 256 are left out without a diagnostic, and 256 observations do
    // not yet count as reaching the observation limit.
    EXPECT_TRUE(capped.diagnostics.empty());
    // Two lists of 200 and 100 distinct values, each list within its element limit.
    QJsonArray first;
    QJsonArray second;
    for (int index = 0; index < 300; ++index)
        (index < 200 ? first : second).append(QJsonObject{{"prompt", index}});
    EXPECT_EQ(C2PAProvenanceService::makeProvenanceImport(
                  QJsonArray{QJsonObject{{"assertions", QJsonObject{{"a", first}, {"b", second}}}}}, "invalid",
                  "unknown")
                  .diagnostics,
              std::vector<std::string>{"Observation limit reached"});

    // Long values are cut and reported at their whole path; long paths cut without a word.
    const QString longPrompt(20'000, u'p');
    const QString longKey(600, u'k');
    const AIProvenanceImport cut = C2PAProvenanceService::makeProvenanceImport(
        QJsonArray{QJsonObject{{"assertions", QJsonObject{{longKey, QJsonObject{{"prompt", longPrompt}}},
                                                          {longKey + "x", QJsonObject{{"prompt", longPrompt}}}}}}},
        "invalid", "unknown");
    // The fixed start of the path takes 28 characters, so the cut keeps 484 of the 600 k's and
    // loses the "x" that tells the keys apart. With equal field, value and source, the second
    // observation is dropped as a duplicate.
    ASSERT_EQ(cut.observations.size(), 1u); // the two paths agree in their first 512 characters
    EXPECT_EQ(cut.observations[0].value.size(), 16'384u);
    EXPECT_EQ(cut.observations[0].source.size(), 512u);
    // The diagnostics name the uncut paths, which still differ, so both truncations are reported
    // although one observation remains.
    EXPECT_EQ(cut.diagnostics.size(), 2u);
    EXPECT_EQ(cut.diagnostics[0], ("Truncated prompt at C2PA manifest[0]/assertions/" + longKey + "/prompt").toStdString());
}

TEST(C2PAProvenanceReport, ActionAssertionsAndSourceTypes)
{
    const QJsonObject assertions{{"c2pa.actions", 1}, {"c2pa.actions__1", 2}, {"c2pa.actions.v2", 3}, {"other", 4}};
    // Only the plain label and its "__" numbered form are taken; the versioned label
    // "c2pa.actions.v2" is not.
    EXPECT_EQ(C2PAProvenanceService::actionAssertions(assertions).keys(),
              (QStringList{"c2pa.actions", "c2pa.actions__1"}));

    // The second argument is the level the search starts at, so starting at 16 finds nothing even
    // at the top of the value.
    EXPECT_TRUE(C2PAProvenanceService::digitalSourceTypes(parsedJSON(R"({"digitalSourceType":"a"})"), 16).isEmpty());
    // A source type that is an object is not taken itself but is searched like any other value,
    // which finds the inner "b".
    EXPECT_EQ(C2PAProvenanceService::digitalSourceTypes(parsedJSON(R"({"digitalSourceType":{"digitalSourceType":"b"}})"), 0),
              QStringList{"b"});
    // Level 15 is searched, level 16 is not, counting the assertions value as level 0.
    const auto nestedAt = [](int level) {
        QString text = QStringLiteral(R"({"digitalSourceType":"trainedAlgorithmicMedia"})");
        for (int index = 0; index < level; ++index)
            text = QStringLiteral(R"({"n":%1})").arg(text);
        return text;
    };
    // The source type stands under no action here, so the kind comes from a search through all the
    // assertions. One more wrapping puts it out of reach, and a valid, trusted report then has no
    // kind.
    EXPECT_EQ(parse({manifest(validTrusted, {}, nestedAt(15))}).assessment->kind, Kind::generated);
    EXPECT_EQ(parse({manifest(validTrusted, {}, nestedAt(16))}).assessment->kind, Kind::unknown);
}
