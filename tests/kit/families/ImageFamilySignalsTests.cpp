// Signals of one image: prompt words by grapheme clusters with their limits, the file stem, the
// family name, the upscale prefix (checked against ICU's own regular expressions) and identifiers.
#include "families/ImageFamilySignals.h"

#include <gtest/gtest.h>

#include <random>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace pondlark {
namespace {

using Words = std::vector<std::string>;

// The tests turn a file name, a prompt and recorded identifiers into the signals by which images
// are later matched, and compare them with worked results. This helper fills just the file name
// and the prompt, leaving the other features at their defaults. Prompt cases run through
// eitherWay, which switches a setting shared by the whole process, so that both ways of splitting
// must agree. The last test instead sets the matcher for upscale prefixes against ICU, using
// generated stems.
ImageFamilySignals signalsOf(std::string filename, std::optional<std::string> prompt = std::nullopt)
{
    ImageFamilyFeatures features;
    features.filename = std::move(filename);
    features.prompt = std::move(prompt);
    return ImageFamilySignals(std::move(features));
}

// Each case both with the ASCII shortcut and through ICU alone.
template <class Check> void eitherWay(const Check &check)
{
    // The flag is handed to the check so that a failure message can say which of the two ways went
    // wrong.
    for (const bool direct : {true, false}) {
        setSplitsASCIIPromptsDirectly(direct);
        check(direct);
    }
    // The setting outlives this call, so the shortcut is switched back on for the tests that
    // follow.
    setSplitsASCIIPromptsDirectly(true);
}

TEST(ImageFamilySignals, NormalizedWords)
{
    struct Case {
        const char *text;
        Words words;
    };
    // An apostrophe and an emoji separate words just as spaces do, whereas a combining accent
    // belongs to its letter. Digits of other scripts and a superscript two count as parts of a
    // word. Lower-casing does not compose accents, so the two spellings of an accented e remain
    // different words.
    const std::vector<Case> cases{
        {"A cat, a dog & 2 birds!", {"a", "cat", "a", "dog", "2", "birds"}},
        {"Café", {"café"}},
        {"don't", {"don", "t"}},
        {"4k UHD", {"4k", "uhd"}},
        {"sun\U0001F305set", {"sun", "set"}},
        {"one\r\ntwo\rthree\n", {"one", "two", "three"}},
        // A decomposed accent is one character with its letter, and stays decomposed.
        {"Cafe\u0301 ÉCOLE", {"cafe\u0301", "école"}},
        {"\u0661\u0662 x\u00B2", {"\u0661\u0662", "x\u00B2"}},
        {"", {}},
        {" -- ", {}},
    };
    eitherWay([&](bool direct) {
        for (const Case &each : cases)
            EXPECT_EQ(ImageFamilySignals::normalizedWords(each.text), each.words) << each.text << " direct " << direct;
    });
    const ImageFamilySignals signals = signalsOf("x.png", "A cat, a dog & 2 birds!");
    // The prompt keeps repeated and short words in their order, but the tokens are sorted, free of
    // repeats, and leave out the one-character words a and 2.
    EXPECT_EQ(signals.prompt, "a cat a dog 2 birds");
    EXPECT_EQ(signals.tokens, (Words{"birds", "cat", "dog"}));
    EXPECT_TRUE(signals.promptIsComplete);
}

TEST(ImageFamilySignals, PromptLimits)
{
    const auto repeated = [](std::string_view piece, std::size_t times) {
        std::string text;
        for (std::size_t index = 0; index < times; ++index)
            text += piece;
        return text;
    };
    struct Case {
        const char *name;
        std::string prompt;
        bool complete;
        std::size_t words;
    };
    // A CR LF pair is one character; a letter with ten thousand marks is one too.
    const std::string crlfs = repeated("\r\n", 2048);
    // Two limits apply, 4096 characters and 128 words, and passing either makes the prompt
    // incomplete. The word cases stay far below the first: 129 times two characters is 258. The
    // space after the 128th word does not count as more text to read. The last case is over 20,000
    // bytes long and still complete, because the marks join their letter into one character.
    const std::vector<Case> cases{
        {"4096 characters", std::string(4096, 'a'), true, 1},
        {"4097 characters", std::string(4097, 'a'), false, 1},
        {"4096 with CR LF pairs", crlfs + std::string(2048, 'b'), true, 1},
        {"4097 with CR LF pairs", crlfs + std::string(2049, 'b'), false, 1},
        {"4097 accented", repeated("e\u0301", 4097), false, 1},
        {"128 words", repeated("w ", 128), true, 128},
        {"129 words", repeated("w ", 129), false, 128},
        {"129 words of 3 letters", repeated("Abc ", 129), false, 128},
        {"one long character", "e" + repeated("\u0301", 10'000), true, 1},
    };
    eitherWay([&](bool direct) {
        for (const Case &each : cases) {
            const ImageFamilySignals signals = signalsOf("x.png", each.prompt);
            EXPECT_EQ(signals.promptIsComplete, each.complete) << each.name << " direct " << direct;
            EXPECT_EQ(ImageFamilySignals::normalizedWords(each.prompt).size(), each.words) << each.name;
        }
    });
    // An incomplete prompt keeps its first 128 words and its tokens.
    const ImageFamilySignals cut = signalsOf("x.png", repeated("Abc ", 129));
    // The kept text is 128 words of three letters with 127 spaces between them, 384 + 127 = 511
    // bytes.
    EXPECT_EQ(cut.prompt.size(), 128 * 4 - 1);
    EXPECT_EQ(cut.tokens, Words{"abc"});
    const ImageFamilySignals absent = signalsOf("x.png");
    // A prompt that is absent counts as complete, since nothing of it was cut off.
    EXPECT_TRUE(absent.promptIsComplete);
    EXPECT_TRUE(absent.prompt.empty());
    EXPECT_TRUE(absent.tokens.empty());
}

TEST(ImageFamilySignals, StemsFamiliesAndUpscalePrefixes)
{
    struct Case {
        const char *filename;
        std::string stem;
        std::optional<std::string> family;
        std::optional<std::string> filenameParent;
    };
    const std::optional<std::string> none;
    // The stem loses the folder and the last extension, but a dot at the very start or end is
    // kept. The family drops parts such as final and 02, and a single short word like harbor gives
    // none while watercolour does. A prefix needs a long enough run and a separator after it, so
    // abc and the unbroken sixteen letters name no parent. Just one prefix is removed at a time:
    // the doubled name leaves a parent that still begins with a prefix.
    const std::vector<Case> cases{
        {"sunset-beach_final_02.png", "sunset-beach_final_02", "sunset beach", none},
        {"IMG_4031.JPG", "img_4031", none, none},
        {"watercolour.png", "watercolour", "watercolour", none},
        {"harbor.png", "harbor", none, none},
        {"Sunset.Beach.JPG", "sunset.beach", "sunset beach", none},
        {"archive.tar.gz", "archive.tar", "archive tar", none},
        {"README", "readme", none, none},
        {"/Volumes/Shoot/Dusk Over Water.heic", "dusk over water", "dusk over water", none},
        {".profile", ".profile", none, none},
        {"trailing.", "trailing.", none, none},
        {"magnific_upscale-abc.png", "magnific_upscale-abc", none, none},
        {"magnifics-upscale_abcdefghijkl_x.png", "magnifics-upscale_abcdefghijkl_x", "abcdefghijkl", "x"},
        {"Magnific_Upscale-0123456789ab-.png", "magnific_upscale-0123456789ab-", "0123456789ab", ""},
        {"magnific_upscale-a1b2c3d4e5f6-magnific_upscale-0123456789ab-beach.png",
         "magnific_upscale-a1b2c3d4e5f6-magnific_upscale-0123456789ab-beach", "a1b2c3d4e5f6 0123456789ab beach",
         "magnific_upscale-0123456789ab-beach"},
        {"magnific-upscale-abcdefghijklmnop.png", "magnific-upscale-abcdefghijklmnop", "abcdefghijklmnop", none},
    };
    for (const Case &each : cases) {
        const ImageFamilySignals signals = signalsOf(each.filename);
        EXPECT_EQ(signals.stem, each.stem) << each.filename;
        EXPECT_EQ(signals.family, each.family) << each.filename;
        EXPECT_EQ(signals.filenameParent, each.filenameParent) << each.filename;
    }
}

TEST(ImageFamilySignals, IdentifiersAreTrimmed)
{
    ImageFamilyFeatures features;
    // An identifier of white space alone counts as absent, so that images with blank fields are
    // not matched with each other.
    features.recordedIdentifier = " \n ";
    // The no-break space in front is trimmed too, which a check for ASCII spaces would leave in
    // place.
    features.recordedParentIdentifier = "\u00A0job-7 \t";
    const ImageFamilySignals signals(features);
    EXPECT_EQ(signals.identifier, std::nullopt);
    EXPECT_EQ(signals.parentIdentifier, "job-7");
    // The signals keep the features as they came; trimming affects just the derived identifiers.
    EXPECT_EQ(signals.item, features);
}

// The hand-written matcher answers as the pattern does under ICU, over stems built from the
// pattern's own pieces and near misses.
TEST(ImageFamilySignals, UpscaleMatcherAgreesWithTheRegularExpression)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::string_view source = ImageFamilySignals::upscalePrefixPattern;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), std::int32_t(source.size()))), 0, status));
    // ICU calls do nothing once the status holds a failure, so the pattern must be known to have
    // compiled before it is used.
    ASSERT_TRUE(U_SUCCESS(status));
    // The fixed seed makes a failing stem come up again on the next run.
    std::mt19937 random(7);
    const std::vector<std::string> pieces{"magnific", "magnifics", "magnificss", "upscale", "upscaled", "_", "-",
                                          ".", "a", "z", "0", "9", "abcdef", "123456", "A", "\u00E9", " "};
    // Pieces are drawn from the first count entries, so their order in the list matters: 3 limits
    // the draw to the spellings of magnific, and 7 reaches up to the two separators.
    const auto pick = [&](std::size_t count) { return pieces[random() % count]; };
    for (int round = 0; round < 4000; ++round) {
        std::string stem = round % 2 == 0 ? std::string(random() % 2 ? "magnific" : "magnifics") : pick(3);
        stem += pick(7);
        if (random() % 4 != 0)
            stem += "upscale";
        stem += pick(7);
        // Between 0 and 19 characters, the run falls on both sides of the twelve that the file
        // name cases above use.
        const std::size_t run = random() % 20;
        for (std::size_t index = 0; index < run; ++index)
            stem += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        for (std::size_t index = random() % 4; index > 0; --index)
            stem += pick(pieces.size());

        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(stem);
        // The matcher refers to the text without copying it, so unicode has to stay alive for as
        // long as the matcher is used.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(unicode, status));
        std::optional<std::size_t> expected;
        if (matcher->find()) {
            std::string matched;
            // ICU counts in UTF-16 units while the matcher under test counts bytes of UTF-8, so
            // the matched text is converted before its size is taken. An accented e is one unit
            // but two bytes.
            unicode.tempSubString(0, matcher->end(status)).toUTF8String(matched);
            expected = matched.size();
        }
        // The assertion ends the test at the first disagreement, and no match at all is compared
        // as well, as an absent length.
        ASSERT_EQ(ImageFamilySignals::upscalePrefixLength(stem), expected) << stem;
    }
}

} // namespace
} // namespace pondlark
