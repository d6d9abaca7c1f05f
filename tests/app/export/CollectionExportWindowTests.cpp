// The collection export window: one for the process, its close and quit rules, and the dialog's
// sections, what they show in each state, and the edits that start a check.
#include "export/CollectionExportPresenter.h"

#include "platform/CancellationError.h"
#include "platform/Workspace.h"
#include "support/Gate.h"
#include "support/RecordingAlertPresenter.h"
#include "support/WaitUntil.h"
#include "support/WheelOverPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace pondlark {
namespace {

using testing::waitUntil;

// The id equals the name, so two sources in one test need different names to count as two. The
// items carry nothing but a random id: they exist to be counted, so `items` of 3 is what later
// reads "3 catalog items".
CollectionExportSource sourceNamed(const QString &name, int items = 2)
{
    CollectionExportSource source;
    source.id = name;
    source.name = name;
    for (int index = 0; index < items; ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        source.items.push_back(item);
    }
    return source;
}

// One ready file, and one blocked file without a location when the request's source asks.
CollectionExportPreflight planFor(const CollectionExportRequest &request)
{
    // The plan carries the request back, and the fake run later builds its result path from that
    // copy, so the request has to travel unchanged.
    CollectionExportPreflight plan{request, {}};
    CollectionExportFile ready;
    ready.id = Uuid::random();
    ready.sourceURL = QUrl::fromLocalFile(QStringLiteral("/photos/IMG_1.JPG"));
    ready.originalName = QStringLiteral("IMG_1.JPG");
    ready.exportedName = QStringLiteral("001-IMG_1.JPG");
    // A round decimal size, so the summary can be compared as the exact text "1.5 MB".
    ready.bytes = 1'500'000;
    plan.files.push_back(ready);
    // The source's name is the switch, and the match is case-sensitive: "Trip missing" gives two
    // files, "Trip" gives one.
    if (request.source.name.contains(u"missing")) {
        // Copied from the ready file, so it keeps the same 1,500,000 bytes. The summary still
        // reads "1 files · 1.5 MB", which shows that a blocked file adds neither to the count nor
        // to the size.
        CollectionExportFile blocked = ready;
        // A new id keeps the two files distinct; without it the copy would share the ready file's
        // id.
        blocked.id = Uuid::random();
        blocked.sourceURL.reset();
        blocked.originalName = blocked.exportedName = QStringLiteral("Lost.JPG");
        blocked.issue = QStringLiteral("No original file location");
        plan.files.push_back(blocked);
    }
    return plan;
}

// The checks the fake engine was asked for, and a run held until the test lets it go.
struct Engine {
    // Guards `checks`, which validate fills from background work while the test thread reads it.
    // The gate is not covered by it: waiting on the gate under this lock would block the readers.
    std::mutex lock;
    std::vector<CollectionExportRequest> checks;
    testing::Gate runHeld;

    CollectionExportEngine make()
    {
        CollectionExportEngine engine;
        // The request is recorded before the plan is returned, so checkCount() can rise before the
        // model holds that plan. A test that needs the result waits for plan(), one that needs the
        // request waits for the count. The stop token is ignored, so a check that was superseded
        // after it began is still counted.
        engine.validate = [this](const CollectionExportRequest &request, std::stop_token) {
            const std::lock_guard guard(lock);
            checks.push_back(request);
            return planFor(request);
        };
        engine.run = [this](const CollectionExportPreflight &plan, bool,
                            const std::function<void(const QString &)> &progress, std::stop_token stop) {
            // Reported before the wait, so the progress text can be seen while the run is held.
            progress(QStringLiteral("Copying 1 of 1: 001-IMG_1.JPG"));
            // The wait ends when the test opens the gate or when the export is cancelled; the test
            // of the stop token right after tells the two apart. Without it a cancelled run would
            // return a path as if it had succeeded.
            runHeld.wait(stop);
            if (stop.stop_requested())
                throw CancellationError();
            // With the fixture's destination "/out" and the name "Trip missing" this gives
            // "/out/Trip missing", the path the file manager is later asked to show.
            return plan.request.destination + QStringLiteral("/") + plan.request.name;
        };
        return engine;
    }
    std::size_t checkCount()
    {
        const std::lock_guard guard(lock);
        return checks.size();
    }
    // Returns a copy, since a reference into the vector could dangle once another check is
    // appended. At least one check must have been recorded, as back() on an empty vector is
    // undefined; open() sees to that by waiting for a plan.
    CollectionExportRequest lastCheck()
    {
        const std::lock_guard guard(lock);
        return checks.back();
    }
};

// Finds the first descendant of this type whose text matches exactly, hidden ones included, so a
// test can fetch a row before it is shown. No match records a failure and gives null: shown()
// accepts that, but a caller that goes straight on with -> relies on the widget being there.
template <class Widget> Widget *withText(QWidget &root, const QString &text)
{
    for (Widget *widget : root.findChildren<Widget *>())
        if (widget->text() == text)
            return widget;
    ADD_FAILURE() << "no widget reads " << text.toStdString();
    return nullptr;
}

// The row that holds the label with this text.
QWidget *rowOf(QWidget &root, const QString &text)
{
    // Works only while the label sits directly in its row's widget. The tests use that row both to
    // ask whether a setting is shown and to find the control beside the label.
    QLabel *label = withText<QLabel>(root, text);
    return label ? label->parentWidget() : nullptr;
}

// The presenter is built from `quit`, so `quit` must be declared first. The engine's lambdas hold
// a pointer to the engine, and the engine is the first member destroyed, so work that uses it has
// to end in the destructor's body.
struct CollectionExportWindowTest : ::testing::Test {
    CatalogQuitCoordinator quit;
    std::shared_ptr<CollectionExportPresenter> presenter = std::make_shared<CollectionExportPresenter>(quit);
    Engine engine;

    CollectionExportWindowTest()
    {
        // Both are set before the first show(), so the opening check already goes to the fake
        // engine and expected paths can start with "/out".
        presenter->setDestinationForTesting(QStringLiteral("/out"));
        presenter->setEngineForTesting(engine.make());
    }
    ~CollectionExportWindowTest() override
    {
        // The gate opens first: a run still held on the pool would keep waitForDone() from
        // returning. Only then is the pool drained and the rest of the background work settled,
        // while engine and presenter still exist.
        engine.runHeld.open();
        QThreadPool::globalInstance()->waitForDone();
        testing::settleBackgroundWork();
    }
    CollectionExportWindow &open(std::vector<CollectionExportSource> sources)
    {
        // Showing the window starts a check, and waiting for its plan means that a later
        // checkCount() is a baseline which already includes it. The expectation is not an ASSERT,
        // because gtest's fatal assertions need a function that returns void.
        presenter->show(std::move(sources));
        EXPECT_TRUE(waitUntil([&] { return presenter->model()->plan().has_value(); }));
        return *presenter->window();
    }
    // isVisibleTo() asks whether the widget would be visible if the window were, so the answer
    // doesn't depend on the window being on screen. A null widget counts as not shown.
    bool shown(QWidget *widget) { return widget && widget->isVisibleTo(presenter->window()); }
};

TEST_F(CollectionExportWindowTest, OneWindowItsCloseAndQuitRules)
{
    // With no sources there is nothing to export, and no window is made.
    presenter->show({});
    EXPECT_EQ(presenter->window(), nullptr);
    CollectionExportWindow &window = open({sourceNamed("Harbour"), sourceNamed("Canal")});
    EXPECT_EQ(window.objectName(), QStringLiteral("collection-export"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Export"));
    EXPECT_EQ(quit.liveParticipants().size(), 1u);
    // A second request, from another catalog window, only brings the first one forward.
    presenter->show({sourceNamed("Other")});
    EXPECT_EQ(presenter->window(), &window);
    ASSERT_EQ(presenter->model()->sources().size(), 2u);
    EXPECT_EQ(presenter->model()->sources()[0].name, QStringLiteral("Harbour"));

    CollectionExportDialogModel &model = *presenter->model();
    // running() is checked with no wait in between, so the model must enter that state within
    // startExport() itself. The closed gate then keeps the run going until it is cancelled.
    model.startExport();
    ASSERT_TRUE(model.running());
    RecordingAlerts alerts;
    // Optional, so that "not answered yet" differs from a refusal.
    std::optional<bool> quitAnswer;
    presenter->prepareForQuit([&](bool go) { quitAnswer = go; });
    ASSERT_EQ(alerts->shown.size(), 1u);
    alerts->answer(alertFirstButtonReturn);
    EXPECT_EQ(quitAnswer, false);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("An export is still running."));
    EXPECT_EQ(alerts->shown[0].content.informativeText,
              QStringLiteral("Finish or cancel the export before quitting."));
    EXPECT_FALSE(window.close()); // refused: the export is cancelled instead
    // Cancelling requests a stop, which ends the fake run's wait and makes it throw
    // CancellationError; the model turns that into the message below. The window stays, because
    // its close was refused.
    ASSERT_TRUE(waitUntil([&] { return !model.running(); }));
    EXPECT_EQ(model.message(), QStringLiteral("Export cancelled. Temporary files removed."));
    EXPECT_EQ(presenter->window(), &window);
    // Cleared so the earlier false can't be mistaken for the new answer. With no run left the
    // answer is true at once, without a button being pressed.
    quitAnswer.reset();
    presenter->prepareForQuit([&](bool go) { quitAnswer = go; });
    EXPECT_EQ(quitAnswer, true);

    // Cancel closes the window and leaves the quit coordinator; the next show starts afresh.
    model.setZip(true);
    // From this click window() is null, so the references `window` and `model` taken above must
    // not be used again.
    withText<QPushButton>(window.dialog(), QStringLiteral("Cancel"))->click();
    EXPECT_EQ(presenter->window(), nullptr);
    EXPECT_TRUE(quit.liveParticipants().empty());
    testing::settleBackgroundWork();
    CollectionExportWindow &fresh = open({sourceNamed("Canal")});
    // ZIP was switched on before the close, so finding it off shows that the new window did not
    // inherit the old settings.
    EXPECT_FALSE(presenter->model()->zip());
    EXPECT_EQ(presenter->model()->name(), QStringLiteral("Canal"));
    fresh.close();
}

TEST_F(CollectionExportWindowTest, SourceAndImagesSections)
{
    CollectionExportWindow &one = open({sourceNamed("Harbour", 3)});
    CollectionExportDialog &dialog = one.dialog();
    EXPECT_TRUE(shown(withText<QLabel>(dialog, QStringLiteral("Harbour"))));
    // The source row exists even for a single source and is merely hidden; if it were not built,
    // the lookup itself would record a failure.
    EXPECT_FALSE(shown(rowOf(dialog, QStringLiteral("Export"))));
    EXPECT_TRUE(shown(withText<QLabel>(dialog, QStringLiteral("3 catalog items · 0 presentation entries"))));

    // Converted copies show their settings; PNG has neither quality nor background.
    QWidget *quality = rowOf(dialog, QStringLiteral("JPEG quality"));
    QWidget *background = rowOf(dialog, QStringLiteral("Transparency background"));
    QWidget *format = rowOf(dialog, QStringLiteral("Format"));
    EXPECT_FALSE(shown(format) || shown(quality) || shown(background));
    // Counts are compared with a baseline rather than with fixed numbers, because opening the
    // window has already caused a check.
    const std::size_t before = engine.checkCount();
    withText<QCheckBox>(dialog, QStringLiteral("Export converted copies"))->click();
    ASSERT_TRUE(waitUntil([&] { return engine.checkCount() == before + 1; }));
    EXPECT_TRUE(engine.lastCheck().conversion.has_value());
    EXPECT_TRUE(shown(format) && shown(quality) && shown(background));
    auto *formats = format->findChild<QComboBox *>();
    ASSERT_TRUE(formats);
    EXPECT_EQ(formats->itemText(0), QStringLiteral("JPEG"));
    const int png = formats->findText(QStringLiteral("PNG"));
    ASSERT_GE(png, 0);
    // setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the
    // user. The test emits it by hand, so both lines are needed to imitate picking an entry.
    formats->setCurrentIndex(png);
    Q_EMIT formats->activated(png);
    EXPECT_TRUE(shown(format));
    EXPECT_FALSE(shown(quality) || shown(background));
    ASSERT_TRUE(waitUntil([&] { return engine.checkCount() == before + 2; }));
    EXPECT_EQ(engine.lastCheck().conversion->format, ExportImageConversion::Format::png);
    one.close();
    // The engine is shared by both windows of this test, so late checks from the first must be
    // over before the second one's baseline is taken.
    testing::settleBackgroundWork();

    CollectionExportWindow &three = open({sourceNamed("A"), sourceNamed("B", 5), sourceNamed("C")});
    QWidget *pickerRow = rowOf(three.dialog(), QStringLiteral("Export"));
    ASSERT_TRUE(shown(pickerRow));
    auto *picker = pickerRow->findChild<QComboBox *>();
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0) + picker->itemText(1) + picker->itemText(2), QStringLiteral("ABC"));
    const std::size_t checks = engine.checkCount();
    picker->setCurrentIndex(1);
    Q_EMIT picker->activated(1);
    ASSERT_TRUE(waitUntil([&] { return engine.checkCount() == checks + 1; }));
    EXPECT_EQ(engine.lastCheck().source.name, QStringLiteral("B"));
    // The export's name came from the first source when the window opened, and picking another
    // source leaves it alone: source "B" is checked under the name "A".
    EXPECT_EQ(engine.lastCheck().name, QStringLiteral("A"));
    EXPECT_TRUE(
        shown(withText<QLabel>(three.dialog(), QStringLiteral("5 catalog items · 0 presentation entries"))));
    three.close();
}

TEST_F(CollectionExportWindowTest, AWheelPassingOverTheSettingsScrollsThemAndChangesNothing)
{
    CollectionExportWindow &window = open({sourceNamed("A"), sourceNamed("B", 5), sourceNamed("C")});
    CollectionExportDialog &dialog = window.dialog();
    withText<QCheckBox>(dialog, QStringLiteral("Export converted copies"))->click();
    // Two checks are due by now, one from opening and one from the checkbox, and both must be in
    // before the baseline below.
    ASSERT_TRUE(waitUntil([&] { return engine.checkCount() >= 2; }));
    // The new size is laid out by processEvents(), so the wheel events meet controls at their
    // final positions.
    window.resize(720, 540);
    QCoreApplication::processEvents();
    auto *settings = dialog.findChild<QScrollArea *>(QStringLiteral("collectionExportSettings"));
    ASSERT_TRUE(settings);
    const std::size_t checks = engine.checkCount();
    const QList<QWidget *> tried = testing::expectWheelScrollsPastValueControls(*settings);
    // Naming two controls guards against a helper that tried seven other widgets: the count below
    // would not notice that.
    EXPECT_TRUE(tried.contains(rowOf(dialog, QStringLiteral("Export"))->findChild<QComboBox *>()));
    EXPECT_TRUE(tried.contains(rowOf(dialog, QStringLiteral("JPEG quality"))->findChild<QSlider *>()));
    // The source, the format, the longest edge, the quality, the background, the first number and
    // its digits.
    EXPECT_EQ(tried.size(), 7);
    // A check wrongly started by the wheel would run in the background, so it gets time to be
    // recorded before the counts are compared.
    testing::settleBackgroundWork();
    EXPECT_EQ(engine.checkCount(), checks) << "no setting changed, so nothing was checked again";
    window.close();
}

TEST_F(CollectionExportWindowTest, FilenamesAndDestination)
{
    CollectionExportWindow &window = open({sourceNamed("Trip")});
    CollectionExportDialog &dialog = window.dialog();
    auto *templateField = dialog.findChild<QWidget *>(QStringLiteral("collectionExportTemplate"));
    EXPECT_FALSE(shown(templateField));
    withText<QCheckBox>(dialog, QStringLiteral("Rename exported files"))->click();
    EXPECT_TRUE(shown(templateField));
    // The pool may run checks in any order: the next one is counted once this one has shown.
    ASSERT_TRUE(waitUntil([&] { return presenter->model()->plan().has_value(); }));
    const std::size_t checks = engine.checkCount();
    withText<QPushButton>(dialog, QStringLiteral("{title}"))->click();
    // The button adds its token to the existing text: "{number}-{original}" becomes
    // "{number}-{original}{title}".
    EXPECT_EQ(presenter->model()->templateText(), QStringLiteral("{number}-{original}{title}"));
    ASSERT_TRUE(waitUntil([&] { return engine.checkCount() == checks + 1; }));
    EXPECT_EQ(engine.lastCheck().templateText, QStringLiteral("{number}-{original}{title}"));

    auto *padding = dialog.findChild<QSpinBox *>(QStringLiteral("collectionExportPadding"));
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->text(), QStringLiteral("Padding: 3"));
    // Values are held to 1 to 12: 20 ends as 12 and 0 as 1. The model is read back rather than the
    // spin box, so the limit is shown to hold for what is exported.
    padding->setValue(20);
    EXPECT_EQ(presenter->model()->padding(), 12);
    padding->setValue(0);
    EXPECT_EQ(presenter->model()->padding(), 1);

    auto *path = dialog.findChild<QLabel *>(QStringLiteral("collectionExportPath"));
    // The label joins destination and name, and ZIP adds the suffix: "/out/Trip" becomes
    // "/out/Trip.zip". It is read right after the click, so it must not depend on the next check
    // finishing.
    EXPECT_EQ(path->text(), QStringLiteral("/out/Trip"));
    withText<QToolButton>(dialog, QStringLiteral("ZIP"))->click();
    EXPECT_EQ(path->text(), QStringLiteral("/out/Trip.zip"));
    EXPECT_TRUE(presenter->model()->zip());

    // Qt's own folder panel, over the window, from the destination; a chosen folder is checked.
    ASSERT_TRUE(waitUntil([&] { return presenter->model()->plan().has_value(); }));
    const std::size_t beforeFolder = engine.checkCount();
    presenter->model()->setDestination(QDir::tempPath()); // a folder the panel can show
    withText<QPushButton>(dialog, QStringLiteral("Choose Folder…"))->click();
    auto *panel = window.findChild<QFileDialog *>();
    ASSERT_TRUE(panel);
    // Qt's own dialog is a widget whose options, labels and signals the test can reach; a native
    // panel would be outside its control.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(panel->directory().absolutePath(), QDir(QDir::tempPath()).absolutePath());
    // Emitted by hand in place of a user's choice, so the folder need not exist.
    Q_EMIT panel->fileSelected(QStringLiteral("/elsewhere"));
    panel->close();
    EXPECT_EQ(presenter->model()->destination(), QStringLiteral("/elsewhere"));
    EXPECT_EQ(path->text(), QStringLiteral("/elsewhere/Trip.zip"));
    // On a slow machine the ZIP choice's check may only be counted now: what counts is that the
    // chosen folder is checked, and last.
    ASSERT_TRUE(waitUntil([&] {
        return engine.checkCount() > beforeFolder &&
               engine.lastCheck().destination == QStringLiteral("/elsewhere");
    }));
    window.close();
}

TEST_F(CollectionExportWindowTest, ChecksAndFooterThroughARun)
{
    std::vector<std::vector<CollectionExportSource>> opened;
    // The hook is set before the window opens; a window opened without one has this button
    // disabled, as the last test shows.
    presenter->setOpenPDF(
        [&](std::vector<CollectionExportSource> sources) { opened.push_back(std::move(sources)); });
    CollectionExportWindow &window = open({sourceNamed("Trip missing"), sourceNamed("Canal")});
    CollectionExportDialog &dialog = window.dialog();
    withText<QPushButton>(dialog, QStringLiteral("PDF / Print…"))->click();
    ASSERT_EQ(opened.size(), 1u);
    // Both sources are handed over, not just the one selected for export.
    ASSERT_EQ(opened[0].size(), 2u);
    EXPECT_EQ(opened[0][1].name, QStringLiteral("Canal"));

    auto *warning = dialog.findChild<QLabel *>(QStringLiteral("collectionExportWarning"));
    EXPECT_TRUE(shown(warning));
    EXPECT_EQ(warning->text(),
              QStringLiteral("Unavailable: 1 original files; 0 presentation entries will be omitted."));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("collectionExportSummary"))->text(),
              QStringLiteral("1 files · 1.5 MB"));
    QAbstractItemModel *files =
        dialog.findChild<QListView *>(QStringLiteral("collectionExportFiles"))->model();
    ASSERT_EQ(files->rowCount(), 2);
    EXPECT_EQ(files->index(0, 0).data().toString(), QStringLiteral("IMG_1.JPG → 001-IMG_1.JPG"));
    EXPECT_FALSE(files->index(0, 0).data(CollectionExportFileList::issueRole).isValid());
    // The text joins two facts: "No path" stands for the absent source URL, and the engine's issue
    // follows the dash.
    EXPECT_EQ(files->index(1, 0).data(CollectionExportFileList::issueRole).toString(),
              QStringLiteral("No path — No original file location"));

    auto *view = dialog.findChild<QListView *>(QStringLiteral("collectionExportFiles"));
    // The copied text takes one line for the ready file and two for the blocked one, so two
    // selected rows give three lines.
    view->selectAll();
    ASSERT_EQ(view->actions().size(), 1);
    view->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral(
                  "IMG_1.JPG → 001-IMG_1.JPG\nLost.JPG → Lost.JPG\nNo path — No original file location"));

    QPushButton *exportButton = withText<QPushButton>(dialog, QStringLiteral("Export"));
    // One blocked file is enough to hold back the export until the user agrees to skip it.
    EXPECT_FALSE(exportButton->isEnabled());
    withText<QCheckBox>(dialog, QStringLiteral("Skip these files"))->click();
    EXPECT_TRUE(exportButton->isEnabled());

    exportButton->click();
    auto *progress = dialog.findChild<QLabel *>(QStringLiteral("collectionExportProgress"));
    // The gate is still closed, so the run can't finish while the running state is examined below.
    ASSERT_TRUE(waitUntil([&] { return progress->text() == u"Copying 1 of 1: 001-IMG_1.JPG"; }));
    EXPECT_TRUE(shown(progress));
    EXPECT_FALSE(dialog.findChild<QScrollArea *>(QStringLiteral("collectionExportSettings"))->isEnabled());
    EXPECT_FALSE(exportButton->isEnabled());
    engine.runHeld.open();
    ASSERT_TRUE(waitUntil([&] { return presenter->model()->result().has_value(); }));
    // Finishing does not unlock the settings, and the export button is now hidden, where during
    // the run it was only disabled.
    EXPECT_FALSE(dialog.findChild<QScrollArea *>(QStringLiteral("collectionExportSettings"))->isEnabled());
    EXPECT_FALSE(shown(exportButton));
    EXPECT_FALSE(shown(progress));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("collectionExportMessage"))->text(),
              QStringLiteral("Exported 1 original files and their catalog."));

    QStringList revealed;
    // Stands in for the desktop's file manager and reports success through `done`. It captures
    // `revealed` by reference and is set on a static member, so it is cleared below before that
    // local goes out of scope.
    Workspace::setFileManagerCall([&](const QStringList &uris, std::function<void(bool)> done) {
        revealed = uris;
        done(true);
    });
    withText<QPushButton>(dialog, QStringLiteral("Show in File Manager"))->click();
    EXPECT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QUrl(revealed[0]).toLocalFile(), QStringLiteral("/out/Trip missing"));
    Workspace::setFileManagerCall(nullptr);
    withText<QPushButton>(dialog, QStringLiteral("Close"))->click();
    EXPECT_EQ(presenter->window(), nullptr);
}

TEST_F(CollectionExportWindowTest, PDFButtonWithoutAHookIsDisabled)
{
    CollectionExportWindow &window = open({sourceNamed("Trip")});
    EXPECT_FALSE(withText<QPushButton>(window.dialog(), QStringLiteral("PDF / Print…"))->isEnabled());
    window.close();
}

} // namespace
} // namespace pondlark
