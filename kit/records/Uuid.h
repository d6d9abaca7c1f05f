// The identifier of items, entries, presentations, grants and smart sets: a 128-bit UUID whose
// text is always the upper-case canonical 8-4-4-4-12 form.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pondlark {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    explicit constexpr Uuid(const Bytes &bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();
    // Strict parse of the 36-character hyphenated form, either letter case; anything else is absent.
    static std::optional<Uuid> parse(std::string_view text);

    std::string uuidString() const;
    const Bytes &bytes() const { return bytes_; }

    // As two words: the defaulted comparison calls memcmp, which a walk over many ids pays for
    // each one.
    friend constexpr bool operator==(const Uuid &a, const Uuid &b)
    {
        const auto first = std::bit_cast<std::array<std::uint64_t, 2>>(a.bytes_);
        const auto second = std::bit_cast<std::array<std::uint64_t, 2>>(b.bytes_);
        return ((first[0] ^ second[0]) | (first[1] ^ second[1])) == 0;
    }
    friend constexpr auto operator<=>(const Uuid &, const Uuid &) = default;

private:
    Bytes bytes_{};
};

} // namespace pondlark

template <> struct std::hash<pondlark::Uuid> {
    std::size_t operator()(const pondlark::Uuid &uuid) const noexcept
    {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        for (int i = 0; i < 8; ++i) {
            first = (first << 8) | uuid.bytes()[i];
            second = (second << 8) | uuid.bytes()[i + 8];
        }
        return std::hash<std::uint64_t>{}(first ^ (second * 0x9E3779B97F4A7C15ULL));
    }
};
