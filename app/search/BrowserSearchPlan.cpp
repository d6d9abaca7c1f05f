// Search plans and item search texts. Texts are folded once per item and cached by the model,
// so matching is a lookup and a substring test per token.
#include "search/BrowserSearchPlan.h"

#include "items/BrowserText.h"
#include "metadata/HeuristicAIOriginAssessment.h"
#include "search/SearchRequest.h"
#include "search/SemanticQueryRanker.h"

#include <atomic>

namespace pondlark {

namespace {

// Pieces joined by single spaces, empty ones included, as QStringList::join gives them: built in
// one text, without a list of copies that grows and is joined afterwards.
// What every way of joining the pieces shares: a list piece by piece, an absent text left out.
template <class Joined> class JoinedPieces {
public:
    void add(const QStringList &pieces)
    {
        for (const QString &piece : pieces)
            joined().add(QStringView(piece));
    }
    void addPresent(const OptionalText &text)
    {
        if (text)
            readHeldText(text.view(), [&](auto view) { joined().add(view); });
    }

private:
    Joined &joined() { return static_cast<Joined &>(*this); }
};

class SpaceJoinedText : public JoinedPieces<SpaceJoinedText> {
public:
    using JoinedPieces::add;
    // Room for most items' texts at once, so that the appends seldom grow it.
    SpaceJoinedText() { text_.reserve(512); }
    void add(QStringView piece) { addPiece(piece); }
    void add(QLatin1StringView piece) { addPiece(piece); }
    void add(const LocalPathParts &path)
    {
        readHeldText(path.folder, [&](auto view) { add(view); });
        text_.append(u'/');
        readHeldText(path.name, [&](auto view) { text_.append(view); });
    }
    QString take() { return std::move(text_); }

private:
    // Latin-1 or UTF-16 alike.
    template <class View> void addPiece(View piece)
    {
        if (!first_)
            text_.append(u' ');
        first_ = false;
        text_.append(piece);
    }
    QString text_;
    bool first_ = true;
};

std::atomic<bool> foldsSearchTextsDirectly{true};

// The same pieces joined straight into UTF-8 with their capitals lowered, for as long as they hold
// ASCII alone: their folded text is then exactly that. The first other character gives up, and the
// text is folded as a whole instead. The pieces gather in a buffer the thread keeps, so that the
// text costs one allocation of its own length.
class FoldedASCIIText : public JoinedPieces<FoldedASCIIText> {
public:
    using JoinedPieces::add;
    FoldedASCIIText() : text_(scratch()) { text_.clear(); }
    void add(QStringView piece) { addPiece(piece); }
    void add(QLatin1StringView piece) { addPiece(piece); }
    void add(const LocalPathParts &path)
    {
        readHeldText(path.folder, [&](auto view) { add(view); });
        if (gaveUp_)
            return;
        text_.push_back('/');
        readHeldText(path.name, [&](auto view) { append(view); });
    }
    std::optional<std::string> take() const
    {
        return gaveUp_ ? std::nullopt : std::optional<std::string>(std::in_place, text_);
    }

private:
    template <class View> void addPiece(View piece)
    {
        if (gaveUp_)
            return;
        if (!first_)
            text_.push_back(' ');
        first_ = false;
        append(piece);
    }
    // Latin-1 or UTF-16 alike.
    template <class View> void append(View piece)
    {
        // A test of the whole piece, then a plain store per character: two loops without an exit
        // on the way, which the compiler runs several characters at a time.
        const auto *units = unitsOf(piece);
        const auto count = std::size_t(piece.size());
        char16_t seen = 0;
        for (std::size_t index = 0; index < count; ++index)
            seen |= units[index];
        if (seen >= 0x80) {
            gaveUp_ = true;
            return;
        }
        const std::size_t start = text_.size();
        text_.resize(start + count);
        char *out = text_.data() + start;
        for (std::size_t index = 0; index < count; ++index) {
            const auto unit = char16_t(units[index]);
            out[index] = char(char16_t(unit - u'A') < 26 ? unit + (u'a' - u'A') : unit);
        }
    }
    static const char16_t *unitsOf(QStringView piece) { return piece.utf16(); }
    static const unsigned char *unitsOf(QLatin1StringView piece)
    {
        return reinterpret_cast<const unsigned char *>(piece.data());
    }
    static std::string &scratch()
    {
        thread_local std::string buffer;
        return buffer;
    }
    std::string &text_;
    bool first_ = true;
    bool gaveUp_ = false;
};

// The code point of the UTF-8 sequence that starts at start. A code point beyond the basic plane
// is never a word character, as a lone half of its UTF-16 pair is not.
bool isWordCharacterAt(std::string_view text, std::size_t start)
{
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80)
        return QChar::isLetterOrNumber(char32_t(lead));
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length == 4 || start + length > text.size())
        return false;
    char32_t point = lead & (length == 3 ? 0x0F : 0x1F);
    for (std::size_t index = 1; index < length; ++index)
        point = (point << 6) | (static_cast<unsigned char>(text[start + index]) & 0x3F);
    return QChar::isLetterOrNumber(point);
}

// The start of the UTF-8 sequence that ends just before end.
std::size_t previousCharacterStart(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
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
        utf8Tokens = utf8Texts(tokens);
        includesPaths = request.path.has_value() || trimmedQuery.contains(u'/');
        lastTokenIsWholeWord = lastTokenWholeWord;
        return;
    }
    semanticQuery = meaning->text;
    includesPaths = request.path.has_value();
    if (meaning->isImplicitSemantic) {
        tokens = tokenizeSearchQuery(foldedText(qtText(request.text)));
        utf8Tokens = utf8Texts(tokens);
        lastTokenIsWholeWord = lastTokenWholeWord;
        isImplicitSemantic = true;
    }
}

bool BrowserSearchPlan::matches(const BrowserItem &item, std::optional<std::string_view> cachedText,
                                std::optional<std::string_view> cachedCatalogSetText,
                                std::optional<std::string_view> cachedPathText,
                                const std::unordered_map<Uuid, QStringList> &semanticLabelsByItemID) const
{
    if (aiRequirement && !itemMeetsAIRequirement(item, *aiRequirement))
        return false;
    if (tokens.isEmpty())
        return true;
    std::string computedText;
    if (!cachedText) {
        const auto labels = semanticLabelsByItemID.find(item.id);
        computedText =
            foldedBrowserSearchText(item, labels == semanticLabelsByItemID.end() ? QStringList() : labels->second);
    }
    const std::string_view itemText = cachedText ? *cachedText : computedText;
    std::string computedSets;
    if (!cachedCatalogSetText)
        computedSets = foldedCatalogSetSearchText(item.catalogSets);
    const std::string_view setText = cachedCatalogSetText ? *cachedCatalogSetText : computedSets;
    std::string computedPath;
    std::optional<std::string_view> pathText;
    if (includesPaths) {
        if (!cachedPathText)
            computedPath = foldedBrowserPathSearchText(item);
        pathText = cachedPathText ? *cachedPathText : computedPath;
    }
    // A UTF-8 needle matches only at the start of a character, so a byte search finds what a
    // search of the same texts in UTF-16 finds. A token holds no space and the texts' pieces are
    // joined by spaces, so no hit spans two pieces: the sets, apart from the rest of the words,
    // find what one text of all of them would.
    for (std::size_t index = 0; index < utf8Tokens.size(); ++index) {
        const std::string &token = utf8Tokens[index];
        const bool found =
            (lastTokenIsWholeWord && index == utf8Tokens.size() - 1)
                ? containsWholeWord(token, itemText) || containsWholeWord(token, setText) ||
                      (pathText && containsWholeWord(token, *pathText))
                : itemText.find(token) != std::string_view::npos || setText.find(token) != std::string_view::npos ||
                      (pathText && pathText->find(token) != std::string_view::npos);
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

bool containsWholeWord(std::string_view needle, std::string_view haystack)
{
    if (needle.empty())
        return false;
    std::size_t from = 0;
    while (true) {
        const std::size_t hit = haystack.find(needle, from);
        if (hit == std::string_view::npos)
            return false;
        const std::size_t end = hit + needle.size();
        const bool startsWord = hit == 0 || !isWordCharacterAt(haystack, previousCharacterStart(haystack, hit));
        const bool endsWord = end >= haystack.size() || !isWordCharacterAt(haystack, end);
        if (startsWord && endsWord)
            return true;
        from = hit + 1;
    }
}

bool itemCountsAsAIMedia(const BrowserItem &item)
{
    return item.metadata && countsAsAIMedia(*item.metadata);
}

bool itemMeetsAIRequirement(const BrowserItem &item, bool requirement)
{
    if (!item.metadata)
        return !requirement;
    return itemCountsAsAIMedia(item) == requirement;
}

QString browserSearchText(const BrowserItem &item, const QStringList &classificationLabels)
{
    return browserSearchText(item, classificationLabels, itemCountsAsAIMedia(item));
}

namespace {

template <class Pieces>
void addSearchPieces(Pieces &pieces, const BrowserItem &item, const QStringList &classificationLabels,
                     bool countsAsAIMedia)
{
    pieces.add(item.title);
    pieces.add(item.colorLabelDisplayName());
    if (item.rating >= 1)
        pieces.add(QString::number(item.rating) + QStringLiteral(" stars"));
    pieces.add(classificationLabels);
    if (countsAsAIMedia) {
        pieces.add(u"AI");
        pieces.add(u"AI media");
        pieces.add(u"artificial intelligence");
        pieces.add(u"generated media");
    }
    pieces.add(item.keywords);
    pieces.add(item.people);
    pieces.add(item.categories);
    pieces.add(item.hierarchicalKeywords);
    pieces.addPresent(item.notes);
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
            pieces.addPresent(*text);
        pieces.add(metadata.keywords);
    }
}

template <class Pieces> void addPathPieces(Pieces &pieces, const BrowserItem &item)
{
    pieces.add(item.title);
    pieces.add(item.subtitle);
    const OptionalText noSourcePath;
    const OptionalText &sourcePath = item.metadata ? item.metadata->sourcePath : noSourcePath;
    if (const std::optional<LocalPathParts> parts = item.fileURL.localPathParts()) {
        // Twice, as the text has always held it; the parts are the path, without making it.
        pieces.add(*parts);
        pieces.add(*parts);
    } else if (item.fileURL) {
        const QString path = item.fileURL->path();
        pieces.add(path);
        pieces.add(path);
    } else {
        readHeldText(sourcePath ? sourcePath.view() : QAnyStringView(item.subtitle),
                     [&](auto view) { pieces.add(view); });
    }
    pieces.addPresent(sourcePath);
    pieces.addPresent(item.sidecarPath);
    pieces.addPresent(item.volumeName);
}

template <class AddPieces> std::optional<std::string> foldedDirectly(AddPieces &&addPieces)
{
    if (!foldsSearchTextsDirectly.load(std::memory_order_relaxed))
        return std::nullopt;
    FoldedASCIIText pieces;
    addPieces(pieces);
    return pieces.take();
}

} // namespace

QString browserSearchText(const BrowserItem &item, const QStringList &classificationLabels, bool countsAsAIMedia)
{
    SpaceJoinedText pieces;
    addSearchPieces(pieces, item, classificationLabels, countsAsAIMedia);
    return pieces.take();
}

std::string foldedBrowserSearchText(const BrowserItem &item, const QStringList &classificationLabels,
                                    bool countsAsAIMedia)
{
    if (std::optional<std::string> text = foldedDirectly(
            [&](FoldedASCIIText &pieces) { addSearchPieces(pieces, item, classificationLabels, countsAsAIMedia); }))
        return std::move(*text);
    return foldedUTF8Text(browserSearchText(item, classificationLabels, countsAsAIMedia));
}

std::string foldedBrowserSearchText(const BrowserItem &item, const QStringList &classificationLabels)
{
    return foldedBrowserSearchText(item, classificationLabels, itemCountsAsAIMedia(item));
}

std::string foldedCatalogSetSearchText(const QStringList &catalogSets)
{
    return foldedUTF8Text(catalogSets.join(u' '));
}

QString browserPathSearchText(const BrowserItem &item)
{
    SpaceJoinedText pieces;
    addPathPieces(pieces, item);
    return pieces.take();
}

std::string foldedBrowserPathSearchText(const BrowserItem &item)
{
    if (std::optional<std::string> text = foldedDirectly([&](FoldedASCIIText &pieces) { addPathPieces(pieces, item); }))
        return std::move(*text);
    return foldedUTF8Text(browserPathSearchText(item));
}

void setFoldsSearchTextsDirectly(bool on)
{
    foldsSearchTextsDirectly.store(on, std::memory_order_relaxed);
}

} // namespace pondlark
