// Sort keys, metadata fields, field texts, the stored field list and the stored date format.
#include "browser/BrowserMetadataField.h"

#include "platform/UserDefaults.h"
#include "support/TemporaryDirectory.h"

#include <QDateTime>
#include <QTimeZone>

#include "app/items/EditMetadata.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Field = BrowserMetadataField;

TEST(BrowserVocabularyTests, RawTextsAreExactAndTitlesFollowTheTables)
{
    // Stored texts match by exact case: "Manual" finds no key although a manual key exists, and
    // the result is empty rather than a default key.
    EXPECT_FALSE(fromStoredText<BrowserSortKey>("Manual"));
    EXPECT_EQ(fromStoredText<BrowserSortKey>("aiGenerator"), BrowserSortKey::aiGenerator);
    EXPECT_EQ(displayTitle(BrowserSortKey::manual), QStringLiteral("Catalog Order"));
    EXPECT_EQ(displayTitle(BrowserSortKey::pixelWidth), QStringLiteral("Width"));
    EXPECT_EQ(displayTitle(Field::createdDate), QStringLiteral("Created"));
    // The field is plural and its sort key singular, so the two enums cannot be matched up by
    // name.
    EXPECT_EQ(sortKey(Field::keywords), BrowserSortKey::keyword);
    EXPECT_EQ(sortKey(Field::catalogSets), BrowserSortKey::catalogSet);
    // Walks the table itself, so a field added there without a title fails here, with its stored
    // text in the message.
    for (const auto &[field, text] : StoredTexts<Field>::table)
        EXPECT_FALSE(displayTitle(field).isEmpty()) << text;
    EXPECT_EQ(sortKey(Field::path), BrowserSortKey::path);
}

TEST(BrowserVocabularyTests, VisibleFieldListIsCanonical)
{
    // One input covers three rules: "nope" is dropped, the repeated date collapses, and date comes
    // before path whatever order was stored.
    EXPECT_EQ(decodedMetadataFieldList(QStringLiteral(R"(["path","date","date","nope"])")),
              (std::vector{Field::date, Field::path}));
    // Encoding orders and removes repeats too, so the same set of fields gives the same text
    // however it was assembled.
    EXPECT_EQ(encodedMetadataFieldList({Field::path, Field::date, Field::path}),
              QStringLiteral(R"(["date","path"])"));
    // Broken JSON, an empty array, an object and a missing value all decode to an empty list, so a
    // damaged setting hides the fields instead of failing.
    EXPECT_TRUE(decodedMetadataFieldList(QStringLiteral("not json")).empty());
    EXPECT_TRUE(decodedMetadataFieldList(QStringLiteral("[]")).empty());
    EXPECT_TRUE(decodedMetadataFieldList(QStringLiteral(R"({"a":1})")).empty());
    EXPECT_TRUE(decodedMetadataFieldList(std::nullopt).empty());
    // The new field goes to its canonical place between date and path, not to the end.
    EXPECT_EQ(toggleVisibleMetadataField(Field::rating, true, {Field::date, Field::path}),
              (std::vector{Field::date, Field::rating, Field::path}));
    EXPECT_TRUE(toggleVisibleMetadataField(Field::date, false, {Field::date}).empty());

    // Declared before the defaults, so the folder outlives the object that keeps its file there.
    const testing::TemporaryDirectory folder;
    UserDefaults defaults(QString::fromStdString((folder / "defaults.ini").string()));
    EXPECT_TRUE(storedVisibleMetadataFields(defaults).empty());
    storeVisibleMetadataFields(defaults, {Field::path, Field::fileSize});
    // Checks the raw text besides the round trip below, because a changed settings key or encoding
    // would still round-trip.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("browserVisibleMetadataFields")),
              QStringLiteral(R"(["fileSize","path"])"));
    EXPECT_EQ(storedVisibleMetadataFields(defaults), (std::vector{Field::fileSize, Field::path}));
}

TEST(BrowserVocabularyTests, DateFormatPatternsAndStoredForm)
{
    using Token = BrowserMetadataDateToken;
    using Separator = BrowserMetadataDateSeparator;
    EXPECT_EQ(BrowserMetadataDateFormat::standard().pattern(), QStringLiteral("M/d/yy"));
    const BrowserMetadataDateFormat dotted{Token::fourDigitYear, Separator::period, Token::twoDigitMonth,
                                           Separator::period, Token::twoDigitDay};
    EXPECT_EQ(dotted.pattern(), QStringLiteral("yyyy.MM.dd"));
    const BrowserMetadataDateFormat mixed{Token::twoDigitDay, Separator::hyphen, Token::twoDigitMonth,
                                          Separator::space, Token::fourDigitYear};
    EXPECT_EQ(mixed.pattern(), QStringLiteral("dd-MM yyyy"));
    // The preview day is 31, which cannot be a month, so swapped day and month tokens would show.
    EXPECT_EQ(BrowserMetadataDateFormat::formatter(mixed.pattern())
                  .string(BrowserMetadataDateFormat::previewDate()),
              QStringLiteral("31-05 2026"));
    // Equal addresses mean that the formatter is kept per pattern and handed out by reference, not
    // built for each call.
    EXPECT_EQ(&BrowserMetadataDateFormat::formatter(mixed.pattern()),
              &BrowserMetadataDateFormat::formatter(mixed.pattern()));

    EXPECT_EQ(BrowserMetadataDateFormat::fromJSONString(mixed.jsonString()), mixed);
    // The third part is missing, so the whole value falls back to M/d/yy. A partial reading would
    // have kept the day first.
    EXPECT_EQ(BrowserMetadataDateFormat::fromJSONString(QStringLiteral(
                  R"({"first":"day","firstSeparator":"slash","second":"month","secondSeparator":"slash"})")),
              BrowserMetadataDateFormat::standard());
    EXPECT_EQ(BrowserMetadataDateFormat::fromJSONString(QStringLiteral("{}")),
              BrowserMetadataDateFormat::standard());
    EXPECT_EQ(BrowserMetadataDateFormat::fromJSONString(QStringLiteral("[1]")),
              BrowserMetadataDateFormat::standard());

    const testing::TemporaryDirectory folder;
    UserDefaults defaults(QString::fromStdString((folder / "defaults.ini").string()));
    // Nothing has been stored in this file yet, which reads as the standard format.
    EXPECT_EQ(BrowserMetadataDateFormat::stored(defaults), BrowserMetadataDateFormat::standard());
    dotted.store(defaults);
    EXPECT_EQ(BrowserMetadataDateFormat::stored(defaults), dotted);
}

TEST(BrowserVocabularyTests, FieldTextsOfAnItem)
{
    const auto text = [](const BrowserItem &item, Field field) {
        return metadataFieldText(item, field, BrowserMetadataDateFormat::standard());
    };
    BrowserItem item;
    // A subtitle of nothing but spaces counts as no path, so the field has no text.
    item.subtitle = QStringLiteral("   ");
    EXPECT_FALSE(text(item, Field::path));
    EXPECT_FALSE(text(item, Field::rating));
    item.rating = 3;
    EXPECT_EQ(text(item, Field::rating), QStringLiteral("3"));
    item.colorLabel = ColorLabel::green;
    EXPECT_EQ(text(item, Field::label), QStringLiteral("Green"));
    // The label text wins over the colour: a lone "-" means no label, and the green set above does
    // not show through.
    item.labelText = QStringLiteral("-");
    EXPECT_FALSE(text(item, Field::label));
    // The status was never set on this item, yet the field still gives a text, unlike the empty
    // path and rating above.
    EXPECT_EQ(text(item, Field::originalStatus), QStringLiteral("Original unknown"));
    // Keywords are trimmed and empty ones dropped before joining, so " a ", "" and "b" give "a, b"
    // without a stray comma.
    item.keywords = {QStringLiteral(" a "), QStringLiteral(""), QStringLiteral("b")};
    EXPECT_EQ(text(item, Field::keywords), QStringLiteral("a, b"));
    EXPECT_FALSE(text(item, Field::dimensions));

    item.metadata = BrowserItemMetadata{};
    editMetadata(item, [&](BrowserItemMetadata &m) { m.cameraMake = QStringLiteral("Canon"); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.cameraModel = QStringLiteral("EOS R5"); });
    editMetadata(item, [&](BrowserItemMetadata &m) { m.fileSizeBytes = 1'500'000; });
    // The item's subtitle is still blank, so the path text has to come from the metadata.
    editMetadata(item, [&](BrowserItemMetadata &m) { m.sourcePath = QStringLiteral("/from/metadata.jpg"); });
    EXPECT_EQ(text(item, Field::camera), QStringLiteral("Canon, EOS R5"));
    EXPECT_EQ(text(item, Field::fileSize), QStringLiteral("1.5 MB"));
    EXPECT_EQ(text(item, Field::path), QStringLiteral("/from/metadata.jpg"));

    // Noon in the system's own zone keeps the expected calendar day at March 7 wherever the test
    // runs.
    const QDateTime local(QDate(2024, 3, 7), QTime(12, 0), QTimeZone::systemTimeZone());
    item.filesystemCreatedAt = static_cast<double>(local.toSecsSinceEpoch());
    EXPECT_EQ(text(item, Field::createdDate), QStringLiteral("3/7/24"));
    // The general date falls back to the file's creation time, while the capture date stays empty
    // rather than borrow it.
    EXPECT_EQ(text(item, Field::date), QStringLiteral("3/7/24"));
    EXPECT_FALSE(text(item, Field::captureDate));
}

TEST(BrowserVocabularyTests, ByteCountsInFileStyle)
{
    // Units step by 1000, not 1024: 2,000 bytes are 2 KB, and 1,234,567,890 bytes round to 1.23
    // GB. Zero is written as a word and one byte is singular.
    for (const auto &[bytes, expected] :
         std::vector<std::pair<std::int64_t, QString>>{{0, QStringLiteral("Zero KB")},
                                                       {1, QStringLiteral("1 byte")},
                                                       {512, QStringLiteral("512 bytes")},
                                                       {2'000, QStringLiteral("2 KB")},
                                                       {24'000'000, QStringLiteral("24 MB")},
                                                       {1'234'567'890, QStringLiteral("1.23 GB")}})
        EXPECT_EQ(metadataByteCountText(bytes), expected) << bytes;
}

} // namespace
} // namespace pondlark
