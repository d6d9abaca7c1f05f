// The tokenizer over small files written here: every refusal, grapheme walking with and without
// byte fallback, the whole-text shortcut, merge order, truncation and padding.
#include "search/SigLIP2TextTokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

using namespace pondlark;

namespace {

struct Merge {
    std::uint32_t left, right, merged;
};

void u32(QByteArray &bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char((value >> shift) & 0xFF);
}

// eos 100, pad 101, unk 102.
QByteArray tokenizerFile(const std::vector<QByteArray> &vocabulary, const std::vector<Merge> &merges,
                         std::uint32_t flags = 0, std::uint32_t version = 1)
{
    QByteArray bytes("STOK");
    u32(bytes, version);
    u32(bytes, flags);
    u32(bytes, 100);
    u32(bytes, 101);
    u32(bytes, 102);
    u32(bytes, std::uint32_t(vocabulary.size()));
    for (const QByteArray &token : vocabulary) {
        bytes += char(token.size() & 0xFF);
        bytes += char(token.size() >> 8);
        bytes += token;
    }
    u32(bytes, std::uint32_t(merges.size()));
    for (const Merge &merge : merges) {
        u32(bytes, merge.left);
        u32(bytes, merge.right);
        u32(bytes, merge.merged);
    }
    return bytes;
}

std::string failure(const QByteArray &bytes)
{
    try {
        SigLIP2TextTokenizer::parse(bytes);
    } catch (const SigLIP2TextTokenizer::TokenizerError &error) {
        EXPECT_EQ(error.kind(), SigLIP2TextTokenizer::TokenizerError::Kind::malformedBlob);
        EXPECT_EQ(std::string(error.what()), "siglip2_tokenizer.bin is malformed: " + error.message());
        return error.message();
    }
    return "parsed";
}

const QByteArray lowerBlock = QString(QChar(u'\u2581')).toUtf8();

// 0 a, 1 b, 2 ab, 3 ▁, 4 a▁, 5 <0xC3>, 6 <0xA9>, 7 c, 8 bc, 9 abc
const std::vector<QByteArray> vocabulary = {"a", "b", "ab", lowerBlock, "a" + lowerBlock, "<0xC3>", "<0xa9>",
                                            "c", "bc", "abc"};

} // namespace

TEST(SigLIP2TextTokenizer, RefusesMalformedFilesWithTheirMessages)
{
    const QByteArray good = tokenizerFile({"a", "b"}, {{0, 1, 0}});
    QByteArray vocabularyZero = tokenizerFile({}, {});
    QByteArray badUTF8 = tokenizerFile({"a", QByteArray("\xC3\x28", 2)}, {});
    QByteArray hugeMerges = tokenizerFile({"a"}, {});
    hugeMerges.chop(4);
    u32(hugeMerges, 50'000'000);
    QByteArray hugeVocabulary = good.first(24);
    u32(hugeVocabulary, 10'000'000);
    const std::vector<std::pair<QByteArray, std::string>> cases = {
        {"STO", "unexpected end reading magic"},
        {"STOP" + good.mid(4), "bad magic"},
        {good.first(10), "unexpected end reading u32"},
        {tokenizerFile({"a"}, {}, 0, 2), "unsupported version 2"},
        {vocabularyZero, "implausible vocab count 0"},
        {hugeVocabulary, "implausible vocab count 10000000"},
        {good.first(28 + 3 + 1), "unexpected end reading u16"},
        {good.first(28 + 3 + 2), "unexpected end reading token 1"},
        {badUTF8, "non-UTF8 token at id 1"},
        {hugeMerges, "implausible merge count 50000000"},
        {good.first(good.size() - 1), "unexpected end reading u32"},
    };
    for (const auto &[bytes, message] : cases)
        EXPECT_EQ(failure(bytes), message);
    EXPECT_EQ(failure(good + "trailing bytes are ignored"), "parsed");
}

TEST(SigLIP2TextTokenizer, ShortFileWithHugeCountsReservesNoMoreThanItHolds)
{
    // 9,999,999 entries announced in a file of a few dozen bytes: refused at its end, quickly.
    QByteArray bytes = tokenizerFile({"a"}, {}).first(24);
    u32(bytes, 9'999'999);
    bytes += QByteArray("\x01\x00" "a", 3);
    EXPECT_EQ(failure(bytes), "unexpected end reading u16");
}

TEST(SigLIP2TextTokenizer, MergesByRankLeftmostFirst)
{
    // The merge listed twice keeps its first rank and result; "a" listed twice resolves to its
    // last id.
    const std::vector<Merge> merges = {{1, 7, 8}, {0, 1, 2}, {0, 8, 9}, {0, 1, 7}};
    const auto tokenizer = SigLIP2TextTokenizer::parse(tokenizerFile(vocabulary, merges, 0xFC));
    const std::vector<std::tuple<QString, std::vector<std::int64_t>>> cases = {
        {QString(), {}},
        {QStringLiteral("ab"), {2}},
        {QStringLiteral("abc"), {9}},     // b c first (rank 0), then a bc
        {QStringLiteral("abab"), {2, 2}}, // equal ranks: the left pair first
        {QStringLiteral("a\tb"), {0, 102, 1}},
        {QStringLiteral("é"), {102}},     // no byte fallback: one unknown for the character
        {QStringLiteral("e\u0301"), {102}}, // a grapheme cluster of two code points is one step
    };
    for (const auto &[text, ids] : cases)
        EXPECT_EQ(tokenizer.encode(text), ids) << text.toStdString();
}

TEST(SigLIP2TextTokenizer, ByteFallbackSpellsMissingCharactersAsBytes)
{
    const auto tokenizer = SigLIP2TextTokenizer::parse(tokenizerFile(vocabulary, {}, 2));
    EXPECT_EQ(tokenizer.encode(QStringLiteral("é")), (std::vector<std::int64_t>{5, 6}));
    // ü is C3 BC: no byte token for BC. A capital X makes no byte token either.
    EXPECT_EQ(tokenizer.encode(QStringLiteral("ü")), (std::vector<std::int64_t>{5, 102}));
    const auto capital = SigLIP2TextTokenizer::parse(tokenizerFile({"<0XC3>", "<0xA9>"}, {}, 2));
    EXPECT_EQ(capital.encode(QStringLiteral("é")), (std::vector<std::int64_t>{102, 1}));
}

TEST(SigLIP2TextTokenizer, WholeTextShortcutOnlyWithItsFlag)
{
    // "abc" merges to 9 via bc; the shortcut finds "a▁" whole where merging has no pair.
    const std::vector<Merge> merges = {{0, 3, 2}};
    const auto merging = SigLIP2TextTokenizer::parse(tokenizerFile(vocabulary, merges, 0));
    const auto shortcut = SigLIP2TextTokenizer::parse(tokenizerFile(vocabulary, merges, 1));
    const QString text = QStringLiteral("a") + QChar(u'\u2581');
    EXPECT_EQ(merging.encode(text), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(shortcut.encode(text), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(shortcut.encodeForModel(QStringLiteral("a ")).inputIDs.front(), 4);
}

TEST(SigLIP2TextTokenizer, ModelInputIsSixtyFourIdsAndOnes)
{
    const auto tokenizer = SigLIP2TextTokenizer::parse(tokenizerFile(vocabulary, {}));
    const auto empty = tokenizer.encodeForModel(QString());
    ASSERT_EQ(empty.inputIDs.size(), 64u);
    EXPECT_EQ(empty.inputIDs[0], 100);
    EXPECT_EQ(std::count(empty.inputIDs.begin(), empty.inputIDs.end(), 101), 63);
    EXPECT_EQ(empty.attentionMask, std::vector<std::int64_t>(64, 1));

    const auto spaced = tokenizer.encodeForModel(QStringLiteral("a b")).inputIDs;
    EXPECT_EQ(std::vector<std::int64_t>(spaced.begin(), spaced.begin() + 5), (std::vector<std::int64_t>{0, 3, 1, 100, 101}));
    for (const int count : {63, 64, 70}) {
        const auto ids = tokenizer.encodeForModel(QString(count, QChar(u'a'))).inputIDs;
        ASSERT_EQ(ids.size(), 64u);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 63) << count;
        EXPECT_EQ(ids.back(), 100) << count;
    }
}

TEST(SigLIP2TextTokenizer, RepeatedTokenTextResolvesToItsLastId)
{
    const auto tokenizer = SigLIP2TextTokenizer::parse(tokenizerFile({"a", "b", "a"}, {}));
    EXPECT_EQ(tokenizer.encode(QStringLiteral("ab")), (std::vector<std::int64_t>{2, 1}));
}
