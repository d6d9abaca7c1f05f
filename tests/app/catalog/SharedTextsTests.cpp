// Shared texts: equal texts end up as one copy, values stay as they were, and a later change to
// one item's copy leaves the others alone.
#include "catalog/SharedTexts.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Texts built at run time, as a load builds them; literals would be one copy already.
BrowserItem item(const QString &keyword)
{
    BrowserItem made;
    made.subtitle = QStringLiteral("/Volumes/Archive/Roll ") + QString::number(1);
    made.volumeName = QStringLiteral("Arch") + QStringLiteral("ive");
    made.keywords = {QStringLiteral("tr") + QStringLiteral("am"), keyword};
    made.catalogSetSortIndexes = {{QStringLiteral("Trips|") + QStringLiteral("Lisbon"), 3}};
    return made;
}

TEST(SharedTexts, EqualTextsBecomeOneCopyWithTheirValuesKept)
{
    SharedTexts table;
    BrowserItem first = item(QStringLiteral("k") + QString::number(1));
    BrowserItem second = item(QStringLiteral("k2"));
    BrowserItem third = item(QStringLiteral("k") + QString::number(1));
    const BrowserItem original = second;
    for (BrowserItem *each : {&first, &second, &third})
        table.shareTexts(*each);

    EXPECT_EQ(second, original);
    EXPECT_EQ(second.catalogSetSortIndexes, original.catalogSetSortIndexes);
    EXPECT_TRUE(first.subtitle.isSharedWith(second.subtitle));
    EXPECT_TRUE(first.volumeName.sharesCharactersWith(second.volumeName));
    EXPECT_TRUE(first.keywords.at(0).isSharedWith(second.keywords.at(0)));
    EXPECT_TRUE(
        first.catalogSetSortIndexes.begin()->first.isSharedWith(second.catalogSetSortIndexes.begin()->first));
    // Equal lists share one list, not only their texts.
    EXPECT_EQ(first.keywords.constData(), third.keywords.constData());

    third.keywords[1] = QStringLiteral("changed");
    EXPECT_EQ(first.keywords, (QStringList{QStringLiteral("tram"), QStringLiteral("k1")}));

    BrowserItemMetadata a;
    a.cameraMake = QStringLiteral("FUJI") + QStringLiteral("FILM");
    a.keywords = {QStringLiteral("street")};
    BrowserItemMetadata b = a;
    b.cameraMake = QStringLiteral("FUJI") + QStringLiteral("FILM");
    // Converted texts may hold spare room; they are shared all the same.
    a.lens = QString::fromUtf8("Objektiv für Straßen");
    b.lens = QString::fromUtf8("Objektiv für Straßen");
    table.shareTexts(a);
    table.shareTexts(b);
    EXPECT_TRUE(a.cameraMake.sharesCharactersWith(b.cameraMake));
    EXPECT_TRUE(a.lens.sharesCharactersWith(b.lens));
    EXPECT_EQ(a, b);
}

TEST(SharedTexts, EqualUnknownFieldsBecomeOneMap)
{
    SharedTexts table;
    const auto fields = [](int score) {
        return CatalogJSONObject{
            {"rating", CatalogJSONValue::object(
                           {{"score", CatalogJSONValue::number(CatalogDecimal::fromInteger(score))}})}};
    };
    const ImplicitlyShared<CatalogJSONObject> first = table.shared(fields(1));
    const ImplicitlyShared<CatalogJSONObject> second = table.shared(fields(1));
    const ImplicitlyShared<CatalogJSONObject> other = table.shared(fields(2));
    EXPECT_EQ(&first.get(), &second.get());
    EXPECT_EQ(first, fields(1));
    EXPECT_EQ(other, fields(2));
    EXPECT_NE(&first.get(), &other.get());
    EXPECT_TRUE(table.shared(CatalogJSONObject{}).empty());

    BrowserItemMetadata metadata;
    metadata.unknownFields = fields(2);
    table.shareTexts(metadata);
    EXPECT_EQ(&metadata.unknownFields.get(), &other.get());
}

} // namespace
} // namespace pondlark
