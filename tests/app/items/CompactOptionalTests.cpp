// The compact optional fields of items and their metadata: an empty text stays apart from an
// absent one, copies stay independent, and stored records convert both ways exactly as before.
#include "items/CatalogRecordConversions.h"
#include "items/CompactOptional.h"
#include "items/ImplicitlyShared.h"

#include "records/CatalogJSON.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace pondlark {
namespace {

TEST(CompactOptionalTests, EmptyTextIsPresentAndDistinctFromAbsent)
{
    OptionalText absent;
    OptionalText empty = QString();
    // A null QString and an empty one compare equal in Qt, so the two fields must as well.
    OptionalText alsoEmpty = QStringLiteral("");
    OptionalText text = QStringLiteral("x");
    EXPECT_FALSE(absent.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty, alsoEmpty);
    EXPECT_NE(absent, empty);
    EXPECT_FALSE(absent == QString());
    EXPECT_TRUE(empty == QString());
    EXPECT_EQ(std::optional<QString>(empty), std::optional<QString>(QString()));
    EXPECT_EQ(std::optional<QString>(absent), std::nullopt);
    // Absence sorts before any present text, the empty one included, as std::optional orders it.
    EXPECT_TRUE(absent < empty);
    EXPECT_FALSE(empty < absent);
    EXPECT_TRUE(empty < text);
    EXPECT_EQ(absent.value_or(QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);

    text = std::optional<QString>();
    EXPECT_FALSE(text.has_value());
    // With no argument, emplace makes an empty text that is present, which is not the same as
    // clearing.
    text.emplace();
    EXPECT_TRUE(text.has_value());
}

void checkTextsReadBack(bool latin1, bool otherLatin1);

bool holdsLatin1(const OptionalText &text)
{
    // Looks at no characters. The reader calls the lambda with a view of the form that is held,
    // and the type of that view gives the answer.
    return readHeldText(text.view(), [](auto view) { return std::is_same_v<decltype(view), QLatin1StringView>; });
}

// A text reads back as the very text it was given, however its characters were held: null, empty,
// static, raw, a slice, with spare room, with non-Latin and NUL characters, or long. Copies share
// the characters, a change to a read copy leaves the field alone, and texts compare and order as
// QString does, also between a text held in Latin-1 and one held in UTF-16.
TEST(CompactOptionalTests, TextsReadBackAsGivenWhateverHoldsTheirCharacters)
{
    // Runs the four pairings of the storage switch, so texts meet others held in the same form and
    // in the other one.
    for (const bool latin1 : {true, false})
        for (const bool otherLatin1 : {true, false}) {
            SCOPED_TRACE(testing::Message() << "Latin-1 " << latin1 << " against " << otherLatin1);
            checkTextsReadBack(latin1, otherLatin1);
        }
}

void checkTextsReadBack(bool latin1, bool otherLatin1)
{
    // The switch is shared by the whole program, so a value left behind would change how later
    // tests hold their texts.
    std::atomic<bool> &stores = OptionalText::storesLatin1Texts();
    struct Restore {
        std::atomic<bool> &stores;
        // Runs on every way out, including an assertion that returns early. It sets true instead
        // of the earlier value, so true is taken as the normal state.
        ~Restore() { stores = true; }
    } restore{stores};
    // fromRawData does not copy, so the array has to outlive the strings made from it. The slice
    // of three characters is followed by a space, not by a NUL.
    static const char16_t raw[] = u"raw characters";
    const QString long_(5000, QChar(u'é'));
    QString reserved = QStringLiteral("re");
    // Leaves room for 100 characters while far fewer are used, so the size must come from the text
    // and not from its allocation.
    reserved.reserve(100);
    reserved += QStringLiteral("served");
    QString chopped = QStringLiteral("chopped") + QString::number(12345);
    // Cuts chopped12345 to chopped12, leaving unused characters behind the end.
    chopped.chop(3);
    // The texts fall on both sides of the 0x100 bound tested below. The one with a NUL inside is
    // built with its length, because a terminator search would cut it after the first letter.
    const std::vector<QString> texts{
        QString(),
        QStringLiteral(""),
        QStringLiteral("static"),
        QString::fromRawData(reinterpret_cast<const QChar *>(raw), 3),
        long_.mid(10, 20),
        reserved,
        chopped,
        QString::fromUtf8("façades ✓ \xF0\x9F\x98\x80"),
        QString(QStringLiteral("a\0b").constData(), 3),
        long_,
        QString::fromUtf8("\xC3\xBF\xC2\x80 Conceição © 2023"),
        QString::fromUtf8("Łódź"),
        QString::fromUtf8("\xEF\xBF\xBF"),
    };
    for (const QString &text : texts) {
        // Has to be set again for each text before it is built, because the inner loop below
        // leaves the switch at otherLatin1.
        stores = latin1;
        const OptionalText compact = text;
        ASSERT_TRUE(compact.has_value()) << text.toStdString();
        EXPECT_EQ(*compact, text);
        // A null QString goes in and an empty one that is not null comes out. Code that reads a
        // field cannot use isNull to detect absence.
        EXPECT_FALSE((*compact).isNull());
        EXPECT_EQ(compact.view(), QStringView(text));
        // For an empty text all_of is true, which is why the expectation below also asks for a
        // text that is not empty. The letter é is 0xE9 and fits; a single character at 0x100 or
        // above puts the whole text in UTF-16.
        const bool fitsLatin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
        // The plain containers hold every text in UTF-16.
        EXPECT_EQ(holdsLatin1(compact), PONDLARK_COMPACT_ITEM_FIELDS && latin1 && !text.isEmpty() && fitsLatin1);
        EXPECT_EQ(OptionalText(compact.view().toString()), compact);
        EXPECT_EQ(compact->size(), text.size());
        // The terminator must be there even when the source, such as the raw slice, had none after
        // its last character.
        EXPECT_EQ(compact->utf16()[text.size()], u'\0');
        EXPECT_EQ(std::optional<QString>(compact), std::optional<QString>(text));

        OptionalText copy = compact;
        // Equal addresses show that the copy took no characters of its own.
        EXPECT_EQ(copy.view().data(), compact.view().data());
        QString read = *copy;
        // Writing makes the read string detach, so the characters shared by the two fields stay as
        // they were.
        read.append(u'!');
        EXPECT_EQ(*copy, text);
        EXPECT_EQ(copy, compact);
        const OptionalText moved = std::move(copy);
        EXPECT_EQ(*moved, text);
        // The moved-from field is given a new value before it is read again, so nothing rests on
        // what the move left in it.
        copy = moved;
        EXPECT_EQ(*copy, text);

        for (const QString &other : texts) {
            // Changes how new texts are held while the outer one keeps its form, which produces
            // the mixed comparisons.
            stores = otherLatin1;
            const OptionalText compactOther = other;
            EXPECT_EQ(compact == compactOther, text == other);
            EXPECT_EQ(compact < compactOther, text < other);
            EXPECT_EQ(compact == other, text == other);
        }
    }
    // A copy that outlives its source still reads its text.
    stores = latin1;
    // The source is destroyed at the end of the inner block, so the last read succeeds only if the
    // survivor keeps the characters alive itself. Sharing is checked inside the block, while both
    // exist.
    OptionalText survivor;
    {
        const OptionalText source = QStringLiteral("sur") + QStringLiteral("vivor");
        survivor = source;
        EXPECT_TRUE(survivor.sharesCharactersWith(source));
    }
    EXPECT_EQ(*survivor, QStringLiteral("survivor"));
}

TEST(CompactOptionalTests, NumbersCompareAndOrderAsOptionalDoubles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bit pattern that marks absence, given as a present value, stays present.
    const double marker = std::bit_cast<double>(std::uint64_t{0x7FF8'A6B5'0E1D'C0DEULL});
    // Chosen for the cases where bits and values disagree: 0.0 and -0.0 are equal with different
    // bits, and NaN is unequal to itself with the same bits.
    const std::vector<std::optional<double>> values = {std::nullopt, 0.0, -0.0, 1.5, -1e300, nan, marker};
    for (const std::optional<double> &a : values) {
        const OptionalDouble compactA = a;
        EXPECT_EQ(compactA.has_value(), a.has_value());
        EXPECT_EQ(std::optional<double>(compactA).has_value(), a.has_value());
        // NaN would fail an equality check even when it was kept correctly, so it is tested by
        // kind.
        if (a && std::isnan(*a))
            EXPECT_TRUE(std::isnan(compactA.value_or(7.0)));
        else
            EXPECT_EQ(compactA.value_or(7.0), a.value_or(7.0));
        for (const std::optional<double> &b : values) {
            const OptionalDouble compactB = b;
            // std::optional gives the expected answer for the 49 pairs. Absent equals absent and
            // sorts below a present number, while comparisons between a NaN and a number, or
            // itself, are false. Comparing the held bits would get these wrong.
            EXPECT_EQ(compactA == compactB, a == b);
            EXPECT_EQ(compactA == b, a == b);
            EXPECT_EQ(compactA < compactB, a < b);
            EXPECT_EQ(compactA <= compactB, a <= b);
            EXPECT_EQ(compactA > compactB, a > b);
            EXPECT_EQ(compactA >= compactB, a >= b);
        }
    }
    OptionalDouble number = 2.0;
    number.reset();
    EXPECT_FALSE(number.has_value());
    EXPECT_THROW((void)number.value(), std::bad_optional_access);
    number = std::optional<double>(3.0);
    EXPECT_EQ(number.value(), 3.0);
    EXPECT_TRUE(number == 3.0);
    number = std::nullopt;
    EXPECT_TRUE(number == std::nullopt);
}

TEST(CompactOptionalTests, OutOfLineValuesCopyIndependently)
{
    OutOfLineOptional<QByteArray> bytes = QByteArray("ab");
    OutOfLineOptional<QByteArray> copy = bytes;
    // Writes through the copy. If the two shared one value, the original would read abc as well.
    copy->append('c');
    EXPECT_EQ(*bytes, QByteArray("ab"));
    EXPECT_NE(bytes, copy);
    // A null byte array is still a present value, so it equals an empty array and not nullopt.
    EXPECT_EQ(OutOfLineOptional<QByteArray>(QByteArray()), QByteArray());
    EXPECT_NE(OutOfLineOptional<QByteArray>(QByteArray()), std::nullopt);
}

// The same changes made to a std::map and to the flat map leave them holding the same entries in
// the same order, with the same answers to every lookup, in every step of a random run.
TEST(CompactOptionalTests, FlatMapChangesAndReadsAsAnOrderedMap)
{
    // Seven keys are few enough for random steps to hit present ones often. They include an empty
    // key and both b and B, which must stay separate entries.
    const std::vector<QString> keys{QStringLiteral("b"),          QStringLiteral("a"), QStringLiteral("B"),
                                    QStringLiteral("Trips|Rome"), QString(),           QStringLiteral("é"),
                                    QStringLiteral("ab")};
    // The first key is listed twice. std::map keeps the first entry, so b holds 1 and not 9, and
    // the flat map has to do the same.
    std::map<QString, std::int64_t> expected{{keys[0], 1}, {keys[3], 2}, {keys[0], 9}};
    FlatMap<QString, std::int64_t> flat{{keys[0], 1}, {keys[3], 2}, {keys[0], 9}};
    // The fixed seed makes each run draw the same steps, so a failure can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 400; ++step) {
        const QString &key = keys[random() % keys.size()];
        const auto value = static_cast<std::int64_t>(random() % 100);
        switch (random() % 4) {
        case 0:
            // For a key already present, emplace changes nothing and returns false. Comparing the
            // flags checks that both maps refuse the same insertions.
            EXPECT_EQ(flat.emplace(key, value).second, expected.emplace(key, value).second);
            break;
        case 1:
            // Unlike emplace, this overwrites the value of a present key.
            flat[key] = value;
            expected[key] = value;
            break;
        case 2:
            EXPECT_EQ(flat.erase(key), expected.erase(key));
            break;
        case 3:
            // Clears in about one step of eighty, which lets the maps fill up in between.
            if (random() % 20 == 0) {
                flat.clear();
                expected.clear();
            }
            break;
        }
        // The outer parentheses keep the commas of the template arguments from splitting the
        // macro's arguments. The assertion stops the test because after one difference the later
        // steps would fail too.
        ASSERT_EQ((std::vector<std::pair<QString, std::int64_t>>(flat.begin(), flat.end())),
                  (std::vector<std::pair<QString, std::int64_t>>(expected.begin(), expected.end())));
        for (const QString &probe : keys) {
            EXPECT_EQ(flat.contains(probe), expected.contains(probe));
            const auto found = flat.find(probe);
            EXPECT_EQ(found != flat.end(), expected.find(probe) != expected.end());
            // Skips the value check for an absent key, where at would throw.
            if (found != flat.end()) {
                EXPECT_EQ(found->second, expected.at(probe));
            }
        }
    }
    const FlatMap<QString, std::int64_t> copy = flat;
    EXPECT_EQ(copy, flat);
    const FlatMap<QString, std::int64_t> empty;
    EXPECT_THROW((void)empty.at(keys[0]), std::out_of_range);
}

// Rewriting keys in place leaves the entries a std::map built again from the old entries in order
// would hold: dropped keys gone, merged keys keeping the first old entry's value, order restored.
TEST(CompactOptionalTests, FlatMapRekeyMatchesAMapBuiltAgain)
{
    const std::vector<QString> keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d"), QStringLiteral("e")};
    std::mt19937 random(11);
    for (int run = 0; run < 200; ++run) {
        FlatMap<QString, std::int64_t> flat;
        for (const QString &key : keys) {
            // Each key goes in with an even chance, so the runs cover full, partly filled and
            // empty maps.
            if (random() % 2)
                flat.emplace(key, static_cast<std::int64_t>(random() % 100));
        }
        // Each old key goes to one of the keys or to none.
        std::map<QString, std::optional<QString>> mapping;
        // About a quarter of the keys are dropped. The others go to one of five targets, so two
        // may meet on one key and some map to themselves.
        for (const QString &key : keys)
            mapping[key] = random() % 4 == 0 ? std::nullopt : std::optional(keys[random() % keys.size()]);
        std::map<QString, std::int64_t> expected;
        for (const auto &[key, value] : flat) {
            // emplace keeps the first arrival: if a and b both go to c, then c holds the value of
            // a. The expected map must be filled before the next step, which rewrites the keys in
            // flat.
            if (const std::optional<QString> &target = mapping.at(key))
                expected.emplace(*target, value);
        }
        // The return type is written out because a lambda would otherwise return a copy of the
        // optional. The reference stays good for the whole call, since mapping is not changed
        // meanwhile.
        rekeyMap(flat, [&](const QString &key) -> const std::optional<QString> & { return mapping.at(key); });
        ASSERT_EQ((std::vector<std::pair<QString, std::int64_t>>(flat.begin(), flat.end())),
                  (std::vector<std::pair<QString, std::int64_t>>(expected.begin(), expected.end())));
    }
}

// Stored metadata goes to the window's record and back unchanged, with texts absent, empty and
// set, and the rare records and unknown keys present or not.
TEST(CompactOptionalTests, StoredMetadataConvertsBothWaysUnchanged)
{
    // Each case is a change applied to a new record, so nothing carries over from one case to the
    // next.
    const std::vector<std::pair<const char *, std::function<void(CatalogItemMetadata &)>>> cases{
        {"nothing", [](CatalogItemMetadata &) {}},
        {"empty texts",
         [](CatalogItemMetadata &m) {
             m.title = "";
             m.caption = "";
             m.sourcePath = "";
             m.aiPrompt = "";
         }},
        {"texts",
         [](CatalogItemMetadata &m) {
             m.title = "Été";
             m.cameraMake = "FUJIFILM";
             m.makerNote = "n";
         }},
        {"rare records",
         [](CatalogItemMetadata &m) {
             AIOriginAssessment assessment;
             assessment.kind = AIOriginAssessment::Kind::edited;
             assessment.evidence.filename = {"gen.png"};
             m.aiOriginAssessment = assessment;
             // A record with default contents still has to come back as present.
             m.provenanceImport = AIProvenanceImport{};
             m.familyReview = ImageFamilyReviewDecision{};
         }},
        {"unknown keys",
         [](CatalogItemMetadata &m) {
             // The fraction and the null sit inside a nested value, so the unknown part has to be
             // carried over whole.
             m.unknownFields = {{"later", parseCatalogJSON(R"({"a":[1.5,null]})")}};
         }},
    };
    for (const auto &[name, change] : cases) {
        CatalogItemMetadata stored;
        stored.loadedAt = 1'700'000'000;
        change(stored);
        // The converted record is checked three ways: turned back, it equals the stored one; both
        // write the same JSON; and reading that JSON directly gives the same window record. The
        // direct reader and the conversion therefore have to agree.
        const BrowserItemMetadata converted = browserItemMetadata(stored);
        EXPECT_EQ(catalogItemMetadata(converted), stored) << name;
        EXPECT_EQ(converted.jsonText(), stored.jsonText()) << name;
        EXPECT_EQ(BrowserItemMetadata::fromJSONText(stored.jsonText()), converted) << name;
        const BrowserItemMetadata copy = converted;
        EXPECT_EQ(copy, converted) << name;
    }
}

TEST(ImplicitlySharedTests, AValueSharedElsewhereIsHeldWithoutACopyAndEmptyStaysTheEmptyValue)
{
    using Set = std::unordered_set<int>;
    const auto shared = std::make_shared<const Set>(Set{1, 2, 3});
    const ImplicitlyShared<Set> held(shared);
    EXPECT_EQ(held.get(), *shared);
    // Sets compare by content, so the order in which the numbers were given does not matter.
    EXPECT_EQ(held, ImplicitlyShared<Set>(Set{3, 2, 1}));
#if PONDLARK_COMPACT_ITEM_FIELDS
    // Where compact fields are built in, the holder refers to the very object it was given. The
    // other build is held to equal contents alone.
    EXPECT_EQ(&held.get(), shared.get());
#endif
    // A null pointer and a pointer to an empty set must both read as the empty value, so callers
    // need no null check of their own.
    for (const std::shared_ptr<const Set> &empty : {std::shared_ptr<const Set>(), std::make_shared<const Set>()}) {
        const ImplicitlyShared<Set> none(empty);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(none, ImplicitlyShared<Set>());
    }
}

} // namespace
} // namespace pondlark
