// Each tier adds weight / (60 + position) for the items it matches, best grade first.
#include "search/SemanticMetadataRanker.h"

#include "items/BrowserText.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

namespace pondlark::SemanticMetadataRanker {

namespace {

QString extensionOf(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const QString last = name.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot <= 0 ? QString() : last.mid(dot + 1);
}

QString withoutExtension(const QString &name)
{
    const QString last = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = last.lastIndexOf(u'.');
    return dot <= 0 ? last : last.left(dot);
}

bool passes(const SearchRequest &request, const Candidate &candidate)
{
    if (request.aiRequirement && candidate.isAIMedia != request.aiRequirement)
        return false;
    if (!request.fileTypes.empty()) {
        const QString nameExtension = extensionOf(candidate.fileName);
        bool accepted = false;
        if (!nameExtension.isEmpty())
            accepted = request.matchesFileType(utf8Text(nameExtension));
        else if (candidate.path) {
            const QString pathExtension = extensionOf(*candidate.path);
            accepted = !pathExtension.isEmpty() && request.matchesFileType(utf8Text(pathExtension));
        }
        if (!accepted)
            return false;
    }
    if (request.path) {
        const QString haystack = foldedSearchText(candidate.path.value_or(candidate.fileName));
        if (!haystack.contains(foldedSearchText(qtText(*request.path))))
            return false;
    }
    return true;
}

void addPresent(QStringList &texts, const std::optional<QString> &text)
{
    if (text)
        texts.push_back(*text);
}

QStringList tierTexts(int tier, const Candidate &candidate)
{
    QStringList texts;
    switch (tier) {
    case 0:
        texts = {candidate.fileName, withoutExtension(candidate.fileName)};
        break;
    case 1:
        texts = candidate.keywords;
        break;
    case 2:
        addPresent(texts, candidate.title);
        addPresent(texts, candidate.headline);
        addPresent(texts, candidate.caption);
        break;
    case 3:
        addPresent(texts, candidate.prompt);
        break;
    default:
        addPresent(texts, candidate.creator);
        addPresent(texts, candidate.software);
        break;
    }
    return texts;
}

constexpr std::array<double, 5> tierWeights{12.0, 8.0, 6.0, 4.0, 2.0};

} // namespace

QString foldedSearchText(const QString &text)
{
    const QString folded = foldedText(text).toLower();
    QString result;
    result.reserve(folded.size());
    bool previousOutside = false;
    for (const char32_t scalar : folded.toUcs4()) {
        const bool alphanumeric = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
        if (alphanumeric) {
            result += QString::fromUcs4(&scalar, 1);
            previousOutside = false;
        } else if (!previousOutside) {
            result += u' ';
            previousOutside = true;
        }
    }
    return result.trimmed();
}

std::optional<int> matchGrade(const QString &foldedQuery, const QStringList &tokens, const QStringList &texts)
{
    std::optional<int> best;
    for (const QString &text : texts) {
        const QString folded = foldedSearchText(text);
        if (folded.isEmpty())
            continue;
        std::optional<int> grade;
        if (folded == foldedQuery)
            grade = 0;
        else if (folded.contains(foldedQuery))
            grade = 1;
        else if (std::all_of(tokens.begin(), tokens.end(), [&](const QString &token) { return folded.contains(token); }))
            grade = 2;
        else if (std::any_of(tokens.begin(), tokens.end(), [&](const QString &token) { return folded.contains(token); }))
            grade = 3;
        if (grade && (!best || *grade < *best))
            best = grade;
    }
    return best;
}

std::vector<RankedCandidate> rank(const SearchRequest &request, const std::vector<Candidate> &candidates,
                                  std::int64_t limit, std::stop_token stop)
{
    if (limit < 1)
        return {};
    std::vector<const Candidate *> passed;
    for (const Candidate &candidate : candidates) {
        if (passes(request, candidate))
            passed.push_back(&candidate);
    }
    if (passed.empty())
        return {};
    const QString query = foldedSearchText(qtText(request.text));
    const auto byID = [](const Uuid &left, const Uuid &right) { return left < right; };
    std::vector<RankedCandidate> ranked;
    if (query.isEmpty()) {
        std::vector<std::pair<QString, const Candidate *>> named;
        for (const Candidate *candidate : passed)
            named.emplace_back(foldedSearchText(candidate->fileName), candidate);
        std::sort(named.begin(), named.end(), [&](const auto &left, const auto &right) {
            if (left.first != right.first)
                return left.first < right.first;
            return byID(left.second->itemID, right.second->itemID);
        });
        const auto count = std::min<std::size_t>(named.size(), std::size_t(limit));
        for (std::size_t index = 0; index < count; ++index)
            ranked.push_back({named[index].second->itemID, double(named.size() - index)});
        return ranked;
    }
    QStringList tokens = query.split(u' ', Qt::SkipEmptyParts);
    std::unordered_map<Uuid, double> scores;
    for (std::size_t tier = 0; tier < tierWeights.size(); ++tier) {
        if (stop.stop_requested())
            break;
        std::vector<std::pair<int, Uuid>> graded;
        for (const Candidate *candidate : passed) {
            if (stop.stop_requested())
                break;
            if (const std::optional<int> grade = matchGrade(query, tokens, tierTexts(int(tier), *candidate)))
                graded.emplace_back(*grade, candidate->itemID);
        }
        std::sort(graded.begin(), graded.end());
        for (std::size_t position = 0; position < graded.size(); ++position)
            scores[graded[position].second] += tierWeights[tier] / (60.0 + double(position + 1));
    }
    for (const auto &[id, score] : scores)
        ranked.push_back({id, score});
    std::sort(ranked.begin(), ranked.end(), [&](const RankedCandidate &left, const RankedCandidate &right) {
        return left.score != right.score ? left.score > right.score : byID(left.itemID, right.itemID);
    });
    if (ranked.size() > std::size_t(limit))
        ranked.resize(std::size_t(limit));
    return ranked;
}

} // namespace pondlark::SemanticMetadataRanker
