// A verdict is kept only for the bytes it was given: the file is hashed before and after the
// verifier runs, and a later run trusts a stored verdict only for the same hash and version.
#include "metadata/C2PAOriginalChecks.h"

#include "metadata/C2PAProvenanceService.h"
#include "metadata/SourceAttributedAssessment.h"

#include <algorithm>

namespace pondlark {
namespace {

// Each original is hashed, then either its stored verdict is reused or the verifier runs and the
// file is hashed again; the outcome is one C2PAItemCheck. The loop over the originals changes no
// item: c2paCheckedMetadata merges a usable check into an item's record afterwards, and
// c2paCheckSummary words the whole run. The content hash ties these steps together, since it
// decides on reuse, shows that a file changed during the run, and goes into the assessment as the
// fingerprint for the next comparison.
QString fileName(const QUrl &url)
{
    return url.fileName();
}

// Carries neither fingerprint nor result, and its issue alone makes c2paCheckedMetadata turn it
// away, so the item keeps what it had.
C2PAItemCheck failed(const C2PACheckTarget &target, const QString &issue)
{
    return {target.id, target.url, std::nullopt, std::nullopt, issue, false};
}

// Content, version and the presence of a validation status must all agree. A quick fingerprint
// gives an absent whole-content hash, which never equals a text, so such an item is verified anew.
bool isReusable(const C2PACheckTarget &target, const QString &fingerprint, const std::string &cacheVersion)
{
    if (!target.assessment)
        return false;
    const AIOriginAssessment &assessment = *target.assessment;
    return wholeContentFingerprint(assessment) == fingerprint.toStdString() &&
           assessment.detectorVersion == cacheVersion && assessment.validationStatus.has_value();
}

// These two bases are the ones makeProvenanceImport gives to what it reads from a report. A new
// verdict replaces them, while observations on another basis stay.
bool isClaim(const AIProvenanceImport::Observation &observation)
{
    return observation.basis == AIProvenanceImport::Basis::validatedClaim ||
           observation.basis == AIProvenanceImport::Basis::unverifiedClaim;
}

// The import the verdict is added to: the stored one while it describes the same content,
// otherwise an empty one, so that observations of another content of the file go.
AIProvenanceImport baseImport(const BrowserItemMetadata &metadata, const QString &fingerprint)
{
    if (metadata.provenanceImport) {
        const std::optional<std::string> stored = metadata.aiOriginAssessment
                                                      ? wholeContentFingerprint(*metadata.aiOriginAssessment)
                                                      : std::nullopt;
        // Without a whole-content hash nothing speaks against the stored import, so it is kept;
        // only a hash that differs from the checked one drops it.
        if (!stored || *stored == fingerprint.toStdString())
            return *metadata.provenanceImport;
    }
    AIProvenanceImport empty;
    // The version matters even on an empty import, because c2paCheckedMetadata copies it into the
    // merged one.
    empty.version = 1;
    return empty;
}

} // namespace

std::optional<std::string> wholeContentFingerprint(const AIOriginAssessment &assessment)
{
    if (!assessment.sourceFingerprint || assessment.sourceFingerprint->starts_with("quick"))
        return std::nullopt;
    return assessment.sourceFingerprint;
}

std::vector<C2PAItemCheck> checkC2PAOriginals(const std::vector<C2PACheckTarget> &targets,
                                              const std::string &cacheVersion, const C2PAVerifyFile &verify,
                                              std::stop_token stop)
{
    std::vector<C2PAItemCheck> checks;
    checks.reserve(targets.size());
    for (const C2PACheckTarget &target : targets) {
        if (stop.stop_requested())
            break;
        const std::optional<QString> fingerprint =
            C2PAProvenanceService::contentFingerprint(target.url, stop);
        // An unreadable file becomes a check with an issue, and the loop goes on with the next
        // target.
        if (!fingerprint) {
            checks.push_back(failed(target, QStringLiteral("Original unreadable: ") + fileName(target.url)));
            continue;
        }
        if (isReusable(target, *fingerprint, cacheVersion)) {
            // No result goes with a reused check: the item already holds the verdict, and the
            // cached flag keeps it from being written again.
            checks.push_back({target.id, target.url, fingerprint, std::nullopt, std::nullopt, true});
            continue;
        }
        C2PAProvenanceResult result = verify(target.url, stop);
        // An unreadable file gives an absent second hash, which differs from the first and so
        // counts as a change too. The stop test comes first to spare a stopped run the second
        // hashing. In either case the verdict is dropped.
        if (stop.stop_requested() ||
            C2PAProvenanceService::contentFingerprint(target.url, stop) != fingerprint) {
            checks.push_back(failed(target, QStringLiteral("Original changed during verification: ") +
                                                fileName(target.url)));
            continue;
        }
        // Only the two states without a verdict become an issue, which keeps them from being
        // written. Invalid, tampered and no manifest are answers and pass without one.
        std::optional<QString> issue;
        if (result.state == C2PAProvenanceResult::State::unavailable ||
            result.state == C2PAProvenanceResult::State::indeterminate)
            issue = fileName(target.url) + QStringLiteral(": ") +
                    (result.detail ? *result.detail : QStringLiteral("Verification unavailable"));
        checks.push_back({target.id, target.url, fingerprint, std::move(result), std::move(issue), false});
    }
    return checks;
}

std::optional<BrowserItemMetadata> c2paCheckedMetadata(const BrowserItem &item, const C2PAItemCheck &check,
                                                       const std::string &cacheVersion, double now)
{
    // A check must not land on an item that now points to another file, so both id and address are
    // compared. The tests for result and fingerprint also guard the dereferences below.
    if (check.issue || check.cached || !check.result || !check.fingerprint || item.id != check.id ||
        !item.fileURL || *item.fileURL != check.url)
        return std::nullopt;
    BrowserItemMetadata metadata;
    if (item.metadata) {
        metadata = *item.metadata;
    } else {
        metadata.sourcePath = check.url.toLocalFile();
        metadata.loadedAt = now;
    }
    // Compares the old assessment's fingerprint, so it has to run before
    // sourceAttributedAssessment gets the record with the new one.
    const AIProvenanceImport base = baseImport(metadata, *check.fingerprint);
    const AIProvenanceImport &verdict = check.result->provenanceImport;
    AIProvenanceImport import;
    import.version = base.version;
    import.observations.reserve(base.observations.size() + verdict.observations.size());
    // Old claims go before the new ones come in, so repeated checks do not pile them up. A base of
    // three parser observations and two claims, with a verdict of four claims, gives seven
    // observations. Diagnostics come from the verdict alone.
    std::copy_if(base.observations.begin(), base.observations.end(), std::back_inserter(import.observations),
                 [](const auto &observation) { return !isClaim(observation); });
    import.observations.insert(import.observations.end(), verdict.observations.begin(),
                               verdict.observations.end());
    import.diagnostics = verdict.diagnostics;
    import.verificationState = stateText(check.result->state).toStdString();
    import.signerTrust = trustText(check.result->trust).toStdString();
    sourceAttributedAssessment(metadata, import, check.fingerprint->toStdString(), cacheVersion);
    // Equal metadata means there is nothing to write. An item that had no record gets the new one
    // in any case.
    if (item.metadata && metadata == *item.metadata)
        return std::nullopt;
    return metadata;
}

QString c2paCheckSummary(const std::vector<C2PAItemCheck> &checks)
{
    const auto reused =
        std::count_if(checks.begin(), checks.end(), [](const auto &check) { return check.cached; });
    QString text = QStringLiteral("Checked %1 originals; %2 unchanged assessments reused.")
                       .arg(qsizetype(checks.size()))
                       .arg(qsizetype(reused));
    const auto firstIssue =
        std::find_if(checks.begin(), checks.end(), [](const auto &check) { return check.issue.has_value(); });
    if (firstIssue != checks.end()) {
        const auto unavailable = std::count_if(checks.begin(), checks.end(),
                                               [](const auto &check) { return check.issue.has_value(); });
        // The issue text is filled in last: it holds a file name, and a percent sign with a digit
        // in it would be taken for a placeholder by a further arg call. With two issues the text
        // reads "2 unavailable:" followed by the first of them only.
        text += QStringLiteral(" %1 unavailable: %2").arg(qsizetype(unavailable)).arg(*firstIssue->issue);
    }
    return text;
}

} // namespace pondlark
