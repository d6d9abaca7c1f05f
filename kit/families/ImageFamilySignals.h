// The matching signals of one image in a family ranking, derived once per run from its features:
// the normalised prompt and its tokens, the file stem, the family name the stem carries once stage
// words are removed, the stem without an upscale prefix, and the trimmed recorded identifiers.
#pragma once

#include "families/ImageFamilyFeatures.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pondlark {

struct ImageFamilySignals {
    ImageFamilyFeatures item;
    // The normalised words of the prompt joined with single spaces; empty without a prompt.
    std::string prompt;
    // The prompt had at most 4096 characters and 128 words, so prompt holds all of it.
    bool promptIsComplete = true;
    // The words of prompt with three or more characters, sorted by their bytes (the order of
    // their scalar values) without repeats.
    std::vector<std::string> tokens;
    // The file name without its extension, lower-cased.
    std::string stem;
    std::optional<std::string> family;
    // The stem with one leading upscale prefix removed.
    std::optional<std::string> filenameParent;
    std::optional<std::string> identifier;
    std::optional<std::string> parentIdentifier;

    // Characters are grapheme clusters; a prompt contributes at most its first 4096 of them and
    // 128 words.
    static constexpr std::size_t maxPromptCharacters = 4096;
    static constexpr std::size_t maxPromptWords = 128;

    // Words of file names that say what was done to an image rather than what it shows.
    static constexpr std::array<std::string_view, 23> stageWords{
        "image", "img",       "photo",     "picture", "untitled", "copy",   "edit",    "edited",
        "upscale", "upscaled", "magnific", "magnifics", "generated", "gemini", "fx",    "final",
        "export", "output",   "version",   "render",  "dsc",      "jpg",    "png"};
    // What upscalePrefixLength matches, in ICU's syntax, against a lower-cased stem.
    static constexpr std::string_view upscalePrefixPattern = "^magnifics?[_-]upscale[-_][a-z0-9]{12,}[-_]";

    explicit ImageFamilySignals(ImageFamilyFeatures features);
    ImageFamilySignals() = default;

    // The first 4096 characters lower-cased and split into maximal runs of letters and numbers
    // (by each character's first scalar), of which the first 128.
    static std::vector<std::string> normalizedWords(std::string_view text);

    // The length in bytes of the upscale prefix the stem starts with, if it starts with one. The
    // run of letters and digits and the separators around it share no character, so one forward
    // scan decides it.
    static std::optional<std::size_t> upscalePrefixLength(std::string_view stem);

    // The file name's stem: the last path component without its extension, not yet lower-cased.
    static std::string_view stemOf(std::string_view filename);

    friend bool operator==(const ImageFamilySignals &, const ImageFamilySignals &) = default;
};

// Speed switch, on by default: text of ASCII alone is split and lowered byte by byte (each byte a
// character, but a CR LF pair one), as the grapheme rules and ICU's lower case treat it, without
// ICU. Process-wide; benchmarks turn it off to measure what it gains.
void setSplitsASCIIPromptsDirectly(bool on);

} // namespace pondlark
