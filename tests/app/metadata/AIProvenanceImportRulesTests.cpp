// Agreement, conflicts and the derived verdict of provenance imports; normalised evidence and
// whether a verdict counts as AI media.
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/AIProvenanceImportRules.h"

#include <gtest/gtest.h>

using namespace pondlark;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;
using Observation = AIProvenanceImport::Observation;
using Kind = AIOriginAssessment::Kind;
using Status = AIOriginAssessment::ValidationStatus;

namespace {

// Takes the list by value and moves it on, so a case can pass a braced list directly. The second
// argument stays empty, which leaves the observations as the sole input that differs between
// cases.
AIProvenanceImport importOf(std::vector<Observation> observations)
{
    return makeAIProvenanceImport(std::move(observations), {});
}

// The full URI form of the code. The verdict table also uses the bare last part,
// "trainedAlgorithmicMedia", and expects the same kind from it, so both spellings have to be
// recognised.
const std::string trained = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";

} // namespace

TEST(AIProvenanceImportRules, AgreementAndConflicts)
{
    // These two differ in the case of the value and in nothing else. Agreement is case-sensitive,
    // so "Tool" against "tool" leaves no agreed value and forms a conflict, while the evidence
    // lines are compared without regard to case. The two comparisons must not be merged into one.
    const Observation upper{Field::generator, "Tool", "a", Basis::embedded, Scope::currentImage};
    const Observation lower{Field::generator, "tool", "a", Basis::embedded, Scope::currentImage};
    const AIProvenanceImport disagreeing = importOf({upper, lower});
    EXPECT_FALSE(agreedValue(Field::generator, disagreeing));
    EXPECT_EQ(conflicts(disagreeing), (std::vector{AIProvenanceConflict{Field::generator, {upper, lower}}}));
    // Same source: the two lines differ only in case and collapse into the first.
    EXPECT_EQ(assessment(disagreeing).evidence.unsignedEvidence,
              std::vector<std::string>{"a \u00B7 Current image \u00B7 generator: Tool"});

    // A value from a filename hint has no vote: embedded "Tool" against hinted "Other" still
    // agrees on "Tool", and no conflict is reported.
    const AIProvenanceImport withHint =
        importOf({upper, {Field::generator, "Other", "Filename", Basis::filenameHint, Scope::currentImage}});
    EXPECT_EQ(agreedValue(Field::generator, withHint), "Tool");
    EXPECT_TRUE(conflicts(withHint).empty());

    // Two different workflows are not a conflict, yet they have no agreed value either. An empty
    // conflict list therefore does not imply that a field has an agreed value.
    const AIProvenanceImport workflows =
        importOf({{Field::workflow, "{1}", "a", Basis::embedded, Scope::currentImage},
                  {Field::workflow, "{2}", "b", Basis::embedded, Scope::currentImage}});
    EXPECT_TRUE(conflicts(workflows).empty());
    EXPECT_FALSE(agreedValue(Field::workflow, workflows));

    // Canonically equivalent texts agree.
    const AIProvenanceImport composed =
        importOf({{Field::prompt, "caf\u00e9", "a", Basis::embedded, Scope::currentImage},
                  {Field::prompt, "cafe\u0301", "b", Basis::embedded, Scope::currentImage}});
    // The comparison is byte by byte, so it also fixes which spelling is returned: the precomposed
    // one, which here is that of the first observation.
    EXPECT_EQ(agreedValue(Field::prompt, composed), "caf\u00e9");
}

TEST(AIProvenanceImportRules, DerivedVerdicts)
{
    // An empty status means that no validation status is expected at all, which is different from
    // unverified. The table expects it where there are no observations or nothing but filename
    // hints.
    struct Case {
        const char *name;
        std::vector<Observation> observations;
        Kind kind;
        std::optional<Status> status;
    };
    // Each row isolates one condition of the verdict. A prompt with a model gives generated but a
    // prompt alone stays unknown; two different source codes cancel each other out; an unresolved
    // scope or an unverified claim keeps the kind unknown although the status still becomes
    // unverified.
    const std::vector<Case> cases{
        {"nothing", {}, Kind::unknown, std::nullopt},
        {"declared in metadata",
         {{Field::digitalSourceType, trained, "x", Basis::embedded, Scope::currentImage}},
         Kind::generated,
         Status::unverified},
        {"declared in a validated claim",
         {{Field::digitalSourceType, "trainedAlgorithmicMedia", "c", Basis::validatedClaim,
           Scope::currentImage}},
         Kind::generated,
         Status::verified},
        {"both codes",
         {{Field::digitalSourceType, trained, "x", Basis::embedded, Scope::currentImage},
          {Field::digitalSourceType, "compositeWithTrainedAlgorithmicMedia", "y", Basis::embedded,
           Scope::currentImage}},
         Kind::unknown,
         Status::unverified},
        {"composite",
         {{Field::digitalSourceType, "compositeWithTrainedAlgorithmicMedia", "y", Basis::embedded,
           Scope::currentImage}},
         Kind::edited,
         Status::unverified},
        {"prompt and model",
         {{Field::prompt, "fox", "p", Basis::embedded, Scope::currentImage},
          {Field::model, "sd15", "p", Basis::embedded, Scope::currentImage}},
         Kind::generated,
         Status::unverified},
        {"prompt alone",
         {{Field::prompt, "fox", "p", Basis::embedded, Scope::currentImage}},
         Kind::unknown,
         Status::unverified},
        {"unresolved scope",
         {{Field::digitalSourceType, trained, "x", Basis::embedded, Scope::unresolved}},
         Kind::unknown,
         Status::unverified},
        {"hints only",
         {{Field::generator, "MJ.png", "Filename", Basis::filenameHint, Scope::currentImage}},
         Kind::unknown,
         std::nullopt},
        {"unverified claim",
         {{Field::digitalSourceType, trained, "x", Basis::unverifiedClaim, Scope::currentImage}},
         Kind::unknown,
         Status::unverified},
    };
    // The rows share the same assertions, so the trace carries the row's name into a failure
    // message; the line number alone would not tell which row failed.
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AIOriginAssessment derived = assessment(importOf(testCase.observations));
        EXPECT_EQ(derived.kind, testCase.kind);
        EXPECT_EQ(derived.validationStatus, testCase.status);
        // The version, the detector name and the missing fingerprint do not depend on the
        // observations, so they are checked for the empty import too.
        EXPECT_EQ(derived.version, 1);
        EXPECT_EQ(derived.detectorVersion, "pondlark-provenance-import-v1");
        EXPECT_FALSE(derived.sourceFingerprint);
    }

    // The middle part of an evidence line is the scope. An unresolved scope is spelled out there,
    // so the line stays in the evidence although it cannot decide the verdict.
    const AIOriginAssessment unresolved =
        assessment(importOf({{Field::seed, "1", "x", Basis::embedded, Scope::unresolved}}));
    EXPECT_EQ(unresolved.evidence.unsignedEvidence,
              std::vector<std::string>{"x \u00B7 Image scope unresolved \u00B7 seed: 1"});
    // A hint goes into the separate filename list, and that list on its own does not make the item
    // count as AI media.
    const AIOriginAssessment hintOnly = assessment(
        importOf({{Field::generator, "MJ.png", "Filename", Basis::filenameHint, Scope::currentImage}}));
    EXPECT_EQ(hintOnly.evidence.filename.size(), 1u);
    EXPECT_FALSE(countsAsAIMedia(hintOnly));
}

TEST(AIOriginAssessmentRules, EvidenceIsNormalisedOnTheWayIn)
{
    // The five inner lists are positional: the first is signed, the second unsigned and the last
    // manual evidence. In the first, the outer spaces are trimmed, "SIGNED LINE" falls away as a
    // repeat of "Signed line", and the empty and newline-only entries vanish.
    const AIOriginAssessment made = makeAIOriginAssessment(
        1, std::nullopt, std::nullopt, std::nullopt, Kind::unknown, std::nullopt,
        {{"  Signed line  ", "SIGNED LINE", "", "\n"}, {"a", "a"}, {}, {}, {"A", "b"}});
    EXPECT_EQ(made.evidence.signedEvidence, std::vector<std::string>{"Signed line"});
    EXPECT_EQ(made.evidence.unsignedEvidence, std::vector<std::string>{"a"});
    // Repeats are dropped within one list, not across lists: "A" survives here although the
    // unsigned list already holds "a".
    EXPECT_EQ(made.evidence.manual, (std::vector<std::string>{"A", "b"}));
}

TEST(AIOriginAssessmentRules, CountsAsAIMedia)
{
    // One object is changed step by step, so the order of the checks matters. At first the kind is
    // generated but the sole evidence is a filename, which is not enough.
    AIOriginAssessment assessment;
    assessment.kind = Kind::generated;
    assessment.evidence.filename = {"hint"};
    EXPECT_FALSE(countsAsAIMedia(assessment));
    // One manual line beside the filename hint is enough to make the generated kind count.
    assessment.evidence.manual = {"user line"};
    EXPECT_TRUE(countsAsAIMedia(assessment));
    // The override wins over the kind in both directions: nonAI cancels a generated kind here, and
    // edited makes an unknown kind count below.
    assessment.manualOverride = Kind::nonAI;
    EXPECT_FALSE(countsAsAIMedia(assessment));
    assessment.kind = Kind::unknown;
    assessment.manualOverride = Kind::edited;
    EXPECT_TRUE(countsAsAIMedia(assessment));
}
