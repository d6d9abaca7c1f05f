// The outcome of one C2PA check of an original: integrity and signer verdicts, the verifier's
// codes and recorded actions, and the AI-origin verdict and claims read from its report.
#pragma once

#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pondlark {

struct C2PAProvenanceResult {
    enum class State { valid, invalid, tampered, noManifest, unavailable, indeterminate };
    enum class Trust { trusted, untrusted, unknown };

    State state = State::indeterminate;
    Trust trust = Trust::unknown;
    std::optional<QString> detail;
    QStringList validationCodes;
    QStringList history;
    std::optional<AIOriginAssessment> assessment;
    AIProvenanceImport provenanceImport;

    // A result that read no report: unknown trust, no codes, history or verdict, an empty import.
    static C2PAProvenanceResult withoutReport(State state, std::optional<QString> detail);

    friend bool operator==(const C2PAProvenanceResult &, const C2PAProvenanceResult &) = default;
};

QString stateText(C2PAProvenanceResult::State state);
QString trustText(C2PAProvenanceResult::Trust trust);
std::optional<C2PAProvenanceResult::State> stateFromText(const QString &text);
std::optional<C2PAProvenanceResult::Trust> trustFromText(const QString &text);

} // namespace pondlark
