// Reading the C2PA verifier's JSON report: the outer form, the integrity and signer verdicts, the
// recorded actions and declared source types, and the manifests' claims as observations. Every
// read is bounded (report size, manifest count, depth, visits, members).
#include "metadata/C2PAProvenanceService.h"

#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/AIProvenanceImportRules.h"
#include "metadata/AIProvenanceParser.h"

#include <QJsonDocument>

#include <algorithm>
#include <set>

namespace pondlark {

namespace {

using State = C2PAProvenanceResult::State;
using Trust = C2PAProvenanceResult::Trust;
using Field = AIProvenanceImport::Field;
using Basis = AIProvenanceImport::Basis;

// parseVerifierOutput turns away a report that is too large, malformed, or has no manifests or too
// many, then pools the validation codes of all manifests into one state and one trust. From the
// same manifests it collects the recorded actions and declared source types, and it names a kind
// of origin only under narrow conditions. makeProvenanceImport then goes through the manifests
// again and records their claims as observations; it is given state and trust as text, so both
// must be settled before it runs. isValidatedManifest serves both methods, so the overall state
// and the basis of each claim rest on one rule.
constexpr qsizetype maximumReportBytes = 4 * 1024 * 1024;
// parseVerifierOutput refuses a longer list as a whole, while makeProvenanceImport on its own
// reads just the first 64.
constexpr qsizetype maximumManifests = 64;
// Levels count from 0, so sixteen are read: a value at depth 15 is still searched, one at depth 16
// gives an empty list.
constexpr int maximumSourceTypeDepth = 15;
constexpr qsizetype maximumSourceTypeElements = 256;

// A list whose every element is an object; anything else reads as an empty list.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // The result is absent, not empty, when the value is no array or an element is no object, and
    // the callers decide what that means: parseVerifierOutput takes it as no manifest, the others
    // as an empty list. An empty array passes, since all_of holds for no elements.
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue &element) { return element.isObject(); }))
        return std::nullopt;
    return array;
}

QJsonArray entries(const QJsonObject &results, const char *key)
{
    return arrayOfObjects(results.value(QLatin1String(key))).value_or(QJsonArray{});
}

QStringList codes(const QJsonArray &entryList)
{
    QStringList result;
    for (const QJsonValue &entry : entryList) {
        const QJsonValue code = entry.toObject().value(QLatin1String("code"));
        if (code.isString())
            result.append(code.toString());
    }
    return result;
}

// The last non-empty "/" component: a term address of the source-type vocabulary reads as its term.
QString lastComponent(const QString &text)
{
    // Skipping empty parts makes a trailing slash harmless: "a/b/" gives "b". A bare term comes
    // back as it is, and so does a text of slashes alone, which leaves no parts.
    const QStringList components = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.isEmpty() ? text : components.last();
}

// Tells the shared JSON walk which members to record. Keys must match exactly, case included, and
// "model" and "model_name" lead to the same field.
std::optional<Field> claimField(const QString &key)
{
    static const std::pair<const char *, Field> table[] = {
        {"digitalSourceType", Field::digitalSourceType}, {"action", Field::action}, {"prompt", Field::prompt},
        {"seed", Field::seed},  {"model", Field::model}, {"model_name", Field::model},
        {"generator", Field::generator}};
    for (const auto &[name, field] : table) {
        if (key == QLatin1String(name))
            return field;
    }
    return std::nullopt;
}

} // namespace

// An untrusted signer says nothing about whether the content is intact, so that one failure code
// is let through here and shows up as trust instead. With both success codes and only
// "signingCredential.untrusted" among the failures the answer is true; one more failure code of
// another kind makes it false.
bool C2PAProvenanceService::isValidatedManifest(const QJsonObject &manifest)
{
    const QJsonValue results = manifest.value(QLatin1String("validationResults"));
    if (!results.isObject())
        return false;
    const QStringList success = codes(entries(results.toObject(), "success"));
    const QStringList failure = codes(entries(results.toObject(), "failure"));
    // all_of holds for an empty failure list, so the absence of failures is not enough by itself:
    // the two success codes have to be there.
    return success.contains(QLatin1String("claimSignature.validated")) &&
           success.contains(QLatin1String("assertion.dataHash.match")) &&
           std::all_of(failure.begin(), failure.end(),
                       [](const QString &code) { return code == QLatin1String("signingCredential.untrusted"); });
}

// Picks the plain key and those that continue it with a double underscore, such as
// "c2pa.actions__1", by which one manifest can hold several action assertions.
QJsonObject C2PAProvenanceService::actionAssertions(const QJsonObject &assertions)
{
    QJsonObject selected;
    for (auto member = assertions.begin(); member != assertions.end(); ++member) {
        const QString key = member.key();
        if (key == QLatin1String("c2pa.actions") || key.startsWith(QLatin1String("c2pa.actions__")))
            selected.insert(key, member.value());
    }
    return selected;
}

// Collects matches depth first and keeps duplicates, which the caller's set removes. A member of
// the wanted name that holds no text is searched like any other member, so declarations nested
// inside it are still found.
QStringList C2PAProvenanceService::digitalSourceTypes(const QJsonValue &value, int depth)
{
    QStringList found;
    if (depth > maximumSourceTypeDepth)
        return found;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (member.key() == QLatin1String("digitalSourceType") && member.value().isString())
                found.append(member.value().toString());
            else
                found.append(digitalSourceTypes(member.value(), depth + 1));
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // The limit holds for each array on its own; elements past the first 256 are not searched.
        const qsizetype count = std::min(array.size(), maximumSourceTypeElements);
        for (qsizetype index = 0; index < count; ++index)
            found.append(digitalSourceTypes(array.at(index), depth + 1));
    }
    return found;
}

AIProvenanceImport C2PAProvenanceService::makeProvenanceImport(const QJsonArray &manifests,
                                                               const QString &verificationState,
                                                               const QString &signerTrust)
{
    AIProvenanceImport import =
        makeAIProvenanceImport({}, {}, verificationState.toStdString(), signerTrust.toStdString());
    const qsizetype count = std::min(manifests.size(), maximumManifests);
    for (qsizetype index = 0; index < count; ++index) {
        const QJsonObject manifest = manifests.at(index).toObject();
        // A claim counts as validated only when the whole report is valid and its own manifest
        // passes as well. In a tampered report even the claims of an intact manifest are therefore
        // unverified. parseVerifierOutput passes the text from stateText, so the word compared
        // here must stay the one that stateText gives for the valid state.
        const Basis basis = verificationState == QLatin1String("valid") && isValidatedManifest(manifest)
                                ? Basis::validatedClaim
                                : Basis::unverifiedClaim;
        // Keeps the manifest's index in each source, as in "C2PA
        // manifest[0]/claim/claim_generator", so an observation can be traced to its manifest.
        const QString prefix = QStringLiteral("C2PA manifest[%1]").arg(index);
        const auto record = [&](const QString &text, const QString &source) {
            AIProvenanceParser::appendObservation(Field::software, text, source, basis,
                                                  AIProvenanceImport::Scope::currentImage, import);
        };
        // toObject gives an empty object when "claim" is missing or is no object, so the chain
        // ends in an undefined value and needs no checks between.
        const QJsonValue claimGenerator =
            manifest.value(QLatin1String("claim")).toObject().value(QLatin1String("claim_generator"));
        if (claimGenerator.isString()) {
            record(claimGenerator.toString(), prefix + QStringLiteral("/claim/claim_generator"));
        } else {
            // Read only when the claim names no generator, so this part records one generator per
            // manifest at most. Both spellings of the key are recorded under the same source,
            // "claimGenerator".
            QJsonValue ownGenerator = manifest.value(QLatin1String("claim_generator"));
            if (!ownGenerator.isString())
                ownGenerator = manifest.value(QLatin1String("claimGenerator"));
            if (ownGenerator.isString())
                record(ownGenerator.toString(), prefix + QStringLiteral("/claimGenerator"));
        }
        // The final false turns off the reading of text-encoder nodes, which belong to node graphs
        // and not to manifests.
        const AIProvenanceParser::JSONWalk claimWalk{claimField, basis, "C2PA claim traversal limit reached",
                                                     false};
        const QJsonValue assertions = manifest.contains(QLatin1String("assertions"))
                                          ? manifest.value(QLatin1String("assertions"))
                                          : QJsonValue(QJsonObject{});
        // Starts at 0 for each manifest, so a large one does not use up the visits of those after
        // it.
        int visits = 0;
        AIProvenanceParser::walkJSON(assertions, prefix + QStringLiteral("/assertions"), 0, visits, claimWalk,
                                     import);
    }
    // Several manifests are the image's history; which of them describes this image is not known.
    if (manifests.size() > 1) {
        // Has to follow the loop above, because observations are recorded with the current-image
        // scope and the change must reach all of them.
        for (AIProvenanceImport::Observation &observation : import.observations)
            observation.scope = AIProvenanceImport::Scope::unresolved;
        import.diagnostics.emplace_back(
            "Multiple manifests: current-image scope is unresolved; historical claims do not classify this image.");
    }
    // Comes last, after the walks and the note on several manifests have added their diagnostics;
    // manifests that hit the same limit then leave one entry.
    AIProvenanceParser::finishDiagnostics(import);
    return import;
}

C2PAProvenanceResult C2PAProvenanceService::parseVerifierOutput(QByteArrayView output)
{
    const QString malformed = QStringLiteral("Malformed C2PA verifier output");
    // Tested before the bytes are copied and parsed, so an oversized report costs neither.
    if (output.size() > maximumReportBytes)
        return C2PAProvenanceResult::withoutReport(State::indeterminate, malformed);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(output.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return C2PAProvenanceResult::withoutReport(State::indeterminate, malformed);
    const std::optional<QJsonArray> manifestList =
        arrayOfObjects(document.object().value(QLatin1String("manifests")));
    // This is an answer of its own and not an indeterminate result, so checkC2PAOriginals raises
    // no issue for the state.
    if (!manifestList || manifestList->isEmpty())
        return C2PAProvenanceResult::withoutReport(State::noManifest, QStringLiteral("No C2PA manifest"));
    // Refused and not cut short, because a verdict on the first 64 manifests would leave out the
    // failures of the rest.
    if (manifestList->size() > maximumManifests)
        return C2PAProvenanceResult::withoutReport(State::indeterminate,
                                                   QStringLiteral("C2PA manifest count limit exceeded"));
    const QJsonArray &manifests = *manifestList;

    C2PAProvenanceResult result;
    QJsonArray successEntries;
    QJsonArray failureEntries;
    bool everyManifestPasses = true;
    for (const QJsonValue &value : manifests) {
        const QJsonObject manifest = value.toObject();
        // Judged manifest by manifest, since the pooled codes cannot show it: the signature
        // success of one manifest would cover for another that lacks it.
        everyManifestPasses = everyManifestPasses && isValidatedManifest(manifest);
        const QJsonValue results = manifest.value(QLatin1String("validationResults"));
        // Such a manifest adds no codes, but isValidatedManifest has already failed it, so the
        // report cannot become valid.
        if (!results.isObject())
            continue;
        for (const QJsonValue &entry : entries(results.toObject(), "success"))
            successEntries.append(entry);
        for (const QJsonValue &entry : entries(results.toObject(), "failure"))
            failureEntries.append(entry);
    }
    const QStringList successCodes = codes(successEntries);
    const QStringList failureCodes = codes(failureEntries);
    result.validationCodes = successCodes + failureCodes;
    // The set drops codes repeated across manifests for the tests below, while validationCodes
    // keeps them all, successes first.
    const std::set<QString> failureSet(failureCodes.begin(), failureCodes.end());
    QStringList explanations;
    for (const QJsonValue &entry : failureEntries) {
        const QJsonValue explanation = entry.toObject().value(QLatin1String("explanation"));
        if (explanation.isString())
            explanations.append(explanation.toString());
    }
    result.detail = explanations.join(QStringLiteral("; "));

    const QString untrusted = QStringLiteral("signingCredential.untrusted");
    // Looks for parts of a code, so "assertion.dataHash.mismatch" counts without a list of full
    // names. The comparison minds case.
    const bool tampered = std::any_of(failureSet.begin(), failureSet.end(), [](const QString &code) {
        return code.contains(QLatin1String("mismatch")) || code.contains(QLatin1String("invalid")) ||
               code.contains(QLatin1String("tamper"));
    });
    // Untrusted wins over trusted: when one manifest's signer is trusted and another's is not, the
    // whole report is untrusted. With neither code the trust stays unknown.
    if (failureSet.contains(untrusted))
        result.trust = Trust::untrusted;
    else if (successCodes.contains(QLatin1String("signingCredential.trusted")))
        result.trust = Trust::trusted;
    else
        result.trust = Trust::unknown;
    const bool onlyUntrustedFailures =
        std::all_of(failureSet.begin(), failureSet.end(), [&](const QString &code) { return code == untrusted; });
    // The order decides. If every manifest passes and the only failure is the untrusted signer,
    // the state is valid with trust untrusted. A further "assertion.missing" makes it invalid, and
    // a further "assertion.dataHash.mismatch" makes it tampered, because that is tested first.
    if (tampered)
        result.state = State::tampered;
    else if (everyManifestPasses && onlyUntrustedFailures)
        result.state = State::valid;
    else
        result.state = State::invalid;

    // A set, so a type declared in several places gives one evidence line, and the lines come in
    // sorted order.
    std::set<QString> sourceTypes;
    for (const QJsonValue &value : manifests) {
        const QJsonObject manifest = value.toObject();
        const QJsonValue assertions = manifest.value(QLatin1String("assertions"));
        // The history keeps repeats and follows the order of the manifests; entries whose action
        // is no text are passed over.
        if (assertions.isObject()) {
            const QJsonObject actions = actionAssertions(assertions.toObject());
            for (const QJsonValue &assertion : actions) {
                const QJsonArray entryList =
                    arrayOfObjects(assertion.toObject().value(QLatin1String("actions"))).value_or(QJsonArray{});
                for (const QJsonValue &entry : entryList) {
                    const QJsonValue action = entry.toObject().value(QLatin1String("action"));
                    if (action.isString())
                        result.history.append(action.toString());
                }
            }
        }
        // The assertions value is level 0, so a declaration in an object at level 15 still counts.
        for (const QString &type : digitalSourceTypes(assertions.isUndefined() ? QJsonValue(QJsonObject{}) : assertions, 0))
            sourceTypes.insert(lastComponent(type));
    }

    using Kind = AIOriginAssessment::Kind;
    // Stays unknown for several manifests, for a signer not known as trusted and for a state other
    // than valid, even if a generated source is declared. The declaration still appears among the
    // evidence lines.
    Kind kind = Kind::unknown;
    // Only a single, valid manifest from a trusted signer speaks for this very image.
    if (manifests.size() == 1 && result.trust == Trust::trusted && result.state == State::valid) {
        // The composite type is tested first, so a manifest that declares both counts as edited
        // and not as generated.
        if (sourceTypes.contains(QStringLiteral("compositeWithTrainedAlgorithmicMedia")))
            kind = Kind::edited;
        else if (sourceTypes.contains(QStringLiteral("trainedAlgorithmicMedia")))
            kind = Kind::generated;
    }
    std::vector<std::string> lines{("C2PA manifest validation " + stateText(result.state) + "; signer trust " +
                                    trustText(result.trust))
                                       .toStdString()};
    for (const QString &action : std::as_const(result.history))
        lines.push_back(action.toStdString());
    for (const QString &type : sourceTypes)
        lines.push_back(("Declared digital source: " + type).toStdString());
    // The lines go to one side only, signed when the report is valid and unsigned otherwise, so
    // declarations from a failed report do not pass as signed evidence.
    AIOriginAssessment::Evidence evidence;
    (result.state == State::valid ? evidence.signedEvidence : evidence.unsignedEvidence) = std::move(lines);
    // Valid, tampered and invalid are the states that get this far, and the last two are both
    // stored as rejected; the finer state stays in the first evidence line and in the import.
    const auto status = result.state == State::valid ? AIOriginAssessment::ValidationStatus::verified
                                                      : AIOriginAssessment::ValidationStatus::rejected;
    result.assessment = makeAIOriginAssessment(1, std::nullopt, std::nullopt, status, kind, std::nullopt, evidence);
    result.provenanceImport = makeProvenanceImport(manifests, stateText(result.state), trustText(result.trust));
    return result;
}

} // namespace pondlark
