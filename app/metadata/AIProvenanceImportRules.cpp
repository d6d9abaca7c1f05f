// Agreement, conflicts and the derived verdict of a provenance import.
#include "metadata/AIProvenanceImportRules.h"

#include "metadata/AIOriginAssessmentRules.h"

#include <QString>

#include <set>

namespace pondlark {

namespace {

using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;
using Scope = AIProvenanceImport::Scope;
using Observation = AIProvenanceImport::Observation;
using Kind = AIOriginAssessment::Kind;

// Gate shared by agreedValue, conflicts and distinctCountingValues, so the three can't disagree
// about which observations take part. Unverified claims do count here, although importedKind
// leaves them out.
bool countsForAgreement(const Observation &observation)
{
    return observation.scope == Scope::currentImage && observation.basis != Basis::filenameHint;
}

// Texts that differ only in their Unicode composition are the same value.
std::string comparisonKey(const std::string &value)
{
    return QString::fromStdString(value).normalized(QString::NormalizationForm_C).toStdString();
}

// Holds comparison keys, not the recorded texts: an "é" stored as one code point and one stored as
// "e" plus a combining accent give a single entry. Callers should therefore use the size and not
// show the members.
std::set<std::string> distinctCountingValues(Field field, const AIProvenanceImport &import)
{
    std::set<std::string> values;
    for (const Observation &observation : import.observations) {
        if (observation.field == field && countsForAgreement(observation))
            values.insert(comparisonKey(observation.value));
    }
    return values;
}

// The last path segment of a declared source type, so that the bare IPTC code and its vocabulary
// address read the same.
std::string sourceTypeCode(const std::string &value)
{
    std::string last;
    std::size_t start = 0;
    // The bound includes value.size() so that the stretch after a final slash is visited too,
    // found empty and skipped. For "a/b/" the segments are "a", "b" and an empty one, and the
    // result is "b".
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find('/', start), value.size());
        if (end > start)
            last = value.substr(start, end - start);
        start = end + 1;
    }
    // A value made up of slashes alone has no segment and comes back unchanged, as does an empty
    // one.
    return last.empty() ? value : last;
}

// The predicate decides which observations may speak, which lets assessment run the same rules
// once over embedded and validated observations and once over validated ones alone.
template <class Predicate> Kind derivedKind(const AIProvenanceImport &import, Predicate counts)
{
    bool generatedDeclared = false;
    bool editedDeclared = false;
    bool hasPrompt = false;
    bool hasGenerationDetail = false;
    for (const Observation &observation : import.observations) {
        if (!counts(observation))
            continue;
        switch (observation.field) {
        case Field::digitalSourceType: {
            const std::string code = sourceTypeCode(observation.value);
            // The codes are compared with letter case intact, and the flags only ever turn on, so
            // the order of the observations has no effect on the result.
            generatedDeclared = generatedDeclared || code == "trainedAlgorithmicMedia";
            editedDeclared = editedDeclared || code == "compositeWithTrainedAlgorithmicMedia";
            break;
        }
        case Field::prompt:
            hasPrompt = true;
            break;
        case Field::generator:
        case Field::seed:
        case Field::model:
        case Field::workflow:
            hasGenerationDetail = true;
            break;
        default:
            break;
        }
    }
    // Contradictory declarations give unknown at once, and the prompt rule below isn't consulted.
    // This test has to come before the two single-flag tests, or one declaration would silently
    // win.
    if (generatedDeclared && editedDeclared)
        return Kind::unknown;
    if (editedDeclared)
        return Kind::edited;
    if (generatedDeclared)
        return Kind::generated;
    // Without a declaration, a prompt needs company: a prompt plus a seed gives generated, while a
    // prompt alone or a seed and model without a prompt stays unknown.
    return hasPrompt && hasGenerationDetail ? Kind::generated : Kind::unknown;
}

// The scope is part of the line because assessment lists observations of every scope, including
// those that had no say in the kind.
std::string evidenceLine(const Observation &observation)
{
    std::string line = observation.source;
    line += " \u00B7 ";
    line += scopeTitle(observation.scope);
    line += " \u00B7 ";
    line += storedText(observation.field);
    line += ": ";
    line += observation.value;
    return line;
}

} // namespace

std::string_view scopeTitle(Scope scope)
{
    return scope == Scope::currentImage ? "Current image" : "Image scope unresolved";
}

AIProvenanceImport makeAIProvenanceImport(std::vector<Observation> observations,
                                          std::vector<std::string> diagnostics,
                                          std::optional<std::string> verificationState,
                                          std::optional<std::string> signerTrust)
{
    AIProvenanceImport import;
    import.version = 1;
    import.observations = std::move(observations);
    import.diagnostics = std::move(diagnostics);
    import.verificationState = std::move(verificationState);
    import.signerTrust = std::move(signerTrust);
    return import;
}

// An empty result has two meanings: nothing counted for the field, or the values differ. The
// comparison uses normalised keys, but the returned text is the first counting observation's own
// spelling.
std::optional<std::string> agreedValue(Field field, const AIProvenanceImport &import)
{
    std::optional<std::string> agreed;
    std::optional<std::string> agreedKey;
    for (const Observation &observation : import.observations) {
        if (observation.field != field || !countsForAgreement(observation))
            continue;
        std::string key = comparisonKey(observation.value);
        if (!agreedKey) {
            agreedKey = std::move(key);
            agreed = observation.value;
        } else if (key != *agreedKey) {
            return std::nullopt;
        }
    }
    return agreed;
}

std::vector<AIProvenanceConflict> conflicts(const AIProvenanceImport &import)
{
    std::vector<AIProvenanceConflict> result;
    for (const auto &[field, name] : StoredTexts<Field>::table) {
        // These fields may hold several differing values without being reported, so a missing
        // agreedValue for one of them has no matching entry here.
        if (field == Field::workflow || field == Field::action || field == Field::credential)
            continue;
        if (distinctCountingValues(field, import).size() < 2)
            continue;
        AIProvenanceConflict conflict{field, {}};
        // Every counting observation is copied, repeats included: seeds 1, 2 and 1 make one
        // conflict with three observations. Conflicts come out in the order of the stored-text
        // table.
        for (const Observation &observation : import.observations) {
            if (observation.field == field && countsForAgreement(observation))
                conflict.observations.push_back(observation);
        }
        result.push_back(std::move(conflict));
    }
    return result;
}

// Unverified claims, file-name hints and observations of unresolved scope can't move the kind,
// whatever they say.
Kind importedKind(const AIProvenanceImport &import)
{
    return derivedKind(import, [](const Observation &observation) {
        return observation.scope == Scope::currentImage &&
               (observation.basis == Basis::embedded || observation.basis == Basis::validatedClaim);
    });
}

AIOriginAssessment assessment(const AIProvenanceImport &import)
{
    AIOriginAssessment::Evidence evidence;
    for (const Observation &observation : import.observations) {
        // Sorting into lists goes by basis alone, so evidence may be listed beside an unknown
        // kind. A basis without a case here would leave no evidence line.
        switch (observation.basis) {
        case Basis::validatedClaim:
            evidence.signedEvidence.push_back(evidenceLine(observation));
            break;
        case Basis::embedded:
        case Basis::unverifiedClaim:
            evidence.unsignedEvidence.push_back(evidenceLine(observation));
            break;
        case Basis::filenameHint:
            evidence.filename.push_back(evidenceLine(observation));
            break;
        }
    }
    const Kind kind = importedKind(import);
    // The same derivation restricted to validated claims shows whether they carry the verdict by
    // themselves. With a validated prompt and an embedded seed, kind is generated but
    // validatedKind is unknown, so the status becomes unverified.
    const Kind validatedKind = derivedKind(import, [](const Observation &observation) {
        return observation.scope == Scope::currentImage && observation.basis == Basis::validatedClaim;
    });
    std::optional<AIOriginAssessment::ValidationStatus> status;
    // The test against unknown is needed because an import without validated claims gives unknown
    // on both sides, which would otherwise pass as a match. With file-name hints alone, or no
    // observations, the status stays empty.
    if (kind != Kind::unknown && validatedKind == kind)
        status = AIOriginAssessment::ValidationStatus::verified;
    else if (!evidence.unsignedEvidence.empty() || !evidence.signedEvidence.empty())
        status = AIOriginAssessment::ValidationStatus::unverified;
    return makeAIOriginAssessment(1, std::nullopt, std::string(provenanceImportDetectorVersion), status, kind,
                                  std::nullopt, evidence);
}

} // namespace pondlark
