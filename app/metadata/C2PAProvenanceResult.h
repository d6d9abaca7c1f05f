// The outcome of one C2PA check of an original: integrity and signer verdicts, the verifier's
// codes and recorded actions, and the AI-origin verdict and claims read from its report.
#pragma once

#include "records/AIOriginAssessment.h"
#include "records/AIProvenanceImport.h"
#include "records/StoredText.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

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

template <> struct StoredTexts<C2PAProvenanceResult::State> {
    using S = C2PAProvenanceResult::State;
    static constexpr std::array<std::pair<S, std::string_view>, 6> table{{{S::valid, "valid"},
                                                                         {S::invalid, "invalid"},
                                                                         {S::tampered, "tampered"},
                                                                         {S::noManifest, "noManifest"},
                                                                         {S::unavailable, "unavailable"},
                                                                         {S::indeterminate, "indeterminate"}}};
};
template <> struct StoredTexts<C2PAProvenanceResult::Trust> {
    using T = C2PAProvenanceResult::Trust;
    static constexpr std::array<std::pair<T, std::string_view>, 3> table{
        {{T::trusted, "trusted"}, {T::untrusted, "untrusted"}, {T::unknown, "unknown"}}};
};

// The words of the verdicts, as the report's evidence line and the import carry them.
QString stateText(C2PAProvenanceResult::State state);
QString trustText(C2PAProvenanceResult::Trust trust);

} // namespace pondlark
