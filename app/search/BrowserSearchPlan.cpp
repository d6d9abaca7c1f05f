// Search plans and item search texts. Texts are folded once per item and cached by the model,
// so matching is a lookup and a substring test per token.
#include "search/BrowserSearchPlan.h"

#include "items/BrowserText.h"
#include "metadata/AIOriginAssessmentRules.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "search/SearchRequest.h"
#include "search/SemanticQueryRanker.h"

namespace pondlark {

namespace {

void addPresent(QStringList &pieces, const std::optional<QString> &text)
{
    if (text)
        pieces.append(*text);
}

bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber();
}

} // namespace

BrowserSearchPlan::BrowserSearchPlan(const QString &trimmedQuery, bool lastTokenWholeWord,
                                     bool searchByMeaningByDefault)
{
    const std::optional<SemanticQueryRanker::ParsedQuery> meaning =
        SemanticQueryRanker::parseQuery(trimmedQuery, searchByMeaningByDefault);
    const SearchRequest request =
        SearchRequest::parse(utf8Text(trimmedQuery), meaning ? searchByMeaningByDefault : false);
    pathFilter = qtText(request.path);
    aiRequirement = request.aiRequirement;
    if (!meaning) {
        tokens = tokenizeSearchQuery(foldedText(qtText(request.text)));
        includesPaths = request.path.has_value() || trimmedQuery.contains(u'/');
        lastTokenIsWholeWord = lastTokenWholeWord;
        return;
    }
    semanticQuery = meaning->text;
    includesPaths = request.path.has_value();
    if (meaning->isImplicitSemantic) {
        tokens = tokenizeSearchQuery(foldedText(qtText(request.text)));
        lastTokenIsWholeWord = lastTokenWholeWord;
        isImplicitSemantic = true;
    }
}

bool BrowserSearchPlan::matches(const BrowserItem &item, const QString *cachedText,
                                const QString *cachedPathText,
                                const std::unordered_map<Uuid, QStringList> &semanticLabelsByItemID) const
{
    if (aiRequirement && !itemMeetsAIRequirement(item, *aiRequirement))
        return false;
    if (tokens.isEmpty())
        return true;
    QString computedText;
    const QString *itemText = cachedText;
    if (!itemText) {
        const auto labels = semanticLabelsByItemID.find(item.id);
        computedText = foldedText(
            browserSearchText(item, labels == semanticLabelsByItemID.end() ? QStringList() : labels->second));
        itemText = &computedText;
    }
    QString computedPath;
    const QString *pathText = nullptr;
    if (includesPaths) {
        pathText = cachedPathText;
        if (!pathText) {
            computedPath = foldedText(browserPathSearchText(item));
            pathText = &computedPath;
        }
    }
    for (qsizetype index = 0; index < tokens.size(); ++index) {
        const QString &token = tokens[index];
        const bool found =
            (lastTokenIsWholeWord && index == tokens.size() - 1)
                ? containsWholeWord(token, *itemText) || (pathText && containsWholeWord(token, *pathText))
                : itemText->contains(token) || (pathText && pathText->contains(token));
        if (!found)
            return false;
    }
    return true;
}

QStringList tokenizeSearchQuery(const QString &text)
{
    QStringList tokens;
    qsizetype start = -1;
    for (qsizetype index = 0; index <= text.size(); ++index) {
        const bool atSpace = index == text.size() || text[index].isSpace();
        if (atSpace && start >= 0) {
            tokens.append(text.mid(start, index - start));
            start = -1;
        } else if (!atSpace && start < 0) {
            start = index;
        }
    }
    return tokens;
}

bool containsWholeWord(const QString &needle, const QString &haystack)
{
    if (needle.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype hit = haystack.indexOf(needle, from);
        if (hit < 0)
            return false;
        const qsizetype end = hit + needle.size();
        const bool startsWord = hit == 0 || !isWordCharacter(haystack[hit - 1]);
        const bool endsWord = end >= haystack.size() || !isWordCharacter(haystack[end]);
        if (startsWord && endsWord)
            return true;
        from = hit + 1;
    }
}

bool itemCountsAsAIMedia(const BrowserItem &item)
{
    return item.metadata && countsAsAIMedia(effectiveAIOriginAssessment(*item.metadata));
}

bool itemMeetsAIRequirement(const BrowserItem &item, bool requirement)
{
    if (!item.metadata)
        return !requirement;
    return itemCountsAsAIMedia(item) == requirement;
}

QString browserSearchText(const BrowserItem &item, const QStringList &classificationLabels)
{
    QStringList pieces;
    pieces.append(item.title);
    pieces.append(item.colorLabelDisplayName());
    if (item.rating >= 1)
        pieces.append(QString::number(item.rating) + QStringLiteral(" stars"));
    pieces.append(classificationLabels);
    if (itemCountsAsAIMedia(item)) {
        pieces.append(QStringLiteral("AI"));
        pieces.append(QStringLiteral("AI media"));
        pieces.append(QStringLiteral("artificial intelligence"));
        pieces.append(QStringLiteral("generated media"));
    }
    pieces.append(item.keywords);
    pieces.append(item.people);
    pieces.append(item.categories);
    pieces.append(item.catalogSets);
    pieces.append(item.hierarchicalKeywords);
    addPresent(pieces, item.notes);
    if (item.metadata) {
        const BrowserItemMetadata &metadata = *item.metadata;
        for (const OptionalText *text : {&metadata.title,
                                                   &metadata.headline,
                                                   &metadata.caption,
                                                   &metadata.creator,
                                                   &metadata.copyright,
                                                   &metadata.location,
                                                   &metadata.city,
                                                   &metadata.state,
                                                   &metadata.country,
                                                   &metadata.credit,
                                                   &metadata.digitalSourceType,
                                                   &metadata.software,
                                                   &metadata.userComment,
                                                   &metadata.makerNote,
                                                   &metadata.aiGenerator,
                                                   &metadata.aiGenerationID,
                                                   &metadata.aiPrompt,
                                                   &metadata.aiMetadataSource,
                                                   &metadata.cameraMake,
                                                   &metadata.cameraModel,
                                                   &metadata.lens,
                                                   &metadata.colorSpace})
            addPresent(pieces, *text);
        pieces.append(metadata.keywords);
    }
    return pieces.join(u' ');
}

QString browserPathSearchText(const BrowserItem &item)
{
    QStringList pieces{item.title, item.subtitle};
    const std::optional<QString> sourcePath = item.metadata ? item.metadata->sourcePath : std::nullopt;
    if (item.fileURL)
        pieces.append(item.fileURL->path());
    else
        pieces.append(sourcePath.value_or(item.subtitle));
    if (item.fileURL)
        pieces.append(item.fileURL->path());
    addPresent(pieces, sourcePath);
    addPresent(pieces, item.sidecarPath);
    addPresent(pieces, item.volumeName);
    return pieces.join(u' ');
}

} // namespace pondlark
