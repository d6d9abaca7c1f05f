// Parsing of search texts. Filter words fold in the root locale, so a Turkish locale still reads
// IS:AI as the AI filter.
#include "search/SearchRequest.h"

#include "records/UnicodeText.h"

namespace pondlark {

namespace {

// Turns one search text into a SearchRequest. The trimmed query first loses a leading "sem:", then
// tokenize cuts the rest into tokens and filterWord classifies each by its folded form, while the
// token as typed supplies the value of a path or type filter. Tokens that are no filter are joined
// into the free text. File types pass through normalizedFileType both when a request is parsed and
// when a type is matched against it, so both sides compare in one spelling.
enum class FilterWord { aiTrue, aiFalse, path, type, none };

FilterWord filterWord(std::string_view foldedToken)
{
    static constexpr std::array<std::string_view, 5> aiTrue{"is:ai", "ai:true", "ai:yes", "ai:1", "type:ai"};
    static constexpr std::array<std::string_view, 7> aiFalse{"is:non-ai", "is:nonai",    "ai:false",  "ai:no",
                                                             "ai:0",      "type:non-ai", "type:nonai"};
    for (const std::string_view word : aiTrue) {
        if (foldedToken == word)
            return FilterWord::aiTrue;
    }
    for (const std::string_view word : aiFalse) {
        if (foldedToken == word)
            return FilterWord::aiFalse;
    }
    // The exact words are tried first because "type:ai" also starts with "type:" and would
    // otherwise be read as a file type called ai.
    if (foldedToken.starts_with("path:"))
        return FilterWord::path;
    if (foldedToken.starts_with("type:"))
        return FilterWord::type;
    return FilterWord::none;
}

// The token as written after its "path:" or "type:" word. Folding never makes a colon and never
// removes one, so the first colon of the token is the one that ends the filter word, even when
// its letters were written decomposed or in another case.
std::string_view filterValue(std::string_view token)
{
    const std::size_t colon = token.find(':');
    return colon == std::string_view::npos ? std::string_view{} : token.substr(colon + 1);
}

bool isTypeSeparator(char32_t character)
{
    return character == U'/' || character == U',' || character == U'|' || character == U'+' ||
           text::isWhitespaceOrNewline(character);
}

} // namespace

SearchRequest SearchRequest::parse(std::string_view query, bool semantic)
{
    SearchRequest request;
    request.rawQuery = std::string(query);
    request.semantic = semantic;

    std::string remaining = text::trimmed(query);
    const std::u32string points = text::codePoints(remaining);
    // The prefix is measured in code points and compared in lower case, so "SEM: sea" leaves "sea"
    // once the second trim has dropped the space.
    if (points.size() >= 4 && text::lowercased(text::utf8(points.substr(0, 4))) == "sem:") {
        remaining = text::trimmed(text::utf8(std::u32string_view(points).substr(4)));
        request.semantic = true;
    }

    std::vector<std::string> words;
    for (const std::string &token : tokenize(remaining)) {
        // Only the classification sees the folded token; the value is cut from the token as typed,
        // so a path keeps its case and accents.
        switch (filterWord(text::folded(token))) {
        case FilterWord::aiTrue:
            // The last AI word wins, so "is:ai ai:no" ends as false. A later path replaces an
            // earlier one too, while file types add up.
            request.aiRequirement = true;
            break;
        case FilterWord::aiFalse:
            request.aiRequirement = false;
            break;
        case FilterWord::path:
            // A bare "path:" stores an empty string, which is present and so differs from no path
            // filter.
            request.path = unquoted(filterValue(token));
            break;
        case FilterWord::type:
            request.fileTypes.merge(parseFileTypes(filterValue(token)));
            break;
        case FilterWord::none:
            words.push_back(token);
            break;
        }
    }

    for (const std::string &word : words) {
        if (!request.text.empty())
            request.text.push_back(' ');
        request.text += word;
    }
    return request;
}

bool SearchRequest::matchesFileType(std::string_view fileType) const
{
    if (fileTypes.empty())
        return true;
    const std::optional<std::string> normalized = normalizedFileType(fileType);
    return normalized && fileTypes.contains(*normalized);
}

std::vector<std::string> SearchRequest::tokenize(std::string_view text)
{
    std::vector<std::string> tokens;
    std::u32string current;
    // Holds the quote character that is open, or 0. The other quote character is then ordinary
    // text, and an unclosed quote runs to the end.
    char32_t openQuote = 0;
    const auto finishToken = [&] {
        if (!current.empty())
            tokens.push_back(text::utf8(current));
        current.clear();
    };
    for (const char32_t character : text::codePoints(text)) {
        if (openQuote != 0) {
            if (character == openQuote)
                openQuote = 0;
            else
                current.push_back(character);
        } else if (character == U'"' || character == U'\'') {
            // A quote may open inside a token, so path:"My Trips" stays one token and comes out as
            // path:My Trips.
            openQuote = character;
        } else if (text::isWhitespaceOrNewline(character)) {
            finishToken();
        } else {
            current.push_back(character);
        }
    }
    finishToken();
    return tokens;
}

// At least two characters are required, so a lone quote is kept, while a pair with nothing between
// gives an empty text.
std::string SearchRequest::unquoted(std::string_view text)
{
    // Both quote characters are single bytes, so the ends can be checked bytewise.
    if (text.size() > 1 && text.front() == text.back() && (text.front() == '"' || text.front() == '\''))
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

std::optional<std::string> SearchRequest::normalizedFileType(std::string_view text)
{
    std::string type = text::trimmed(text);
    if (type.starts_with('.'))
        type.erase(0, 1);
    if (type.empty())
        return std::nullopt;
    type = text::folded(type);
    // A lone combining mark folds away to nothing; an empty type would match no item at all.
    if (type.empty())
        return std::nullopt;
    // The aliases are compared after folding, so ".JPEG" also becomes "jpg".
    if (type == "jpeg")
        return "jpg";
    if (type == "tiff")
        return "tif";
    if (type == "heif")
        return "heic";
    return type;
}

std::set<std::string> SearchRequest::parseFileTypes(std::string_view text)
{
    std::set<std::string> types;
    std::u32string piece;
    const auto finishPiece = [&] {
        // Empty pieces between neighbouring separators normalise to nothing and are dropped: "jpg,
        // .PNG||" gives jpg and png.
        if (std::optional<std::string> type = normalizedFileType(text::utf8(piece)))
            types.insert(std::move(*type));
        piece.clear();
    };
    for (const char32_t character : text::codePoints(text)) {
        if (isTypeSeparator(character))
            finishPiece();
        else
            piece.push_back(character);
    }
    finishPiece();
    return types;
}

} // namespace pondlark
