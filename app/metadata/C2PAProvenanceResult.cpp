// The words of the C2PA verdicts and the result of a check that read no report.
#include "metadata/C2PAProvenanceResult.h"

#include "metadata/AIProvenanceImportRules.h"

namespace pondlark {

namespace {
using State = C2PAProvenanceResult::State;
using Trust = C2PAProvenanceResult::Trust;
} // namespace

C2PAProvenanceResult C2PAProvenanceResult::withoutReport(State state, std::optional<QString> detail)
{
    C2PAProvenanceResult result;
    result.state = state;
    result.trust = Trust::unknown;
    result.detail = std::move(detail);
    result.provenanceImport = makeAIProvenanceImport({}, {});
    return result;
}

QString stateText(State state)
{
    return QString::fromLatin1(storedText(state));
}

QString trustText(Trust trust)
{
    return QString::fromLatin1(storedText(trust));
}

} // namespace pondlark
