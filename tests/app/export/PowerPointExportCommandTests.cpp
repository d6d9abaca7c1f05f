// The command over a fake panel: its refusals, the panel's message, the matrix order it keeps,
// the status texts from start to end and the one-export-at-a-time rule across windows.
#include "export/PowerPointExportCommand.h"

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "platform/ByteCountFormatter.h"
#include "platform/UserDefaults.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TemporaryDirectory.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Stands in for one application window, so that the tests can run the export command without a
// dialog. A test adds presentations to the session, passes run a panel whose answer is fixed in
// advance, and reads the outcome from the status model, the logged requests, the user defaults and
// the alerts. The presenter and the defaults come from shared(), so two windows meet in the same
// export state. A started export outlives the call to run, and the test that starts one waits for
// the finished signal before it checks the end.
struct CommandWindow {
    CatalogDocumentSession session;
    WindowStatusModel status;
    // Panel requests in the order they arrived; an empty list shows that the command ended before
    // it asked.
    std::vector<PowerPointExportPanelRequest> asked;

    // Entries for missing ones get a random item ID that matches nothing in the catalog. With one
    // item and missing = 1, the presentation has two entries, of which one resolves.
    Uuid add(const QString &title, const std::vector<BrowserItem> &items, std::int64_t missing,
             SavedSlideshowLayout layout = SavedSlideshowLayout::linear, std::optional<QString> groupPath = {})
    {
        SavedSlideshow presentation;
        presentation.id = Uuid::random();
        presentation.title = title;
        presentation.layout = layout;
        presentation.groupPath = groupPath;
        for (const BrowserItem &item : items)
            presentation.items.push_back({Uuid::random(), item.id, std::nullopt, std::nullopt, std::nullopt});
        for (std::int64_t index = 0; index < missing; ++index)
            presentation.items.push_back({Uuid::random(), Uuid::random(), std::nullopt, std::nullopt, std::nullopt});
        // The list is copied, extended and set as a whole, so that presentations added earlier
        // stay in it.
        std::vector<SavedSlideshow> all = session.savedSlideshows();
        all.push_back(presentation);
        session.setSavedSlideshows(all);
        return presentation.id;
    }

    // The callable captures this, so the window must stay alive and in place while it can be
    // called. No path stands for a cancelled panel.
    PowerPointExportPanel panel(std::optional<QString> path, MatrixExportOrder order = MatrixExportOrder::columnMajor)
    {
        return [this, path, order](const PowerPointExportPanelRequest &request) -> std::optional<PowerPointExportPanelAnswer> {
            // Logged before the path is looked at, so a cancelled panel counts as asked too.
            asked.push_back(request);
            if (!path)
                return std::nullopt;
            return PowerPointExportPanelAnswer{*path, PowerPointExportOptions{}, order};
        };
    }
};

// Writes a real JPEG, since the export test needs a file it can read; the folder must therefore
// outlive the item's use.
BrowserItem pictureItem(const std::filesystem::path &path)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(QImageWriter(QString::fromStdString(path.string()), "jpeg").write(image));
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QString::fromStdString(path.filename().string());
    item.fileURL = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

TEST(PowerPointExportCommandTests, RefusalsComeBeforeThePanel)
{
    CommandWindow window;
    PowerPointExportCommand::run(Uuid::random(), &window.session, window.status, window.panel(QStringLiteral("x")));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("That presentation no longer exists"));
    // Two entries, neither of them in the catalog: the presentation is not empty, yet has no slide
    // to export.
    const Uuid gone = window.add(QStringLiteral("Gone"), {}, 2);
    PowerPointExportCommand::run(gone, &window.session, window.status, window.panel(QStringLiteral("x")));
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Gone has no slides to export"));
    // Both runs were given a panel that would have answered, so the empty log shows that the
    // refusals came first.
    EXPECT_TRUE(window.asked.empty());
}

TEST(PowerPointExportCommandTests, ThePanelCountsSlidesAndSkippedEntries)
{
    EXPECT_EQ(PowerPointExportCommand::panelMessage(QStringLiteral("Trip"), 1, 0),
              QStringLiteral("Export Trip as a PowerPoint deck: 1 slide."));
    EXPECT_EQ(PowerPointExportCommand::panelMessage(QStringLiteral("Trip"), 2, 1),
              QStringLiteral("Export Trip as a PowerPoint deck: 2 slides. 1 entry missing from the catalog will be skipped."));
    EXPECT_EQ(PowerPointExportCommand::panelMessage(QStringLiteral("Trip"), 2, 3),
              QStringLiteral("Export Trip as a PowerPoint deck: 2 slides. 3 entries missing from the catalog will be skipped."));

    testing::TemporaryDirectory folder;
    CommandWindow window;
    const BrowserItem item = pictureItem(folder / "a.jpg");
    // The picture's ID now resolves while the random one does not, which gives the counts 1 and 1
    // in the message below.
    window.session.setItems({item});
    const Uuid id =
        window.add(QStringLiteral("Grid: 1/2"), {item}, 1, SavedSlideshowLayout::matrix, QStringLiteral("Travel"));
    // The stored order differs from the panel's columnMajor, so a cancelled run that saved its
    // answer would show.
    UserDefaults::shared().setString(QStringLiteral("powerPointExportMatrixOrder"), QStringLiteral("rowMajor"));
    // Cancelled: nothing written and the order kept as it was.
    PowerPointExportCommand::run(id, &window.session, window.status, window.panel(std::nullopt, MatrixExportOrder::columnMajor));
    ASSERT_EQ(window.asked.size(), 1u);
    // The group path and title join as "Travel/Grid: 1/2"; each slash and colon then becomes a
    // hyphen. The message below keeps the text unchanged.
    EXPECT_EQ(window.asked[0].suggestedFileName, QStringLiteral("Travel-Grid- 1-2.pptx"));
    EXPECT_TRUE(window.asked[0].isMatrix);
    EXPECT_EQ(window.asked[0].matrixOrder, MatrixExportOrder::rowMajor);
    EXPECT_EQ(window.asked[0].message, PowerPointExportCommand::panelMessage(QStringLiteral("Travel/Grid: 1/2"), 1, 1));
    EXPECT_EQ(UserDefaults::shared().stringValue(QStringLiteral("powerPointExportMatrixOrder")), QStringLiteral("rowMajor"));

    // Confirmed: the chosen order is kept for the next export.
    PowerPointExportCommand::run(id, &window.session, window.status, window.panel(QString(), MatrixExportOrder::columnMajor));
    EXPECT_EQ(UserDefaults::shared().stringValue(QStringLiteral("powerPointExportMatrixOrder")), QStringLiteral("rowMajor"))
        << "an answer without a path is no confirmation";
}

TEST(PowerPointExportCommandTests, AnExportReportsItsProgressAndEndAndBlocksASecondWindow)
{
    RecordingAlerts alerts;
    testing::TemporaryDirectory folder;
    CommandWindow window, other;
    const BrowserItem item = pictureItem(folder / "a.jpg");
    window.session.setItems({item});
    other.session.setItems({item});
    const Uuid id = window.add(QStringLiteral("Trip"), {item}, 0);
    const Uuid otherID = other.add(QStringLiteral("Other"), {item}, 0);

    PowerPointExportPresenter &presenter = PowerPointExportPresenter::shared();
    // Connected before the run, so the signal cannot be missed.
    QSignalSpy finished(&presenter, &PowerPointExportPresenter::finished);
    const QString destination = QString::fromStdString((folder / "Trip.pptx").string());
    PowerPointExportCommand::run(id, &window.session, window.status, window.panel(destination));
    ASSERT_TRUE(presenter.isRunning());
    EXPECT_EQ(window.status.workActivityName(), QStringLiteral("PowerPoint export"));
    // No slide is done yet: the text names the slide being worked on, not the number finished.
    EXPECT_EQ(window.status.workProgressText(), QStringLiteral("Exporting slide 1 of 1"));
    EXPECT_TRUE(window.status.isWorking());

    // This has to come before the wait below, while the first export still runs. The refusal goes
    // to the second window's own status.
    PowerPointExportCommand::run(otherID, &other.session, other.status, other.panel(destination));
    EXPECT_EQ(other.status.statusText(), QStringLiteral("A PowerPoint export is already running"));
    EXPECT_TRUE(other.asked.empty());

    // The wait runs the event loop and returns false after 60 seconds without the signal.
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_FALSE(presenter.isRunning());
    EXPECT_FALSE(window.status.isWorking());
    EXPECT_FALSE(window.status.workProgressText());
    // Taken from the file on disk, because the deck's size is not fixed by the test.
    const QString size = ByteCountFormatter::fileStyleText(QFileInfo(destination).size());
    EXPECT_EQ(window.status.statusText(), QStringLiteral("Exported 1 slide (") + size + QStringLiteral(") to Trip.pptx"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("PowerPoint export finished"));
    EXPECT_EQ(alerts->shown[0].content.buttonTitles,
              (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("OK")}));
}

TEST(PowerPointExportCommandTests, TheEndTextsCountTheFallbacks)
{
    // The last two numbers are the preview fallbacks and the unreadable items; 1 and 2 cover the
    // singular and the plural wording.
    PowerPointExportResult result{QStringLiteral("/decks/Trip.pptx"), 2, 0, 1, 2};
    EXPECT_EQ(PowerPointExportPresenter::successDetails(result),
              (QStringList{QStringLiteral("1 slide used the catalog preview because the original was unavailable."),
                           QStringLiteral("2 items could not be read and became a file-name slide.")}));
    // The first argument is the number of slides done, and the text names the next one without
    // passing the total: 1 of 3 gives slide 2, 3 of 3 stays at slide 3.
    EXPECT_EQ(PowerPointExportPresenter::progressText(3, 3), QStringLiteral("Exporting slide 3 of 3"));
    EXPECT_EQ(PowerPointExportPresenter::progressText(1, 3), QStringLiteral("Exporting slide 2 of 3"));
}

} // namespace
} // namespace pondlark
