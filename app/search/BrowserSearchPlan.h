// What the browser's search field asks for: the words to find, a path filter, an AI requirement
// and a search by meaning; and the two folded texts an item is searched in.
#pragma once

#include "items/BrowserItem.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pondlark {

struct BrowserSearchPlan {
    QStringList tokens;
    // The tokens as UTF-8, as the cached texts they are looked for in.
    std::vector<std::string> utf8Tokens;
    bool includesPaths = false;
    std::optional<QString> pathFilter;
    std::optional<bool> aiRequirement;
    bool lastTokenIsWholeWord = false;
    std::optional<QString> semanticQuery;
    bool isImplicitSemantic = false;

    // From the search text trimmed of white space; the flag tells whether the untrimmed text
    // ended in white space.
    BrowserSearchPlan(const QString &trimmedQuery, bool lastTokenIsWholeWord, bool searchByMeaningByDefault);

    // With the item's cached folded texts already looked up, none where none is cached; the
    // labels feed a search text that has to be made again.
    bool matches(const BrowserItem &item, std::optional<std::string_view> cachedText,
                 std::optional<std::string_view> cachedCatalogSetText, std::optional<std::string_view> cachedPathText,
                 const std::unordered_map<Uuid, QStringList> &semanticLabelsByItemID) const;
};

// Split at white space, empty pieces dropped.
QStringList tokenizeSearchQuery(const QString &text);
// A literal hit with neither a letter nor a number just before or just after it; both texts UTF-8.
bool containsWholeWord(std::string_view needle, std::string_view haystack);
// True: AI media only; false: anything else. An item without metadata is not AI media.
bool itemMeetsAIRequirement(const BrowserItem &item, bool requirement);
bool itemCountsAsAIMedia(const BrowserItem &item);

// Unfolded: names, label, rating, labels, AI words, keywords and the rest, notes, metadata texts.
// The catalog sets are searched in a text of their own, so that renaming or deleting a set held
// by many items folds no item's text again.
QString browserSearchText(const BrowserItem &item, const QStringList &classificationLabels);
// The same for a caller that has decided itemCountsAsAIMedia already: the decision weighs the
// item's whole provenance and costs more than the rest of the text.
QString browserSearchText(const BrowserItem &item, const QStringList &classificationLabels, bool countsAsAIMedia);
// Folded: the catalog sets, space-separated.
std::string foldedCatalogSetSearchText(const QStringList &catalogSets);
// Unfolded: title, subtitle, location, file path, source path, sidecar path, volume.
QString browserPathSearchText(const BrowserItem &item);
// The two texts folded as the search caches hold them: foldedUTF8Text of the texts above.
std::string foldedBrowserSearchText(const BrowserItem &item, const QStringList &classificationLabels);
std::string foldedBrowserSearchText(const BrowserItem &item, const QStringList &classificationLabels,
                                    bool countsAsAIMedia);
std::string foldedBrowserPathSearchText(const BrowserItem &item);

// Speed switch, on by default: texts of ASCII alone are joined and lowered straight into UTF-8,
// instead of being joined as a QString, converted and then folded. Process-wide; benchmarks turn
// it off to measure what it gains.
void setFoldsSearchTextsDirectly(bool on);

} // namespace pondlark
