// Raw texts of the C2PA verdicts and the result of a check that read no report.
#include "metadata/C2PAProvenanceResult.h"

#include "metadata/AIProvenanceImportRules.h"

#include <array>

namespace pondlark {

namespace {

using State = C2PAProvenanceResult::State;
using Trust = C2PAProvenanceResult::Trust;

constexpr std::array<std::pair<State, const char *>, 6> stateTexts{{{State::valid, "valid"},
                                                                    {State::invalid, "invalid"},
                                                                    {State::tampered, "tampered"},
                                                                    {State::noManifest, "noManifest"},
                                                                    {State::unavailable, "unavailable"},
                                                                    {State::indeterminate, "indeterminate"}}};
constexpr std::array<std::pair<Trust, const char *>, 3> trustTexts{
    {{Trust::trusted, "trusted"}, {Trust::untrusted, "untrusted"}, {Trust::unknown, "unknown"}}};

template <class Value, std::size_t count>
QString textOf(const std::array<std::pair<Value, const char *>, count> &table, Value value)
{
    for (const auto &[entry, text] : table) {
        if (entry == value)
            return QString::fromLatin1(text);
    }
    return {};
}

template <class Value, std::size_t count>
std::optional<Value> valueOf(const std::array<std::pair<Value, const char *>, count> &table, const QString &text)
{
    for (const auto &[entry, name] : table) {
        if (text == QLatin1String(name))
            return entry;
    }
    return std::nullopt;
}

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
    return textOf(stateTexts, state);
}

QString trustText(Trust trust)
{
    return textOf(trustTexts, trust);
}

std::optional<State> stateFromText(const QString &text)
{
    return valueOf(stateTexts, text);
}

std::optional<Trust> trustFromText(const QString &text)
{
    return valueOf(trustTexts, text);
}

} // namespace pondlark
