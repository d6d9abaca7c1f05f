// UUID parsing, formatting and generation.
#include "records/Uuid.h"

#include <array>
#include <cstdint>
#include <random>

namespace pondlark {

namespace {

// Catalogs parse a UUID per row they read, so each digit is one table lookup; -1 marks a
// character that is no hexadecimal digit.
constexpr std::array<std::int8_t, 256> hexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit)
        values[std::size_t('0' + digit)] = std::int8_t(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values[std::size_t('a' + digit)] = std::int8_t(10 + digit);
        values[std::size_t('A' + digit)] = std::int8_t(10 + digit);
    }
    return values;
}();

// Where each byte's two digits start in the hyphenated form.
constexpr std::array<std::uint8_t, 16> digitPairStarts{0,  2,  4,  6,  9,  11, 14, 16,
                                                       19, 21, 24, 26, 28, 30, 32, 34};

} // namespace

Uuid Uuid::random()
{
    // One generator per thread, seeded from the system's entropy source.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    Bytes bytes{};
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[i + 8] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    Bytes bytes{};
    // Any bad digit turns the sign bit on; one test at the end then answers for all of them.
    int invalid = 0;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        const int high = hexValues[static_cast<unsigned char>(text[digitPairStarts[index]])];
        const int low = hexValues[static_cast<unsigned char>(text[digitPairStarts[index] + 1])];
        invalid |= high | low;
        bytes[index] = static_cast<std::uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
    }
    if (invalid < 0)
        return std::nullopt;
    return Uuid(bytes);
}

std::string Uuid::uuidString() const
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

} // namespace pondlark
