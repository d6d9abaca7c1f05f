// How a search text asks for a search by meaning: explicitly with "sem:", or implicitly when the
// user searches by meaning by default.
#pragma once

#include <QString>

#include <optional>

namespace pondlark {

namespace SemanticQueryRanker {

struct ParsedQuery {
    // The words to search by meaning, without the filter words.
    QString text;
    bool isImplicitSemantic = false;
    friend bool operator==(const ParsedQuery &, const ParsedQuery &) = default;
};

// Nothing when the text asks for no search by meaning or leaves no words to search for.
std::optional<ParsedQuery> parseQuery(const QString &query, bool searchByMeaningByDefault);

} // namespace SemanticQueryRanker

} // namespace pondlark
