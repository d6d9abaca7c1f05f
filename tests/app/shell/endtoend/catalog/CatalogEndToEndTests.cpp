// A catalog's life as a user lives it: an empty window, photographs imported through the File
// menu's panel, the grid searched by words, the catalog saved through the save panel, the program
// quit, and the catalog opened again in a fresh window with everything it held. Catalogs that do
// not open say so, and leave a window behind.
#include "support/EndToEndProgram.h"

#include "database/CatalogPaths.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <array>

namespace pondlark {
namespace {

using Command = PondlarkWindowCommandDispatcher::Command;
using testing::pathText;
using testing::waitUntil;

class CatalogEndToEnd : public testing::EndToEndProgram {
protected:
    void SetUp() override
    {
        EndToEndProgram::SetUp();
        writePhotos({QStringLiteral("beach-sunset.jpg"), QStringLiteral("mountain-lake.jpg"), QStringLiteral("city-night.jpg")});
    }

    // A package whose database is damaged: bytes that are no database at all.
    std::filesystem::path damagedPackage(const std::string &name) const
    {
        const auto package = folder / name;
        std::filesystem::create_directories(package);
        std::ofstream(CatalogPaths::databaseURL(package)) << std::string(4096, 'x');
        return package;
    }
};

// While it stands, the browser windows the program makes come on screen without yet running the
// command each was made for, until the test lets each one: so the test decides in which order
// their opens start, and so in which order they fail.
class HeldWindowCommands : public QObject {
public:
    explicit HeldWindowCommands(testing::RunningProgram &program) : program_(program)
    {
        program.windows.setMenuBarInstaller([this](QMainWindow &bar) {
            program_.commands.installMenuBar(bar);
            bar.installEventFilter(this);
        });
    }
    ~HeldWindowCommands() override
    {
        program_.windows.setMenuBarInstaller(
            [&program = program_](QMainWindow &bar) { program.commands.installMenuBar(bar); });
    }
    // The window comes on screen again, and runs its command now.
    void release(QWidget &window)
    {
        window.removeEventFilter(this);
        window.hide();
        window.show();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return event->type() == QEvent::Show; }

private:
    testing::RunningProgram &program_;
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
    const auto package = damagedPackage("Broken.plk");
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

// Two damaged catalogs opened from outside while no window is open, each in a window made for it:
// their failures reach the program one right after the other, before either window has gone. A
// window made for an open goes with its failure unless it is the last; one window stays, the one
// whose failure came last, whichever that is, and the program does not end.
TEST_F(CatalogEndToEnd, TwoOpensThatFailTogetherLeaveTheLastWindow)
{
    const std::array<std::filesystem::path, 2> damaged{damagedPackage("First.plk"),
                                                       damagedPackage("Second.plk")};
    for (const std::array<int, 2> order : {std::array{0, 1}, std::array{1, 0}}) {
        SCOPED_TRACE(damaged[order[0]].filename().string() + " fails first");
        ASSERT_TRUE(choose(QStringLiteral("File"), QStringLiteral("Close Window")));
        ASSERT_TRUE(waitUntil([&] { return windows.windows().isEmpty(); })) << "the window stays open";
        QSignalSpy programEnds(&windows, &WindowManager::lastWindowClosed);
        const std::size_t alertsBefore = alerts->shown.size();

        std::array<QPointer<MainWindow>, 2> made;
        {
            HeldWindowCommands held(*this);
            for (const int index : {0, 1}) {
                const Command open =
                    Command::withURL(Command::Kind::openCatalogFile, QUrl::fromLocalFile(pathText(damaged[index])));
                windows.openWindow(mainBrowserCommandWindowGroup, PondlarkWindowRequest{Uuid::random(), open});
                made[index] = windows.windows().last();
            }
            // Each open fails in the background, and nothing reaches the windows until both have.
            for (const int index : order) {
                held.release(*made[index]);
                QThreadPool::globalInstance()->waitForDone();
            }
        }
        ASSERT_TRUE(waitUntil([&] { return alerts->shown.size() == alertsBefore + 2; }))
            << "each failure is told";
        ASSERT_TRUE(waitUntil([&] { return !made[order[0]]; })) << "the window whose open failed first stays";
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(windows.windows().size(), 1) << windowTitles().toStdString();
        ASSERT_TRUE(made[order[1]]);
        EXPECT_TRUE(made[order[1]]->isVisible());
        EXPECT_EQ(programEnds.count(), 0);
        window = made[order[1]];
        focus(*window);
        EXPECT_EQ(title(), QStringLiteral("Pondlark"));
    }
}

} // namespace
} // namespace pondlark
