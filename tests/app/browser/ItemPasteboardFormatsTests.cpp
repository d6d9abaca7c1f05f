// Item-ID and catalog-set-path pasteboard forms with their exact leniency.
#include "browser/drag/ItemPasteboardFormats.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks the pasteboard forms of item IDs and catalog set paths from both sides: encoder output is
// compared character by character, and handwritten or encoded text goes through the decoders. The
// two IDs and their text forms are shared by all tests and spliced into the expected strings, so a
// change of prefix, separator or quoting fails at once.
const Uuid a = *Uuid::parse("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
const Uuid b = *Uuid::parse("123E4567-E89B-12D3-A456-426614174000");
// Has to stay below a and b: objects at namespace scope in one file are initialised in the order
// they are written.
const QString textA = QString::fromLatin1(a.uuidString());
const QString textB = QString::fromLatin1(b.uuidString());

TEST(ItemPasteboardFormatsTests, ItemIDTextAndData)
{
    EXPECT_EQ(itemIDsPasteboardText({}), QStringLiteral("mirefold-item-ids:"));
    EXPECT_TRUE(decodeDraggedItemIDs(itemIDsPasteboardText({})).empty());
    EXPECT_EQ(itemIDsPasteboardText({a, b}), "mirefold-item-ids:" + textA + "," + textB);
    EXPECT_EQ(itemIDsPasteboardData({a, b}),
              QByteArray("[\"") + a.uuidString().c_str() + "\",\"" + b.uuidString().c_str() + "\"]");
    EXPECT_EQ(itemIDsMimeType(), QStringLiteral("application/x-quelbrook.mirefold.item-ids"));
    EXPECT_EQ(catalogSetPathMimeType(), QStringLiteral("application/x-quelbrook.mirefold.catalog-set-path"));
}

TEST(ItemPasteboardFormatsTests, DecodersKeepTheirLeniency)
{
    const QString prefix = QStringLiteral("mirefold-item-ids:");
    struct Case {
        QString text;
        std::vector<Uuid> prefixed;
        std::vector<Uuid> plain;
    };
    // Blanks around the whole text are dropped, but a blank after a comma spoils that entry, so
    // the second row yields only a. Empty entries are skipped, IDs may be lower case, the prefix
    // may not be upper case. Plain text also splits at blanks and line separators and keeps
    // duplicates, hence a, b, a.
    const std::vector<Case> cases{
        {" \n" + prefix + textA + "," + textB + " \n", {a, b}, {a, b}},
        {prefix + textA + ", " + textB, {a}, {a}},
        {prefix.toUpper() + textA, {}, {}},
        {prefix + textA + ",," + textB + ",", {a, b}, {a, b}},
        {textA + " " + textB + "\n" + textA, {}, {a, b, a}},
        {prefix + textA.toLower(), {a}, {a}},
        {textA + QChar(0x2028) + "nonsense," + textB + "\r\n", {}, {a, b}},
    };
    for (const Case &each : cases) {
        EXPECT_EQ(decodeDraggedItemIDs(each.text), each.prefixed) << each.text.toStdString();
        EXPECT_EQ(decodeItemIDsFromPlainText(each.text), each.plain) << each.text.toStdString();
    }
}

TEST(ItemPasteboardFormatsTests, CatalogSetPathAndData)
{
    // A path of nothing but blanks counts as no path, not as an empty one.
    EXPECT_EQ(decodeDraggedCatalogSetPath(QStringLiteral("mirefold-catalog-set-path:   ")), std::nullopt);
    EXPECT_EQ(decodeDraggedCatalogSetPath(QStringLiteral("mirefold-catalog-set-path: Trips|2024|Rome ")),
              QStringLiteral("Trips|2024|Rome"));
    EXPECT_EQ(decodeDraggedCatalogSetPath(QStringLiteral("Trips")), std::nullopt);
    EXPECT_EQ(decodeDraggedCatalogSetPath(catalogSetPathPasteboardText(QStringLiteral("A|B"))),
              QStringLiteral("A|B"));

    EXPECT_EQ(decodeItemIDsFromData(("[\"" + textA + "\",\"not an id\"]").toUtf8()), std::vector{a});
    EXPECT_TRUE(decodeItemIDsFromData("[]").empty());
    // Bytes that are not a JSON array are read as the prefixed text form.
    EXPECT_EQ(decodeItemIDsFromData(itemIDsPasteboardText({b, a}).toUtf8()), (std::vector{b, a}));
    EXPECT_EQ(decodeItemIDsFromData(("[1, \"" + textA + "\"]").toUtf8()), std::vector<Uuid>{})
        << "an array that is not all strings falls back to text, which holds no bare IDs";
    EXPECT_TRUE(decodeItemIDsFromData(QByteArray("\xff\xfe", 2)).empty());
}

} // namespace
} // namespace pondlark
