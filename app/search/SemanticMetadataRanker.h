// The text half of a hybrid search: items ordered by how well their file name, keywords,
// descriptive fields, prompt and credits match the query, tier by tier.
#pragma once

#include "records/Uuid.h"
#include "search/SearchRequest.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stop_token>
#include <vector>

namespace pondlark::SemanticMetadataRanker {

struct Candidate {
    Uuid itemID;
    QString fileName;
    std::optional<QString> path;
    std::optional<bool> isAIMedia;
    std::optional<QString> title;
    std::optional<QString> headline;
    std::optional<QString> caption;
    QStringList keywords;
    std::optional<QString> prompt;
    std::optional<QString> creator;
    std::optional<QString> software;
    friend bool operator==(const Candidate &, const Candidate &) = default;
};

struct RankedCandidate {
    Uuid itemID;
    double score = 0;
    friend bool operator==(const RankedCandidate &, const RankedCandidate &) = default;
};

inline constexpr std::size_t tierCount = 5;

// A candidate with every text the ranker compares already folded, so that a window folds an
// item's texts once per change of its items rather than once per search.
struct FoldedCandidate {
    Uuid itemID;
    std::optional<bool> isAIMedia;
    // The extensions as written, for the type filter.
    QString fileNameExtension;
    QString pathExtension;
    QString foldedFileName;
    // The folded path, or the folded file name without a path, for the path filter.
    QString foldedPath;
    // Per tier, the folded texts that are not empty.
    std::array<QStringList, tierCount> tierTexts;
};
FoldedCandidate foldCandidate(const Candidate &candidate);

// Best first, at most limit. A stop request ends the matching early; what was scored is returned.
std::vector<RankedCandidate> rank(const SearchRequest &request, const std::vector<Candidate> &candidates,
                                  std::int64_t limit, std::stop_token stop = {});
std::vector<RankedCandidate> rank(const SearchRequest &request, const std::vector<const FoldedCandidate *> &candidates,
                                  std::int64_t limit, std::stop_token stop = {});

// Case and diacritics folded, lower case, every run of non-alphanumerics one space, trimmed.
QString foldedSearchText(const QString &text);

// 0 equal, 1 contains the query, 2 contains every token, 3 contains a token; none otherwise.
std::optional<int> matchGrade(const QString &foldedQuery, const QStringList &tokens, const QStringList &texts);

} // namespace pondlark::SemanticMetadataRanker
