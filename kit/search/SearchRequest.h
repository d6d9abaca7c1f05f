// The parsed form of one search text: free words, the "sem:" prefix and the AI-origin, path and
// file-type filter tokens; and the search modes the user chooses among.
#pragma once

#include "records/StoredText.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pondlark {

enum class SearchMode { keyword, semantic, hybrid };

template <> struct StoredTexts<SearchMode> {
    static constexpr std::array<std::pair<SearchMode, std::string_view>, 3> table{{
        {SearchMode::keyword, "keyword"},
        {SearchMode::semantic, "semantic"},
        {SearchMode::hybrid, "hybrid"},
    }};
};

inline constexpr std::array<SearchMode, 3> allSearchModes{SearchMode::keyword, SearchMode::semantic,
                                                          SearchMode::hybrid};

struct SearchRequest {
    std::string rawQuery;
    std::string text;
    bool semantic = false;
    std::optional<bool> aiRequirement;
    std::optional<std::string> path;
    std::set<std::string> fileTypes;

    // Never fails; a "sem:" prefix makes the request semantic whatever the argument says.
    static SearchRequest parse(std::string_view query, bool semantic = false);

    // True for every type when no type is asked for; otherwise the normalised type must be one of them.
    bool matchesFileType(std::string_view fileType) const;

    // Splits at white space outside ASCII double quotes and apostrophes, dropping the quotes.
    static std::vector<std::string> tokenize(std::string_view text);
    // Strips one pair of matching ASCII quotes around the whole text, nothing else.
    static std::string unquoted(std::string_view text);
    // Folded, without one leading ".", with jpeg, tiff and heif mapped to jpg, tif and heic.
    static std::optional<std::string> normalizedFileType(std::string_view text);
    // A list separated by white space, "/", ",", "|" or "+".
    static std::set<std::string> parseFileTypes(std::string_view text);

    friend bool operator==(const SearchRequest &, const SearchRequest &) = default;
};

} // namespace pondlark
