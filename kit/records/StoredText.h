// Enumerations are stored by fixed texts; each enumeration lists its cases and texts in one
// constexpr table (a specialisation of StoredTexts), and these two lookups serve them all.
#pragma once

#include <optional>
#include <string_view>

namespace pondlark {

// Specialise with `static constexpr std::array<std::pair<E, std::string_view>, N> table`.
template <class E> struct StoredTexts;

template <class E> constexpr std::string_view storedText(E value)
{
    for (const auto &[entry, text] : StoredTexts<E>::table) {
        if (entry == value)
            return text;
    }
    return {};
}

// Exact, case-sensitive match of a stored text; no match gives no value.
template <class E> constexpr std::optional<E> fromStoredText(std::string_view text)
{
    for (const auto &[entry, stored] : StoredTexts<E>::table) {
        if (stored == text)
            return entry;
    }
    return std::nullopt;
}

} // namespace pondlark
