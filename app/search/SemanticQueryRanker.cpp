// The meaning-search reading of a search text.
#include "search/SemanticQueryRanker.h"

#include "browser/BrowserText.h"
#include "search/SearchRequest.h"

namespace pondlark::SemanticQueryRanker {

std::optional<ParsedQuery> parseQuery(const QString &query, bool searchByMeaningByDefault)
{
    const QString trimmed = query.trimmed();
    const bool hasPrefix = trimmed.startsWith(QLatin1String("sem:"), Qt::CaseInsensitive);
    if (hasPrefix && !trimmed.mid(4).trimmed().isEmpty()) {
        // An explicit prefix never falls back to the implicit reading.
        const QString text = qtText(SearchRequest::parse(utf8Text(trimmed), false).text);
        if (text.isEmpty())
            return std::nullopt;
        return ParsedQuery{text, false};
    }
    if (!searchByMeaningByDefault || trimmed.isEmpty())
        return std::nullopt;
    const QString text = qtText(SearchRequest::parse(utf8Text(trimmed), true).text);
    if (text.isEmpty())
        return std::nullopt;
    return ParsedQuery{text, true};
}

} // namespace pondlark::SemanticQueryRanker
