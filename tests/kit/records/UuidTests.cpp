/*
 * Holds Uuid::parse to the hyphenated text form and to what uuidString writes, which is upper
 * case. Fixed examples cover letter case, round trips and broken shapes; then the parser is
 * compared with referenceParse over single-character changes and seeded random ones. Both return
 * an optional, so one comparison covers acceptance as well as the bytes.
 */
#include "records/Uuid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pondlark {
namespace {

// A plain reading of the hyphenated form, one character at a time, to hold the parser to.
std::optional<Uuid> referenceParse(const std::string &text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid::Bytes bytes{};
    std::size_t byte = 0;
    // The groups have 8, 4, 4, 4 and 12 digits, all even, so a pair never straddles a hyphen and
    // the 32 digits fill exactly 16 bytes.
    for (std::size_t index = 0; index < 36;) {
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (text[index] != '-')
                return std::nullopt;
            ++index;
            continue;
        }
        const std::string pair = text.substr(index, 2);
        // Checked before std::stoi, which is laxer: it skips leading spaces, accepts a sign and
        // reads "4G" as 4.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16));
        index += 2;
    }
    return Uuid(bytes);
}

TEST(Uuid, ParseAcceptsEitherCaseAndRoundTrips)
{
    const std::optional<Uuid> upper = Uuid::parse("6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->uuidString(), "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
    EXPECT_EQ(Uuid::parse("6f9619ff-8b86-d011-b42d-00cf4fc964ff"), upper);
    EXPECT_EQ(Uuid::parse("6f9619FF-8b86-D011-b42D-00Cf4fC964fF"), upper);
    for (int run = 0; run < 20; ++run) {
        const Uuid id = Uuid::random();
        EXPECT_EQ(Uuid::parse(id.uuidString()), id);
    }
}

TEST(Uuid, ParseRejectsEveryMalformedText)
{
    // The text with its first hyphen moved and the one with a leading space are 36 characters
    // long, so a length check alone does not reject them.
    for (const char *text :
         {"", "6F9619FF8B86D011B42D00CF4FC964FF", "6F9619FF-8B86-D011-B42D-00CF4FC964F",
          "6F9619FF-8B86-D011-B42D-00CF4FC964FFF", "6F9619F-F8B86-D011-B42D-00CF4FC964FF",
          "{6F9619FF-8B86-D011-B42D-00CF4FC964F}", " 6F9619FF-8B86-D011-B42D-00CF4FC964F"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::parse(text));
    }
    // Every character at every position, including those beside the digit ranges and bytes with
    // the high bit set, gives what the plain reading gives.
    const std::string valid = "0a1B2c3D-4e5F-6789-aBcD-eF0123456789";
    for (std::size_t position = 0; position < valid.size(); ++position) {
        for (int code = 0; code < 256; ++code) {
            std::string text = valid;
            text[position] = static_cast<char>(code);
            SCOPED_TRACE(::testing::Message() << "position " << position << ", code " << code);
            ASSERT_EQ(Uuid::parse(text), referenceParse(text));
        }
    }
    // The fixed seed repeats the same texts in each run. The alphabet includes direct neighbours
    // of the hex ranges, such as "/" before "0" and "G" after "F".
    std::mt19937 random(60);
    const std::string alphabet = "0123456789abcdefABCDEFgG-/:@`";
    for (int run = 0; run < 2000; ++run) {
        std::string text = valid;
        for (int change = 0; change < 3; ++change)
            text[random() % text.size()] = alphabet[random() % alphabet.size()];
        ASSERT_EQ(Uuid::parse(text), referenceParse(text)) << text;
    }
}

} // namespace
} // namespace pondlark
