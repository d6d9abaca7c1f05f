// A catalog's life as a user lives it: an empty window, photographs imported through the File
// menu's panel, the grid searched by words, the catalog saved through the save panel, the program
// quit, and the catalog opened again in a fresh window with everything it held.
#include "support/EndToEndProgram.h"

#include "database/CatalogPaths.h"

namespace pondlark {
namespace {

class CatalogEndToEnd : public testing::EndToEndProgram {
protected:
    void SetUp() override
    {
        EndToEndProgram::SetUp();
        writePhotos({QStringLiteral("beach-sunset.jpg"), QStringLiteral("mountain-lake.jpg"), QStringLiteral("city-night.jpg")});
    }
};

TEST_F(CatalogEndToEnd, ImportSearchSaveQuitAndReopen)
{
    EXPECT_EQ(title(), QStringLiteral("Pondlark"));
    EXPECT_EQ(window->emptyStateText(), QStringLiteral("No catalog loaded"));

    importMedia(shoot, {QStringLiteral("beach-sunset.jpg"), QStringLiteral("mountain-lake.jpg"),
                        QStringLiteral("city-night.jpg")});
    // What was imported is selected, and the new catalog is not saved yet.
    ASSERT_TRUE(showsCounts(QStringLiteral("3 selected / 3 items")));
    EXPECT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Imported 3 items")); },
                            "the import's summary"));
    EXPECT_EQ(title(), QStringLiteral("Untitled Catalog*"));

    search(QStringLiteral("beach"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
    search(QString());
    EXPECT_TRUE(showsCounts(QStringLiteral("3 items")));

    choose(QStringLiteral("File"), QStringLiteral("Save Catalog"));
    const auto package = folder / "Trip.plk";
    ASSERT_TRUE(testing::answerFilePanel(testing::pathText(package)));
    EXPECT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Saved 3 items")); },
                            "a saved catalog"));
    EXPECT_TRUE(std::filesystem::is_directory(package));
    EXPECT_EQ(title(), QStringLiteral("Trip.plk"));

    // Nothing is left unsaved: the program quits without asking.
    EXPECT_TRUE(quits());
    EXPECT_TRUE(alerts->shown.empty());

    // Reopened from Open Recent in a window of its own.
    startAfresh();
    choose(QStringLiteral("File"), QStringLiteral("Trip.plk"));
    EXPECT_TRUE(showsCounts(QStringLiteral("3 items")));
    EXPECT_EQ(title(), QStringLiteral("Trip.plk"));
    search(QStringLiteral("lake"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 3 items")));
}

// Quitting with an import not saved asks first; Save writes the package, which then opens with the
// newer item, and the open panel takes the package as one item.
TEST_F(CatalogEndToEnd, QuittingWithUnsavedChangesAsksAndSaves)
{
    importMedia(shoot, {QStringLiteral("beach-sunset.jpg")});
    ASSERT_TRUE(showsCounts(QStringLiteral("1 items")));
    choose(QStringLiteral("File"), QStringLiteral("Save Catalog"));
    const auto package = folder / "Coast.plk";
    ASSERT_TRUE(testing::answerFilePanel(testing::pathText(package)));
    ASSERT_TRUE(showsStatus([](const QString &text) { return text.startsWith(QStringLiteral("Saved 1 items")); },
                            "a saved catalog"));
    importMedia(shoot, {QStringLiteral("city-night.jpg")});
    ASSERT_TRUE(showsCounts(QStringLiteral("2 items")));
    EXPECT_EQ(title(), QStringLiteral("Coast.plk*"));

    EXPECT_TRUE(quits([this] {
        pressAlertButton(QStringLiteral("Save changes to Coast.plk?"), QStringLiteral("Save"));
    }));
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Saved 2 items"))) << statusLine().toStdString();

    startAfresh();
    choose(QStringLiteral("File"), QStringLiteral("Open Catalog..."));
    ASSERT_TRUE(testing::answerFilePanel(folder.path(), {QStringLiteral("Coast.plk")}));
    EXPECT_TRUE(showsCounts(QStringLiteral("2 items")));
    EXPECT_EQ(title(), QStringLiteral("Coast.plk"));
    search(QStringLiteral("city"));
    EXPECT_TRUE(showsCounts(QStringLiteral("1 shown / 2 items")));
}

// A package whose database is damaged does not open: the program says so, and the window stays
// as it was.
TEST_F(CatalogEndToEnd, ADamagedCatalogGetsAClearMessage)
{
    const auto package = folder / "Broken.plk";
    std::filesystem::create_directories(package);
    std::ofstream(CatalogPaths::databaseURL(package)) << std::string(4096, 'x');
    choose(QStringLiteral("File"), QStringLiteral("Open Catalog..."));
    ASSERT_TRUE(testing::answerFilePanel(folder.path(), {QStringLiteral("Broken.plk")}));
    pressAlertButton(QStringLiteral("Could not open “Broken.plk”"), QStringLiteral("OK"));
    EXPECT_EQ(alerts->shown.back().content.informativeText,
              QStringLiteral("The catalog database is damaged or is not a catalog database."));
    EXPECT_EQ(statusLine(),
              QStringLiteral("Could not open Broken.plk: The catalog database is damaged or is not a catalog database."));
    EXPECT_EQ(title(), QStringLiteral("Pondlark"));
    EXPECT_TRUE(showsCounts(QStringLiteral("0 items")));
    // Nothing was written into the package.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(package), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(std::filesystem::file_size(CatalogPaths::databaseURL(package)), 4096u);
}

} // namespace
} // namespace pondlark
