// The heuristic AI-origin verdict from metadata texts and paths, and provenance imports written
// into item metadata.
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/AIProvenanceImportRules.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "metadata/SourceAttributedAssessment.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pondlark;
using Kind = AIOriginAssessment::Kind;
using Status = AIOriginAssessment::ValidationStatus;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;

namespace {

// A record with nothing but a path, so that whatever a test finds comes from the path or from the
// fields it sets itself.
BrowserItemMetadata recordAt(const QString &path)
{
    BrowserItemMetadata metadata;
    metadata.sourcePath = path;
    return metadata;
}

} // namespace

TEST(HeuristicAIOriginAssessment, PlainRecordIsUnknownWithAStableFingerprint)
{
    const BrowserItemMetadata metadata = recordAt(QStringLiteral("/photos/IMG_0001.JPG"));
    const AIOriginAssessment first = heuristicAIOriginAssessment(metadata);
    EXPECT_EQ(first.kind, Kind::unknown);
    EXPECT_FALSE(first.validationStatus);
    EXPECT_FALSE(first.manualOverride);
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(first.detectorVersion, "pondlark-heuristic-v1");
    // SHA-256 of the path alone.
    EXPECT_EQ(first.sourceFingerprint, "2d5e6b814bbe035a307b55a072e29e511551eb316f74c81cf19e1402f25cd25e");
    EXPECT_EQ(heuristicAIOriginAssessment(metadata), first);
    // With neither a path nor texts there is nothing to hash, so the fingerprint is absent rather
    // than the hash of empty input.
    EXPECT_FALSE(heuristicAIOriginAssessment(BrowserItemMetadata{}).sourceFingerprint);
}

TEST(HeuristicAIOriginAssessment, KindsFromMarkerTexts)
{
    // One change to a plain record, with the kind and validation status it must lead to. An empty
    // status means that none may be set.
    struct Case {
        const char *name;
        std::function<void(BrowserItemMetadata &)> set;
        Kind kind;
        std::optional<Status> status;
    };
    // The source type is recognised in any case and also as the last part of a full address. An
    // empty generator proves nothing and leaves the kind unknown. The last case separates the two
    // results: a validated claim sets the status to verified, but the action "c2pa.opened" says
    // nothing about how the image was made, so the kind stays unknown.
    const std::vector<Case> cases{
        {"source type code", [](auto &m) { m.digitalSourceType = "TRAINEDALGORITHMICMEDIA"; },
         Kind::generated, Status::unverified},
        {"source type address",
         [](auto &m) {
             m.digitalSourceType = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";
         },
         Kind::generated, Status::unverified},
        {"composite", [](auto &m) { m.digitalSourceType = "compositeWithTrainedAlgorithmicMedia"; },
         Kind::edited, Status::unverified},
        {"software", [](auto &m) { m.software = "Adobe Firefly"; }, Kind::generated, Status::unverified},
        {"maker note", [](auto &m) { m.makerNote = "OpenAI--ImageGeneration--generation-1"; },
         Kind::generated, Status::unverified},
        {"prompt", [](auto &m) { m.aiPrompt = "a fox"; }, Kind::generated, Status::unverified},
        {"empty generator", [](auto &m) { m.aiGenerator = ""; }, Kind::unknown, std::nullopt},
        {"user comment alone", [](auto &m) { m.userComment = "Edited in a darkroom"; }, Kind::unknown,
         std::nullopt},
        {"validated claim only",
         [](auto &m) {
             m.provenanceImport = AIProvenanceImport{
                 1,
                 {{Field::action, "c2pa.opened", "manifest", Basis::validatedClaim, Scope::currentImage}},
                 {},
                 {},
                 {}};
         },
         Kind::unknown, Status::verified},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new record for each case keeps one case's fields out of the next. The camera-style
        // file name adds no hint of its own.
        BrowserItemMetadata metadata = recordAt(QStringLiteral("/photos/IMG_0001.JPG"));
        testCase.set(metadata);
        const AIOriginAssessment derived = heuristicAIOriginAssessment(metadata);
        EXPECT_EQ(derived.kind, testCase.kind);
        EXPECT_EQ(derived.validationStatus, testCase.status);
    }

    // The source type is kept as evidence in the spelling it was given.
    BrowserItemMetadata coded = recordAt(QStringLiteral("/photos/a.jpg"));
    coded.digitalSourceType = "trainedAlgorithmicMedia";
    EXPECT_EQ(heuristicAIOriginAssessment(coded).evidence.unsignedEvidence,
              std::vector<std::string>{"trainedAlgorithmicMedia"});

    // The field is set, though empty, so it still leaves a line with the bare label and no
    // trailing space. As the table above shows, that line does not change the kind.
    BrowserItemMetadata emptyGenerator = recordAt(QStringLiteral("/photos/a.jpg"));
    emptyGenerator.aiGenerator = "";
    EXPECT_EQ(heuristicAIOriginAssessment(emptyGenerator).evidence.model,
              std::vector<std::string>{"Generator:"});
}

TEST(HeuristicAIOriginAssessment, FileNamesAndFolders)
{
    // An identifier in the usual 8-4-4-4-12 form, as found at the end of exported file names.
    const QString identifier = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // The part before the first underscore and the trailing identifier are removed, and the
    // remaining underscores become spaces.
    EXPECT_EQ(promptLikeFilename("user_a_red_fox_in_snow_" + identifier), "a red fox in snow");
    // Here the text before " - " and the copy number in brackets are removed instead.
    EXPECT_EQ(promptLikeFilename(QStringLiteral("Album - a red fox (2)")), "a red fox");
    EXPECT_FALSE(promptLikeFilename(QStringLiteral("holiday_beach")));
    // Once the leading part is gone only separators are left, which must give no prompt rather
    // than an empty one.
    EXPECT_FALSE(promptLikeFilename(QStringLiteral("Album - _ -")));
    // The identifier is found even when letters directly touch both of its ends.
    EXPECT_EQ(filenameIdentifier("x" + identifier + "y"), identifier);

    // A folder name is enough, in any case, and the result has the generator's fixed spelling
    // rather than the one in the path.
    EXPECT_EQ(generatorNamedInPath(QStringLiteral("/Art/MidJourney exports/IMG_1.png")), "Midjourney");
    // The path names two generators, and the more specific order of the look-up shows in the
    // result: "OpenAI Labs" is reported and not "DALL-E".
    EXPECT_EQ(generatorNamedInPath(QStringLiteral("/a/Made with OpenAI Labs dall-e.png")), "OpenAI Labs");
    // The escape takes exactly four hex digits, so the E after it is an ordinary letter. The
    // middle dot must be accepted where the reported name has a hyphen.
    EXPECT_EQ(generatorNamedInPath(QStringLiteral("/a/DALL\u00B7E 2023.png")), "DALL-E");
    EXPECT_EQ(generatorNamedInPath(QStringLiteral("/a/ComfyUI_0001.png")), "Stable Diffusion");
    EXPECT_FALSE(generatorNamedInPath(QStringLiteral("/a/IMG_0001.png")));

    const AIOriginAssessment folder =
        heuristicAIOriginAssessment(recordAt(QStringLiteral("/Art/midjourney/IMG_1.png")));
    // A generator named only in the path is recorded as evidence, but it is too weak to set a kind
    // or to make the item count as AI media.
    EXPECT_EQ(folder.evidence.filename, std::vector<std::string>{"Filename/path mentions Midjourney"});
    EXPECT_EQ(folder.kind, Kind::unknown);
    EXPECT_FALSE(countsAsAIMedia(folder));

    // The name gives two separate lines, first the prompt and then the identifier that was cut
    // from it.
    const AIOriginAssessment named =
        heuristicAIOriginAssessment(recordAt("/x/user_a_red_fox_" + identifier + ".png"));
    EXPECT_EQ(named.evidence.filename,
              (std::vector<std::string>{"Prompt-like filename: a red fox",
                                        "Filename ID: " + identifier.toStdString()}));
}

TEST(HeuristicAIOriginAssessment, ManualEvidenceIsCarriedIntoResultAndFingerprint)
{
    // Software and user comment hold the same words in different case, which sets up the check on
    // collapsed lines at the end.
    BrowserItemMetadata metadata = recordAt(QStringLiteral("/photos/a.jpg"));
    metadata.software = "Stable Diffusion";
    metadata.userComment = "stable diffusion";
    const auto withoutManual = heuristicAIOriginAssessment(metadata);
    // Only the manual evidence is added between the two calls, so a difference between the
    // fingerprints can come from nothing else.
    metadata.aiOriginAssessment = AIOriginAssessment{};
    metadata.aiOriginAssessment->evidence.manual = {"Seen it made", "seen IT made"};
    const auto withManual = heuristicAIOriginAssessment(metadata);
    EXPECT_EQ(withManual.evidence.manual, std::vector<std::string>{"Seen it made"});
    // If the manual lines were left out of the hash, a verdict could look current after the user
    // had changed them.
    EXPECT_NE(withManual.sourceFingerprint, withoutManual.sourceFingerprint);
    // Lines of one list that differ only in case collapse into the first.
    EXPECT_EQ(withManual.evidence.unsignedEvidence, std::vector<std::string>{"Stable Diffusion"});
}

TEST(SourceAttributedAssessment, ReplacesTheVerdictAndKeepsTheUsersDecision)
{
    // Two sources name the same generator, which must end up as the single value "Tool". No
    // observation carries a generation ID.
    const AIProvenanceImport import{1,
                                    {{Field::generator, "Tool", "a", Basis::embedded, Scope::currentImage},
                                     {Field::generator, "Tool", "b", Basis::embedded, Scope::currentImage},
                                     {Field::prompt, "fox", "a", Basis::embedded, Scope::currentImage}},
                                    {},
                                    {},
                                    {}};
    BrowserItemMetadata metadata;
    // A leftover from an earlier import. The new one has no ID, so the field has to be cleared, or
    // the old value would appear to come from the new source.
    metadata.aiGenerationID = "stale";
    metadata.aiOriginAssessment = AIOriginAssessment{};
    metadata.aiOriginAssessment->manualOverride = Kind::generated;
    metadata.aiOriginAssessment->evidence.manual = {"one", "two"};
    // The stored kind is a derived result and gets replaced, unlike the override and the manual
    // lines set above, which belong to the user.
    metadata.aiOriginAssessment->kind = Kind::nonAI;

    // The third argument becomes the source fingerprint. The fourth names the detector, and
    // without it the import's own default name is used.
    sourceAttributedAssessment(metadata, import, std::string("abc"), std::nullopt);
    EXPECT_EQ(metadata.provenanceImport, import);
    EXPECT_EQ(metadata.aiGenerator, "Tool");
    EXPECT_EQ(metadata.aiPrompt, "fox");
    EXPECT_FALSE(metadata.aiGenerationID);
    EXPECT_EQ(metadata.aiMetadataSource, "Source-attributed embedded metadata");
    ASSERT_TRUE(metadata.aiOriginAssessment);
    EXPECT_EQ(metadata.aiOriginAssessment->manualOverride, Kind::generated);
    EXPECT_EQ(metadata.aiOriginAssessment->evidence.manual, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(metadata.aiOriginAssessment->kind, Kind::generated);
    EXPECT_EQ(metadata.aiOriginAssessment->sourceFingerprint, "abc");
    EXPECT_EQ(metadata.aiOriginAssessment->detectorVersion, "pondlark-provenance-import-v1");

    // Applying the same import again must change nothing. Evidence that was appended instead of
    // rebuilt would show up here as doubled lines.
    const BrowserItemMetadata once = metadata;
    sourceAttributedAssessment(metadata, import, std::string("abc"), std::nullopt);
    EXPECT_EQ(metadata, once);

    // An empty import clears the fields that the previous one filled, and the missing fingerprint
    // removes "abc" instead of leaving it in place. The user's override survives this as well.
    sourceAttributedAssessment(metadata, AIProvenanceImport{1, {}, {}, {}, {}}, std::nullopt,
                               std::string("c2pa"));
    EXPECT_FALSE(metadata.aiGenerator);
    EXPECT_FALSE(metadata.aiPrompt);
    EXPECT_FALSE(metadata.aiMetadataSource);
    EXPECT_EQ(metadata.aiOriginAssessment->detectorVersion, "c2pa");
    EXPECT_FALSE(metadata.aiOriginAssessment->sourceFingerprint);
    EXPECT_EQ(metadata.aiOriginAssessment->manualOverride, Kind::generated);

    // Without an earlier assessment one is created, and it must not contain a decision that the
    // user never made.
    BrowserItemMetadata fresh;
    sourceAttributedAssessment(fresh, import, std::nullopt, std::nullopt);
    EXPECT_FALSE(fresh.aiOriginAssessment->manualOverride);
    EXPECT_TRUE(fresh.aiOriginAssessment->evidence.manual.empty());
}

TEST(HeuristicAIOriginAssessment, AnItemCountsAsAIMediaAsItsEffectiveVerdictDoes)
{
    using Observation = AIProvenanceImport::Observation;
    // A record with an import and no stored assessment, so its verdict has to be worked out from
    // the observations.
    const auto withImport = [](std::vector<Observation> observations) {
        BrowserItemMetadata metadata = recordAt(QStringLiteral("/photos/IMG_0002.PNG"));
        metadata.provenanceImport = makeAIProvenanceImport(std::move(observations), {}, std::nullopt, std::nullopt);
        return metadata;
    };
    // The reverse: a record with a stored assessment and no import. The override is separate from
    // the kind, so a case can set the two against each other.
    const auto stored = [](Kind kind, std::optional<Kind> override, AIOriginAssessment::Evidence evidence) {
        BrowserItemMetadata metadata = recordAt(QStringLiteral("/photos/IMG_0003.JPG"));
        metadata.aiOriginAssessment =
            makeAIOriginAssessment(1, std::nullopt, std::nullopt, std::nullopt, kind, override, evidence);
        return metadata;
    };
    const Observation prompt{Field::prompt, "a lake", "parameters", Basis::embedded, Scope::currentImage};
    const Observation seed{Field::seed, "7", "parameters", Basis::embedded, Scope::currentImage};
    const Observation generated{Field::digitalSourceType, "trainedAlgorithmicMedia", "c2pa", Basis::validatedClaim,
                                Scope::currentImage};
    const Observation edited{Field::digitalSourceType, "compositeWithTrainedAlgorithmicMedia", "xmp",
                             Basis::embedded, Scope::currentImage};
    // Takes the observation by value, so the shared samples above stay unchanged while a case
    // varies only the basis or the scope.
    const auto as = [](Observation observation, Basis basis, Scope scope = Scope::currentImage) {
        observation.basis = basis;
        observation.scope = scope;
        return observation;
    };
    // The import alone speaks for AI, while the stored kind says otherwise. Having both in one
    // record tests that the two ways of asking give precedence to the same one.
    BrowserItemMetadata storedOverImport = withImport({prompt, seed});
    storedOverImport.aiOriginAssessment = stored(Kind::nonAI, std::nullopt, {}).aiOriginAssessment;
    BrowserItemMetadata generatorText = recordAt(QStringLiteral("/photos/IMG_0004.JPG"));
    generatorText.aiGenerator = QStringLiteral("Some Model");
    // The cases vary what can tip the answer: where a text comes from, whether it is blank, how
    // well it is backed, which image it speaks about, and what was stored or corrected earlier.
    // The names appear in failure messages.
    const std::vector<std::pair<const char *, BrowserItemMetadata>> cases{
        {"nothing", BrowserItemMetadata{}},
        {"plain path", recordAt(QStringLiteral("/photos/IMG_0001.JPG"))},
        {"generator named in the path only", recordAt(QStringLiteral("/photos/midjourney/lake.png"))},
        {"generator text", generatorText},
        {"embedded prompt and seed", withImport({prompt, seed})},
        {"blank embedded texts",
         withImport({{Field::prompt, "", "", Basis::embedded, Scope::currentImage},
                     {Field::seed, " ", "", Basis::embedded, Scope::currentImage}})},
        {"prompt alone", withImport({prompt})},
        {"signed generated", withImport({generated})},
        {"embedded edited", withImport({edited})},
        {"generated and edited", withImport({generated, edited})},
        {"unverified claims", withImport({as(prompt, Basis::unverifiedClaim), as(seed, Basis::unverifiedClaim)})},
        {"file-name hints", withImport({as(prompt, Basis::filenameHint), as(seed, Basis::filenameHint)})},
        {"other image's scope", withImport({as(generated, Basis::validatedClaim, Scope::unresolved)})},
        {"empty import", withImport({})},
        {"stored generated", stored(Kind::generated, std::nullopt, {{}, {"Prompt: a lake"}, {}, {}, {}})},
        {"stored file-name hint only", stored(Kind::generated, std::nullopt, {{}, {}, {"Filename ID: x"}, {}, {}})},
        {"stored correction", stored(Kind::unknown, Kind::edited, {})},
        {"stored over an import", storedOverImport},
    };
    int aiMedia = 0;
    for (const auto &[name, metadata] : cases) {
        // The table holds no expected answers of its own. The full assessment gives the reference,
        // and the overload that takes the metadata directly must agree with it, so a change to the
        // rules has to reach both.
        const bool expected = countsAsAIMedia(effectiveAIOriginAssessment(metadata));
        EXPECT_EQ(countsAsAIMedia(metadata), expected) << name;
        aiMedia += expected ? 1 : 0;
    }
    // Both answers occur, so that the table compares something.
    EXPECT_GT(aiMedia, 2);
    // With 18 cases, between 3 and 15 of them must count as AI media. Without these bounds, two
    // functions that both returned the same constant would pass.
    EXPECT_LT(aiMedia, int(cases.size()) - 2);
}
