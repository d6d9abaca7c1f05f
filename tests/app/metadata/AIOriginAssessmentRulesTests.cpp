// The verdict texts, the AI-media test and the copies and merges of an AI-origin assessment.
#include "metadata/AIOriginAssessmentRules.h"

#include <gtest/gtest.h>

using namespace pondlark;
using Kind = AIOriginAssessment::Kind;
using Status = AIOriginAssessment::ValidationStatus;
using Lines = std::vector<std::string>;

namespace {

// Fixes the version at 1 and leaves two optional arguments empty, so a test that needs a
// fingerprint or detector version sets it on the result. Evidence is filled by position: signed,
// unsigned, filename, model, then user lines. A string moved to another brace pair therefore
// changes its source and can change the verdict.
AIOriginAssessment verdict(Kind kind, std::optional<Status> status, AIOriginAssessment::Evidence evidence,
                           std::optional<Kind> manualOverride = std::nullopt)
{
    return makeAIOriginAssessment(1, std::nullopt, std::nullopt, status, kind, manualOverride, evidence);
}

} // namespace

TEST(AIOriginAssessmentRules, KindTextAndAIMediaTable)
{
    struct Case {
        AIOriginAssessment assessment;
        const char *text;
        bool countsAsAI;
    };
    // The rows pin down precedence. A manual override beats even a verified kind, for the text and
    // the AI flag alike. A generated kind backed only by a filename hint reads as unknown and
    // doesn't count as AI, yet one user line beside the hint makes it count. Verified status alone
    // isn't enough for the provenance wording: with only unsigned lines the text says metadata.
    const Case cases[] = {
        {verdict(Kind::generated, Status::verified, {{"s"}, {}, {}, {}, {}}, Kind::nonAI),
         "Not AI (user classification)", false},
        {verdict(Kind::unknown, std::nullopt, {}, Kind::edited), "Edited (user classification)", true},
        {verdict(Kind::generated, std::nullopt, {{}, {}, {"hint"}, {}, {}}), "Unknown (filename hint only)",
         false},
        {verdict(Kind::generated, std::nullopt, {{}, {}, {"hint"}, {}, {"user"}}), "AI-generated (unverified)",
         true},
        {verdict(Kind::edited, Status::verified, {{}, {"u"}, {}, {}, {}}), "AI-edited declared in metadata",
         true},
        {verdict(Kind::generated, Status::verified, {{"s"}, {"u"}, {}, {}, {}}),
         "AI-generated declared in verified provenance", true},
        // Signed lines under a rejected check never read as verified.
        {verdict(Kind::generated, Status::rejected, {{"s"}, {}, {}, {}, {}}), "AI-generated (unverified)", true},
        {verdict(Kind::unknown, std::nullopt, {{}, {}, {}, {"score"}, {}}),
         "Unknown (experimental model estimate available)", false},
        {verdict(Kind::unknown, std::nullopt, {}), "Unknown", false},
        {verdict(Kind::nonAI, Status::verified, {{"s"}, {}, {}, {}, {}}), "Not AI (recorded classification)",
         false},
    };
    for (const Case &testCase : cases) {
        EXPECT_EQ(kindText(testCase.assessment), testCase.text);
        // All rows share this line, so the streamed text tells which one failed.
        EXPECT_EQ(countsAsAIMedia(testCase.assessment), testCase.countsAsAI) << testCase.text;
    }
}

TEST(AIOriginAssessmentRules, EvidenceTextPutsModelLinesBeforeHints)
{
    EXPECT_EQ(evidenceText(AIOriginAssessment{}), "No AI evidence");
    // Each list holds different strings, so a swapped label or order shows up. The filename list
    // is stored before the model list but printed after it.
    const AIOriginAssessment all =
        verdict(Kind::generated, std::nullopt, {{"s1", "s2"}, {"u"}, {"f"}, {"m"}, {"user"}});
    // Lines within a group join with a semicolon and groups with a newline, with none at the end.
    EXPECT_EQ(evidenceText(all), "Provenance: s1; s2\nUnsigned metadata: u\nModel estimates: m\n"
                                 "Filename hints: f\nUser evidence: user");
}

TEST(AIOriginAssessmentRules, CopiesNormaliseAndKeepTheirFields)
{
    // Filled field by field instead of through verdict(), which would set a version.
    AIOriginAssessment stored; // as decoded: no version, a repeat kept
    stored.kind = Kind::generated;
    stored.sourceFingerprint = "fp";
    stored.detectorVersion = "d1";
    stored.validationStatus = Status::verified;
    // The two lines differ only in case and a trailing space, so they count as repeats and the
    // first spelling survives.
    stored.evidence.model = {"x", "X "};

    const AIOriginAssessment corrected = withManualOverride(stored, Kind::nonAI);
    EXPECT_EQ(corrected.manualOverride, Kind::nonAI);
    EXPECT_EQ(corrected.version, 1);
    EXPECT_EQ(corrected.evidence.model, Lines{"x"});
    EXPECT_EQ(corrected.sourceFingerprint, "fp");
    EXPECT_EQ(corrected.validationStatus, Status::verified);
    // Passing no kind removes an earlier correction.
    EXPECT_FALSE(withManualOverride(corrected, std::nullopt).manualOverride);

    // Detaching drops the fingerprint and validation status but keeps the kind and, unless a
    // second argument replaces it, the detector version.
    const AIOriginAssessment exported = detachedFromSource(stored);
    EXPECT_FALSE(exported.sourceFingerprint);
    EXPECT_FALSE(exported.validationStatus);
    EXPECT_EQ(exported.detectorVersion, "d1");
    EXPECT_EQ(exported.kind, Kind::generated);
    EXPECT_EQ(detachedFromSource(stored, "d2").detectorVersion, "d2");
}

TEST(AIOriginAssessmentRules, MergesByFingerprint)
{
    AIOriginAssessment base = verdict(Kind::generated, Status::verified, {{"Same"}, {"b"}, {}, {}, {}}, Kind::edited);
    base.sourceFingerprint = "old";
    base.detectorVersion = "d-base";
    base.version = 2;
    AIOriginAssessment newer = verdict(Kind::unknown, std::nullopt, {{"same", "n"}, {}, {}, {}, {}});
    // verdict() set version 1, which would leave no gap for the base's 2 to fill.
    newer.version.reset();

    // Other inputs: the base gives only its correction and, for want of one, its version.
    newer.sourceFingerprint = "new";
    const AIOriginAssessment replaced = mergedOnto(newer, base);
    EXPECT_EQ(replaced.manualOverride, Kind::edited);
    EXPECT_EQ(replaced.version, 2);
    EXPECT_EQ(replaced.kind, Kind::unknown);
    EXPECT_FALSE(replaced.validationStatus);
    EXPECT_FALSE(replaced.detectorVersion);
    EXPECT_EQ(replaced.evidence.signedEvidence, (Lines{"same", "n"}));
    EXPECT_TRUE(replaced.evidence.unsignedEvidence.empty());

    // Same inputs: an unknown kind gives way, fields fill in, lines join base first.
    newer.sourceFingerprint = "old";
    const AIOriginAssessment joined = mergedOnto(newer, base);
    EXPECT_EQ(joined.kind, Kind::generated);
    EXPECT_EQ(joined.validationStatus, Status::verified);
    EXPECT_EQ(joined.detectorVersion, "d-base");
    // "same" repeats the base's "Same" apart from case, so the base's spelling stays and only "n"
    // is added.
    EXPECT_EQ(joined.evidence.signedEvidence, (Lines{"Same", "n"}));
    EXPECT_EQ(joined.evidence.unsignedEvidence, Lines{"b"});
    // One fingerprint absent merges like equal ones.
    newer.sourceFingerprint.reset();
    EXPECT_EQ(mergedOnto(newer, base).sourceFingerprint, "old");

    // With no base the result is still normalised: the version cleared above comes back as 1.
    const AIOriginAssessment alone = mergedOnto(newer, std::nullopt);
    EXPECT_EQ(alone.version, 1);
    EXPECT_EQ(alone.evidence.signedEvidence, (Lines{"same", "n"}));
}

TEST(AIOriginAssessmentRules, ListOrderMattersForEquality)
{
    // The same lines in another order make a different assessment, so code that reorders evidence
    // also changes equality.
    EXPECT_NE(verdict(Kind::generated, std::nullopt, {{"a", "b"}, {}, {}, {}, {}}),
              verdict(Kind::generated, std::nullopt, {{"b", "a"}, {}, {}, {}, {}}));
}
