// The Export Media command's scope, the one window of the presenter with its close and quit
// rules, the rows the dialog shows per mode and format, and the result sheet.
#include "export/MediaExportPresenter.h"
#include "export/MediaExportScope.h"

#include "platform/Alert.h"
#include "platform/Workspace.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"
#include "support/WheelOverPanel.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>

namespace pondlark {
namespace {

using testing::waitUntil;
using Format = ExportImageConversion::Format;

// The random id makes items distinct even when their titles are equal. No file URL is set, so a
// test that needs an existing original adds one.
BrowserItem itemNamed(const char *title)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.title = QString::fromLatin1(title);
    return item;
}

QStringList titles(const std::vector<BrowserItem> &items)
{
    QStringList list;
    for (const BrowserItem &item : items)
        list.append(item.title);
    return list;
}

TEST(MediaExportScope, ClickedSelectionViewHiddenAndRepeated)
{
    const BrowserItem a = itemNamed("A"), b = itemNamed("B"), c = itemNamed("C"), hidden = itemNamed("H");
    // A presentation showing A twice; H is hidden by a filter; B is shown.
    const std::vector<BrowserItem> displayed{a, b, a, c};
    // The session holds the hidden item first, so its place at the end of a scope cannot come from
    // the session's order.
    const std::vector<BrowserItem> session{hidden, a, b, c};
    struct Row {
        const char *name;
        bool hasSelection;
        std::unordered_set<Uuid> selected;
        // Tells apart no menu click (nullopt) from a click that carried an empty list; the rows
        // below expect both to fall back to the current view.
        std::optional<QList<Uuid>> clicked;
        QStringList titles;
        QString source;
    };
    // The clicked items win over the selection, as C does over A and B. The result follows the
    // order of the view, not of the click: C, A, B and an unknown id give A, B, C, with the
    // unknown one dropped. The view lists A twice and exports it once. A selected item that the
    // filter hides is still exported, after the shown ones, hence A, C, H.
    const Row rows[] = {
        {"clicked one", true, {a.id, b.id}, QList<Uuid>{c.id}, {"C"}, "the clicked item"},
        {"clicked four", false, {}, QList<Uuid>{c.id, a.id, b.id, Uuid::random()}, {"A", "B", "C"}, "the selection"},
        {"empty menu list", false, {}, QList<Uuid>{}, {"A", "B", "C"}, "the current view (Harbour)"},
        {"whole view", false, {}, std::nullopt, {"A", "B", "C"}, "the current view (Harbour)"},
        {"hidden last", true, {hidden.id, c.id, a.id}, std::nullopt, {"A", "C", "H"}, "the selection"},
    };
    for (const Row &row : rows) {
        const MediaExportScopeInputs inputs{displayed, row.hasSelection, row.selected, session, QStringLiteral("Harbour")};
        const auto scope = mediaExportScope(inputs, row.clicked);
        EXPECT_EQ(titles(scope.items), row.titles) << row.name;
        EXPECT_EQ(scope.sourceName, row.source) << row.name;
    }
}

TEST(MediaExportDialogRows, VisibilityByModeAndFormat)
{
    struct Row {
        MediaExportMode mode;
        Format format;
        // One flag covers the format row and the longest edge, which appear together in converted
        // mode.
        bool originalsNote, formatRow, quality, background;
        bool pngNote;
    };
    const auto converted = MediaExportMode::converted;
    // Originals mode shows its note and no conversion settings. Quality belongs to the lossy
    // choices, JPEG and HEIC; the background is offered for JPEG alone.
    const Row rows[] = {{MediaExportMode::originals, Format::jpeg, true, false, false, false, false},
                        {converted, Format::jpeg, false, true, true, true, false},
                        {converted, Format::png, false, true, false, false, true},
                        {converted, Format::heic, false, true, true, false, false},
                        {converted, Format::tiff, false, true, false, false, false}};
    for (const Row &row : rows) {
        const auto shown = mediaExportConversionRows(row.mode, row.format);
        EXPECT_EQ(shown.originalsNote, row.originalsNote);
        EXPECT_EQ(shown.format, row.formatRow);
        EXPECT_EQ(shown.longestEdge, row.formatRow);
        EXPECT_EQ(shown.quality, row.quality) << int(row.format);
        EXPECT_EQ(shown.background, row.background) << int(row.format);
        EXPECT_EQ(shown.metadataNote.startsWith(u"PNG:"), row.pngNote);
    }
    EXPECT_EQ(mediaExportUnavailableText(1),
              QStringLiteral("1 original is unavailable (offline or missing) and cannot be exported."));
    EXPECT_EQ(mediaExportUnavailableText(3),
              QStringLiteral("3 originals are unavailable (offline or missing) and cannot be exported."));
}

TEST(MediaExportResultSheet, TextsAndWhatShowInFileManagerSelects)
{
    MediaExportResult stopped;
    stopped.destination = QStringLiteral("/out");
    stopped.cancelled = true;
    // A name is listed as written while removedOnCancel stays 0, so the texts below say 0 files. A
    // stopped export reveals the folder itself and not the listed file.
    stopped.written = {QStringLiteral("a.jpg")};
    EXPECT_EQ(mediaExportRevealURLs(stopped), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/out"))});
    MediaExportResultSheet sheet(stopped, [] {}, nullptr);
    EXPECT_EQ(sheet.titleText(), QStringLiteral("Export Stopped"));
    QStringList texts;
    for (const QLabel *label : sheet.findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Export stopped; the 0 files it had written were removed.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Stopped: 0 written files removed")));

    MediaExportResult many;
    many.destination = QStringLiteral("/out");
    // More names than the reveal takes: of 250 files the first 200 are handed over, starting with
    // f0.jpg.
    for (int index = 0; index < 250; ++index)
        many.written.append(QStringLiteral("f%1.jpg").arg(index));
    many.copiedUnchanged = {{QStringLiteral("m.mov"), QStringLiteral("Movie")}};
    const auto urls = mediaExportRevealURLs(many);
    ASSERT_EQ(urls.size(), 200);
    EXPECT_EQ(urls.front(), QUrl::fromLocalFile(QStringLiteral("/out/f0.jpg")));

    QList<QUrl> revealed;
    // Replaces the call to the file manager and records what it would be sent. The lambda refers
    // to local variables, so it is taken out again before the test ends.
    Workspace::setFileManagerCall([&](const QStringList &uris, std::function<void(bool)> done) {
        for (const QString &uri : uris)
            revealed.append(QUrl(uri));
        done(true);
    });
    MediaExportResultSheet finished(many, [] {}, nullptr);
    EXPECT_EQ(finished.titleText(), QStringLiteral("Export Finished"));
    for (QPushButton *button : finished.findChildren<QPushButton *>())
        if (button->text() == u"Show in File Manager")
            button->click();
    // The wait allows for the request arriving after click() has returned.
    EXPECT_TRUE(waitUntil([&] { return revealed.size() == 200; }));
    Workspace::setFileManagerCall(nullptr);
}

// Answers an alert at once with its first button and records the text, so no window waits for a
// user. It returns null since nothing is shown.
struct RecordingAlerts : AlertPresenter {
    QStringList messages;
    std::shared_ptr<ShownAlert> present(const AlertContent &content, QWidget *,
                                        std::function<void(int)> onResponse) override
    {
        messages.append(content.messageText);
        onResponse(alertFirstButtonReturn);
        return nullptr;
    }
};

// On this platform the sheet is a window with a title bar: its close button and the window
// manager's close request end it as Done does, and Escape does nothing.
TEST(MediaExportResultSheet, ClosingTheSheetsWindowIsDone)
{
    MediaExportResult finished;
    finished.destination = QStringLiteral("/out");
    int doneCalls = 0;
    MediaExportResultSheet sheet(finished, [&] { ++doneCalls; }, nullptr);
    sheet.show();
    // A widget has no window handle before its native window exists, so the sheet is shown first.
    ASSERT_TRUE(sheet.windowHandle());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(doneCalls, 0);
    EXPECT_TRUE(sheet.isVisible());

    // What the window system sends for the title bar's button.
    QCloseEvent request;
    // The event goes to the QWindow, the level at which the platform delivers a close request, and
    // not to the widget directly.
    QCoreApplication::sendEvent(sheet.windowHandle(), &request);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(sheet.isVisible());
    // Shown and closed a second time: the window closes, but the callback must not run again.
    sheet.show();
    EXPECT_TRUE(sheet.close());
    EXPECT_EQ(doneCalls, 1) << "done runs once";
}

TEST(MediaExportDialogWheel, AWheelPassingOverTheSettingsScrollsThemAndChangesNothing)
{
    testing::TemporaryDirectory folder;
    // The presenter is given the coordinator by reference, so the coordinator is declared first
    // and outlives this function's hold on the presenter.
    CatalogQuitCoordinator quit;
    auto presenter = std::make_shared<MediaExportPresenter>(quit);
    presenter->setDestinationForTesting(QString::fromStdString(folder.path().string()));
    presenter->show({itemNamed("a.jpg")}, QStringLiteral("the selection"));
    MediaExportDialogModel &model = *presenter->model();
    // Converted mode brings up the settings, and JPEG is the format that shows all four value
    // controls expected below.
    model.setMode(MediaExportMode::converted);
    MediaExportWindow *window = presenter->window();
    ASSERT_TRUE(window);
    window->resize(620, 560);
    // Lets the resize and the changed rows reach the layout before the scroll area is used.
    QCoreApplication::processEvents();
    auto *settings = window->dialog().findChild<QScrollArea *>();
    ASSERT_TRUE(settings);
    // A copy taken before the wheel events, to be compared with the model afterwards.
    const ExportImageConversion conversion = model.conversion();
    // The format, the longest edge, the quality and the background.
    EXPECT_EQ(testing::expectWheelScrollsPastValueControls(*settings).size(), 4);
    EXPECT_EQ(model.conversion(), conversion);
    window->close();
}

TEST(MediaExportPresenter, OneWindowCloseAndQuitRules)
{
    testing::TemporaryDirectory folder;
    std::ofstream(folder.path() / "a.jpg") << "x";
    BrowserItem item = itemNamed("a.jpg");
    // The item points to an existing file, which gives the export an available original.
    item.fileURL = QUrl::fromLocalFile(QString::fromStdString((folder.path() / "a.jpg").string()));

    CatalogQuitCoordinator quit;
    auto presenter = std::make_shared<MediaExportPresenter>(quit);
    presenter->setDestinationForTesting(QString::fromStdString(folder.path().string()));
    // The gate holds the engine back, so the export counts as running for as long as the checks
    // need, whatever the speed of the machine.
    testing::Gate held;
    MediaExportEngine engine;
    engine.run = [&](const MediaExportPlan &plan, bool skip, const MediaExportRunControl &control) {
        held.wait();
        return runMediaExport(plan, skip, control);
    };
    presenter->setEngineForTesting(engine);

    presenter->show({item}, QStringLiteral("the selection"));
    // A QPointer turns null when its window is destroyed, so it can be used after the window has
    // been replaced.
    QPointer<MediaExportWindow> first = presenter->window();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("media-export"));
    EXPECT_EQ(quit.liveParticipants().size(), 1u);
    // An idle window is replaced.
    presenter->show({item, item}, QStringLiteral("the current view (All)"));
    EXPECT_NE(presenter->window(), first.data());
    // The window is not ready to export at once, so the test waits before it starts.
    ASSERT_TRUE(waitUntil([&] { return presenter->model()->canExport(); }));

    presenter->model()->start();
    MediaExportWindow *running = presenter->window();
    // An empty item list is passed while an export runs. The window stays the same and its model
    // keeps the two entries from before.
    presenter->show({}, QStringLiteral("the selection")); // only raised
    EXPECT_EQ(presenter->window(), running);
    EXPECT_EQ(presenter->model()->entries().size(), 2u);

    auto alerts = std::make_shared<RecordingAlerts>();
    Alert::setPresenter(alerts);
    std::optional<bool> quitAnswer;
    // The alert is answered with its first button, which here means staying: the quit is answered
    // with false before prepareForQuit returns.
    presenter->prepareForQuit([&](bool go) { quitAnswer = go; });
    EXPECT_EQ(quitAnswer, false);
    EXPECT_EQ(alerts->messages, QStringList{"A media export is still running."});
    EXPECT_FALSE(running->close()); // refused: the export is stopped instead
    EXPECT_TRUE(presenter->model()->stopping());
    // The real run begins behind the gate, after the refused close has asked for the stop, and so
    // it ends as cancelled.
    held.open();
    ASSERT_TRUE(waitUntil([&] { return presenter->model()->result().has_value(); }));
    EXPECT_TRUE(presenter->model()->result()->cancelled);
    ASSERT_TRUE(running->dialog().resultSheet());
    EXPECT_EQ(running->dialog().resultSheet()->titleText(), QStringLiteral("Export Stopped"));

    // Clears the earlier answer, so that the next check cannot pass on a stale value. With the
    // export over, quitting is allowed.
    quitAnswer.reset();
    presenter->prepareForQuit([&](bool go) { quitAnswer = go; });
    EXPECT_EQ(quitAnswer, true);
    Alert::setPresenter(nullptr);
    // Done closes the window and leaves the quit coordinator.
    for (QPushButton *button : running->dialog().resultSheet()->findChildren<QPushButton *>())
        if (button->text() == u"Done")
            button->click();
    EXPECT_EQ(presenter->window(), nullptr);
    EXPECT_TRUE(quit.liveParticipants().empty());
    // Lets background work finish while the gate, the coordinator and the temporary folder still
    // exist.
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
