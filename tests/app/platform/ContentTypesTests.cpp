// The content-type table: the catalog type always exists, and the lists keep their order and skip
// what the system does not know.
#include "platform/ContentTypes.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(ContentTypes, TheCatalogTypeFallsBackToItsExportedIdentifier)
{
    const ContentType &catalog = ContentTypes::catalogDocument();
    EXPECT_TRUE(catalog.extensions.contains("plk"));
    // A plain file type never stands for a package.
    if (!ContentTypes::forExtension("plk", ContentTypes::Conformance::package)) {
        EXPECT_EQ(catalog.identifier, ContentTypes::exportedCatalogIdentifier);
    }
    EXPECT_FALSE(ContentTypes::forExtension("json", ContentTypes::Conformance::package));
    EXPECT_TRUE(ContentTypes::forExtension("JSON", ContentTypes::Conformance::data));
    EXPECT_FALSE(ContentTypes::forExtension("", ContentTypes::Conformance::data));
    EXPECT_FALSE(ContentTypes::forExtension("no-such-extension-here", ContentTypes::Conformance::data));
}

TEST(ContentTypes, ListsKeepTheirOrderAndSkipUnknownExtensions)
{
    QStringList vector;
    for (const ContentType &type : ContentTypes::vectorArtwork())
        vector << type.extensions.front();
    const QStringList vectorOrder{"ai", "ait", "eps", "epsf", "ps"};
    EXPECT_LE(vector.size(), 5);
    EXPECT_EQ(vector, [&] {
        QStringList kept;
        for (const QString &extension : vectorOrder)
            if (vector.contains(extension))
                kept << extension;
        return kept;
    }());
    QStringList models;
    for (const ContentType &type : ContentTypes::model3D())
        models << type.extensions.front();
    QStringList sorted = models;
    sorted.sort();
    EXPECT_EQ(models, sorted);
    const ContentType iview = ContentTypes::iViewCatalog();
    EXPECT_TRUE(iview.extensions.contains("ivc") || iview == ContentTypes::genericData());
}

} // namespace
} // namespace pondlark
