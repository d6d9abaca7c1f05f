// The Reset Paths window in a real catalog window, offscreen: a catalog whose folder moved is
// scanned, its recorded-layout matches, a picked candidate and the review are applied, one Undo
// takes the links back, and Reset Folder Path maps the old folder exactly. Also the texts the row
// view and the dialog show, and closing in any phase.
#include "app/catalog/CatalogPackageFixture.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/CatalogMaintenanceRelink.h"
#include "originals/views/OfflineOriginalsRelinkDialog.h"
#include "originals/views/OfflineOriginalsRelinkPresenter.h"
#include "originals/views/OfflineRelinkRowView.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowControllers.h"
#include "shell/CommandRouter.h"
#include "shell/PondlarkCommandActions.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScopedVariable.h"
#include "support/Screenshots.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::waitUntil;

// Drives the relink windows against a real catalog and checks the texts that need no window. The
// fixture lists six offline items under one folder, lays six files under another, and swaps the
// folder chooser for one that answers at once. The tests click the dialog's buttons, answer alerts
// through a recorder, and poll with waitUntil because scans and applies finish later. Presenters
// are found through a shared registry. The helper below gives null unless exactly one is open, so
// a window must be closed before the next is looked up this way.
OfflineOriginalsRelinkPresenter *onlyPresenter()
{
    const auto &open = OfflineOriginalsRelinkPresenter::openPresenters();
    return open.size() == 1 ? open.begin()->second : nullptr;
}

TEST(OfflineRelinkRowViewTexts, BadgesWarningsAndCandidateLabels)
{
    using C = RelinkMatchConfidence;
    const std::vector<std::pair<C, QString>> badges{
        {C::recordedPath, QStringLiteral("Recorded path readable")},
        {C::volumeMount, QStringLiteral("Found on mounted volume")},
        {C::suffix, QStringLiteral("Same folder layout under root")},
        {C::basename, QStringLiteral("Filename match (folder changed)")},
        {C::truncatedPrefix, QStringLiteral("Truncated name — prefix candidates")},
        {C::thumbnail, QStringLiteral("Thumbnail content")},
        {C::confirmedParent, QStringLiteral("Suggested folder move — review")},
        {C::confirmedAncestor, QStringLiteral("Suggested folder move — review")},
        {C::mappingConflict, QStringLiteral("Confirmed folder mappings conflict — review required")},
        {C::unmatched, QStringLiteral("Not found")},
    };
    // The recordedPath colour serves as the reference, so the loop compares badges with one
    // another and fixes no colour value.
    const QColor green = OfflineRelinkRowView::confidenceLabel(C::recordedPath).colour;
    for (const auto &[confidence, label] : badges) {
        const auto badge = OfflineRelinkRowView::confidenceLabel(confidence);
        EXPECT_EQ(badge.label, label);
        // Three kinds of match must stand out by colour. The others, unmatched and mappingConflict
        // included, are expected to share the recordedPath colour.
        const bool ownColour = confidence == C::basename || confidence == C::truncatedPrefix || confidence == C::thumbnail;
        EXPECT_EQ(badge.colour != green, ownColour) << label.toStdString();
    }

    OfflineRelinkReviewRow row;
    row.oldPath = QStringLiteral("/Old/a.jpg");
    row.confidence = C::truncatedPrefix;
    // A single candidate leaves nothing to choose between, so even a truncated name gives no
    // warning. The second candidate added below brings it up.
    row.candidates = {{QUrl::fromLocalFile("/r/a.jpg"), 0, {}}};
    EXPECT_FALSE(OfflineRelinkRowView::warning(row));
    // The last value is the thumbnail distance. Zero is a real distance here and is shown, while
    // the empty one on the first candidate leaves its label as the bare path.
    row.candidates.push_back({QUrl::fromLocalFile("/r/b.jpg"), 0, 0});
    EXPECT_TRUE(OfflineRelinkRowView::warning(row)->startsWith(QStringLiteral("The catalog only kept a 31-character")));
    // Only the confidence changes and the two candidates stay, so the wording of the warning
    // follows the confidence.
    row.confidence = C::basename;
    EXPECT_TRUE(OfflineRelinkRowView::warning(row)->startsWith(QStringLiteral("Several files share this filename")));
    EXPECT_EQ(OfflineRelinkRowView::candidateLabel(row.candidates[0]), QStringLiteral("/r/a.jpg"));
    EXPECT_EQ(OfflineRelinkRowView::candidateLabel(row.candidates[1]), QStringLiteral("/r/b.jpg  (thumbnail distance 0)"));
    EXPECT_EQ(OfflineRelinkRowView::pathLine(row), QStringLiteral("/Old/a.jpg"));
    row.volume = QStringLiteral("Archive");
    EXPECT_EQ(OfflineRelinkRowView::pathLine(row), QStringLiteral("Archive: /Old/a.jpg"));

    using P = OfflineRelinkPhase;
    // A scan that has found nothing yet shows no count, whereas matching prints its numbers even
    // at 0 of 0.
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::scanning(0)), QStringLiteral("Scanning…"));
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::scanning(12)), QStringLiteral("Scanning: 12 files found"));
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::matching(0, 0)), QStringLiteral("Matching 0 of 0"));
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::comparingThumbnails(10, 25)),
              QStringLiteral("Comparing thumbnails 10 of 25"));
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::applying()), QStringLiteral("Applying…"));
    EXPECT_EQ(OfflineOriginalsRelinkDialog::progressText(P::idle()), QString());
}

// A catalog of six items whose folder "Old" is gone; its files now lie under "Copy".
class ResetPathsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = QString::fromStdString(data.path().string());
        old = root + QStringLiteral("/Old");
        copy = root + QStringLiteral("/Copy");
        // Against the recorded paths, Shoot keeps its place, c.jpg and d.jpg sit in Moved instead
        // of Trip, and two names begin with "Holiday". No file is called gone.jpg.
        for (const QString &file : {QStringLiteral("Shoot/a.jpg"), QStringLiteral("Shoot/b.jpg"),
                                    QStringLiteral("Moved/c.jpg"), QStringLiteral("Moved/d.jpg"),
                                    QStringLiteral("Misc/Holiday at the sea.jpg"),
                                    QStringLiteral("Misc/Holiday in the hills.jpg")}) {
            // Opening a file for writing does not create its folders, so they are made first.
            QDir().mkpath(QFileInfo(copy + u'/' + file).path());
            QFile out(copy + u'/' + file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The contents are no picture, so the matches tested here rest on paths and names
            // alone.
            out.write("bytes");
        }
        CatalogDocument document;
        // The tests address items by this order: 0 is a.jpg, 2 is c.jpg, 3 is d.jpg and 4 is the
        // Holiday item. Inserting an item in between shifts those indexes.
        for (const QString &file : {QStringLiteral("Shoot/a.jpg"), QStringLiteral("Shoot/b.jpg"),
                                    QStringLiteral("Trip/c.jpg"), QStringLiteral("Trip/d.jpg"),
                                    QStringLiteral("Misc/Holiday#1A2B.jpg"), QStringLiteral("Misc/gone.jpg")}) {
            CatalogItem item = testing::storedItem(QFileInfo(file).fileName().toStdString());
            item.filePath = (old + u'/' + file).toStdString();
            item.subtitle = QFileInfo(old + u'/' + file).path().toStdString();
            item.volumeName = "Archive";
            item.originalStatus = CatalogOriginalStatus::offline;
            document.items.push_back(std::move(item));
        }
        package = data.path() / "Moved.plk";
        testing::writePackage(package, document);
        MainWindow::Context context;
        context.defaults = &defaults;
        window = std::make_unique<MainWindow>(std::move(context));
        window->show();
        documentController().opening().openCatalog(QUrl::fromLocalFile(QString::fromStdString(package.string())));
        // Opening finishes later. The six items must be there before a test reads one by index.
        ASSERT_TRUE(waitUntil([&] { return documentController().session()->items().size() == 6; }));
        testing::settleBackgroundWork();
        // The chooser is set for the whole class and captures this fixture, so TearDown has to
        // take it out again. It answers inside the call, which lets a test check the prompt
        // straight after the click.
        OfflineOriginalsRelinkPresenter::setFolderChooser(
            [this](QWidget *, const OfflineOriginalsRelinkModel::FolderRequest &request, auto chosen) {
                prompts << request.prompt;
                chosen(QUrl::fromLocalFile(copy));
            });
    }
    // The order matters: the chooser goes first because it points into this fixture, then the
    // relink windows close, then background work runs out while the main window still exists, and
    // only then is that window destroyed.
    void TearDown() override
    {
        OfflineOriginalsRelinkPresenter::setFolderChooser({});
        // Closing takes the presenter out of the registry.
        std::vector<QPointer<OfflineOriginalsRelinkWindow>> open;
        // The windows are gathered before any is closed, since closing inside this loop would
        // change the map being walked. The QPointers turn null if a window is destroyed meanwhile.
        for (const auto &[id, presenter] : OfflineOriginalsRelinkPresenter::openPresenters())
            open.emplace_back(presenter->window());
        for (const auto &each : open)
            if (each)
                each->close();
        testing::settleBackgroundWork();
        window.reset();
    }

    CatalogDocumentController &documentController() { return window->controllers().document(); }
    const PondlarkCommandActions &record() { return window->commandActions().actions(); }
    // Reads the session afresh on every call, so a waitUntil around it sees links change. The
    // index is the item's place in the order SetUp adds them.
    QString fileOf(int index) { return documentController().session()->items()[std::size_t(index)].fileURL->toLocalFile(); }

    // Declared before dataHome, whose initializer reads its path. Members are built in this order
    // and destroyed in reverse, so the folder outlives the variable that points to it.
    testing::TemporaryDirectory data;
    testing::ScopedVariable dataHome{"XDG_DATA_HOME", QByteArray::fromStdString(data.path().string())};
    QString old;
    QString copy;
    QStringList prompts;
    std::filesystem::path package;
    QTemporaryDir defaultsFolder;
    // Needs defaultsFolder built first, and must outlive the main window, which is handed a
    // pointer to it.
    UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
    std::unique_ptr<MainWindow> window;
    RecordingAlerts alerts;
};

// Follows the counts through one session: two links by recorded layout, then three from the
// review, five in all. Undo takes back only those three, and the exact mapping afterwards finds
// one.
TEST_F(ResetPathsWindow, ScanApplyUndoThenResetTheFolderPath)
{
    record().actions->relinkOfflineOriginals();
    OfflineOriginalsRelinkPresenter *presenter = onlyPresenter();
    ASSERT_TRUE(presenter);
    OfflineOriginalsRelinkWindow &relinkWindow = *presenter->window();
    EXPECT_EQ(relinkWindow.objectName(), QStringLiteral("offline-originals-relink"));
    EXPECT_EQ(relinkWindow.windowTitle(), QStringLiteral("Reset Paths"));
    EXPECT_FALSE(relinkWindow.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    OfflineOriginalsRelinkDialog &dialog = relinkWindow.dialog();
    OfflineOriginalsRelinkModel &model = *presenter->model();
    // The button becomes usable once the catalog's entries are in, so this wait also covers the
    // entry count checked next.
    ASSERT_TRUE(waitUntil([&] { return dialog.chooseButton()->isEnabled(); }));
    EXPECT_EQ(model.entries().size(), 6u);
    EXPECT_FALSE(dialog.bulkBar()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.applyButton()->text(), QStringLiteral("Apply Selected Review (0)"));
    EXPECT_FALSE(dialog.applyButton()->isEnabled());

    dialog.chooseButton()->click();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Choose Root")});
    // Choosing a root starts the scan without a press of the Scan button. While it runs, Scan is
    // disabled but Close stays usable.
    EXPECT_TRUE(dialog.closeButton()->isEnabled());
    EXPECT_FALSE(dialog.scanButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return model.plan() && model.phase().isIdle(); }));
    EXPECT_TRUE(dialog.bulkBar()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.suggestionBar()->isVisibleTo(&dialog));
    // a.jpg and b.jpg lie at the same relative place under the new root, which makes two. c.jpg
    // and d.jpg are found by name in another folder, which makes the two on the next button.
    EXPECT_EQ(dialog.recordedLayoutButton()->text(), QStringLiteral("Apply Recorded-Layout Matches (2)…"));
    EXPECT_EQ(dialog.uniqueButton()->text(), QStringLiteral("Accept All Unique Filename Matches (2)…"));
    // The two unique filename matches start out selected, so the review can be applied before
    // anything is picked.
    EXPECT_EQ(dialog.applyButton()->text(), QStringLiteral("Apply Selected Review (2)"));
    // The rows are c.jpg, d.jpg and the truncated name. The recorded-layout pair has its own
    // button and takes no row.
    ASSERT_EQ(model.rows().size(), 3u);

    // The recorded layout, through its alert.
    dialog.recordedLayoutButton()->click();
    ASSERT_EQ(alerts->shown.size(), 1u);
    alerts->answer(alertFirstButtonReturn);
    // autoApplied alone is not enough: the next steps need the model idle again.
    ASSERT_TRUE(waitUntil([&] { return model.autoApplied() && model.phase().isIdle(); }));
    EXPECT_EQ(dialog.recordedLayoutButton()->text(), QStringLiteral("Recorded-Layout Matches Applied"));
    EXPECT_FALSE(dialog.recordedLayoutButton()->isEnabled());
    EXPECT_EQ(fileOf(0), copy + QStringLiteral("/Shoot/a.jpg"));

    // A candidate picked in the truncated-name row's picker.
    const auto truncated = std::find_if(model.rows().begin(), model.rows().end(), [](const auto &row) {
        return row.confidence == RelinkMatchConfidence::truncatedPrefix;
    });
    ASSERT_NE(truncated, model.rows().end());
    // The id is copied because the rows may be rebuilt by the pick, which would leave the iterator
    // dangling. The row is looked up by id afterwards.
    const Uuid truncatedID = truncated->id;
    // List rows stand in the same order as model.rows(), so the offset in the vector is the row
    // number.
    const QModelIndex index = dialog.list()->model()->index(int(truncated - model.rows().begin()), 0);
    // The picker is the row's editor and is searched for only after editing has begun.
    dialog.list()->edit(index);
    auto *picker = dialog.list()->findChild<QComboBox *>(QStringLiteral("candidate-picker"));
    ASSERT_TRUE(picker);
    // Two files begin with "Holiday", and the prompt takes entry 0, so candidate 0 is entry 1.
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Choose a file…"));
    picker->setCurrentIndex(1);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to stand for the click.
    Q_EMIT picker->activated(1);
    ASSERT_TRUE(model.row(truncatedID)->selected);
    EXPECT_EQ(dialog.applyButton()->text(), QStringLiteral("Apply Selected Review (3)"));

    testing::screenshot(relinkWindow, QStringLiteral("reset-paths-review"));
    // Unlike the recorded-layout button, this one applies without an alert to answer.
    dialog.applyButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return model.phase().isIdle() && model.message().startsWith(QStringLiteral("Relinked 3 selected review"));
    }));
    // Two from the recorded layout and three from the review; the total runs over the whole
    // session of this window.
    EXPECT_EQ(model.appliedTotal(), 5);
    EXPECT_EQ(dialog.footerTotal()->text(), QStringLiteral("Relinked 5 this session"));
    EXPECT_EQ(fileOf(2), copy + QStringLiteral("/Moved/c.jpg"));
    // The order of the two candidates is not fixed here, so the applied targets tell which file
    // the first one was.
    EXPECT_EQ(fileOf(4), model.appliedTargets().contains(QUrl::fromLocalFile(copy + "/Misc/Holiday at the sea.jpg"))
                             ? copy + QStringLiteral("/Misc/Holiday at the sea.jpg")
                             : copy + QStringLiteral("/Misc/Holiday in the hills.jpg"));

    // One Undo takes the last apply back, and the window says its history changed.
    ASSERT_TRUE(window->undoManager().canUndo());
    EXPECT_EQ(window->undoManager().undoActionName(), QStringLiteral("Relink Originals"));
    record().actions->undo();
    ASSERT_TRUE(waitUntil([&] { return fileOf(2) == old + QStringLiteral("/Trip/c.jpg"); }));
    // The recorded-layout apply was a separate undo step, so its links stay.
    EXPECT_EQ(fileOf(0), copy + QStringLiteral("/Shoot/a.jpg"));
    ASSERT_TRUE(waitUntil([&] { return model.message().startsWith(QStringLiteral("Link history changed")); }));
    // The review was worked out for links that have since changed, so it is dropped and not
    // offered again.
    EXPECT_TRUE(model.rows().empty());
    // The registry must be empty before the next window opens, or onlyPresenter() would find two
    // and give null.
    relinkWindow.close();
    ASSERT_TRUE(waitUntil([&] { return OfflineOriginalsRelinkPresenter::openPresenters().empty(); }));

    // Reset Folder Path: exact mapping only, applied through its alert. c.jpg now also lies at
    // its exact place under the new root.
    {
        QDir().mkpath(copy + QStringLiteral("/Trip"));
        QFile exact(copy + QStringLiteral("/Trip/c.jpg"));
        ASSERT_TRUE(exact.open(QIODevice::WriteOnly));
        // The end of this block closes the file, so the bytes are on disk before the mapping looks
        // for them.
        exact.write("bytes");
    }
    window->controllers().maintenance().relink().resetOriginalPaths(QUrl::fromLocalFile(old));
    presenter = onlyPresenter();
    ASSERT_TRUE(presenter);
    OfflineOriginalsRelinkDialog &reset = presenter->window()->dialog();
    OfflineOriginalsRelinkModel &mapping = *presenter->model();
    EXPECT_EQ(presenter->window()->windowTitle(), QStringLiteral("Reset Folder Path"));
    ASSERT_TRUE(reset.chooseButton()->isEnabled());
    reset.chooseButton()->click();
    EXPECT_EQ(prompts.last(), QStringLiteral("Choose New Root"));
    // In this window choosing a root only makes the mapping ready for review. The button below
    // runs it.
    ASSERT_TRUE(waitUntil([&] { return mapping.folderReviewReady(); }));
    EXPECT_EQ(reset.scanButton()->text(), QStringLiteral("Review Mapping"));
    reset.scanButton()->click();
    // folderReviewReady() was already true before the click, so it is the idle phase that marks
    // the end of the run.
    ASSERT_TRUE(waitUntil([&] { return mapping.folderReviewReady() && mapping.phase().isIdle(); }));
    // Old/Trip/c.jpg maps to Copy/Trip/c.jpg, which now exists. d.jpg is only in Moved, the
    // Holiday and gone.jpg items have no file of their exact name, and the Shoot links have
    // already left the old folder.
    ASSERT_EQ(mapping.selectedReviewCount(), 1) << mapping.message().toStdString();
    EXPECT_EQ(reset.applyButton()->text(), QStringLiteral("Apply Exact Folder-Prefix Links (1)…"));
    // The recorder still holds the earlier alert, so the check is for one more.
    const std::size_t alertsBefore = alerts->shown.size();
    reset.applyButton()->click();
    ASSERT_EQ(alerts->shown.size(), alertsBefore + 1);
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("Apply 1 Exact Folder-Prefix Links?"));
    alerts->answer(alertFirstButtonReturn);
    ASSERT_TRUE(waitUntil([&] {
        return mapping.phase().isIdle() && mapping.message().startsWith(QStringLiteral("Relinked 1 exact folder-prefix"));
    }));
    EXPECT_EQ(fileOf(2), copy + QStringLiteral("/Trip/c.jpg"));
    // A file named d.jpg does exist under Moved, but a filename match does not count for an exact
    // mapping.
    EXPECT_EQ(fileOf(3), old + QStringLiteral("/Trip/d.jpg"));
}

TEST_F(ResetPathsWindow, TwoWindowsAreIndependentAndClosingInAnyPhaseLeavesTheModelIdleAndClosed)
{
    record().actions->relinkOfflineOriginals();
    // A second request opens another window and does not bring the first one forward.
    record().actions->relinkOfflineOriginals();
    ASSERT_EQ(OfflineOriginalsRelinkPresenter::openPresenters().size(), 2u);
    std::vector<OfflineOriginalsRelinkPresenter *> presenters;
    // The pointers are copied out because the registry shrinks as windows close. After that,
    // presenters[0] must not be used.
    for (const auto &[id, presenter] : OfflineOriginalsRelinkPresenter::openPresenters())
        presenters.push_back(presenter);
    OfflineOriginalsRelinkModel &first = *presenters[0]->model();
    OfflineOriginalsRelinkModel &second = *presenters[1]->model();
    ASSERT_TRUE(waitUntil([&] { return !first.entries().empty() && !second.entries().empty(); }));
    second.setRoot(QUrl::fromLocalFile(copy));
    first.setRoot(QUrl::fromLocalFile(copy));
    first.scan();
    // The scan has to be under way here, or the close below would only test an idle window.
    ASSERT_FALSE(first.phase().isIdle());
    // The model outlives close() for a moment, which is why the checks below may still read it.
    // Its deletion comes later and is awaited through this pointer.
    QPointer<OfflineOriginalsRelinkModel> closed(&first);
    presenters[0]->window()->close();
    EXPECT_TRUE(first.isClosed());
    EXPECT_TRUE(first.phase().isIdle());
    EXPECT_TRUE(first.rows().empty());
    ASSERT_TRUE(waitUntil([&] { return OfflineOriginalsRelinkPresenter::openPresenters().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return closed.isNull(); }));

    // The other one goes on, and closes from its own Close button while applying.
    second.scan();
    ASSERT_TRUE(waitUntil([&] { return second.plan() && second.phase().isIdle(); }));
    second.applySelectedReview();
    // Nothing runs the event loop between starting the apply and closing, so the apply cannot
    // finish first.
    ASSERT_EQ(second.phase(), OfflineRelinkPhase::applying());
    auto &dialog = presenters[1]->window()->dialog();
    EXPECT_TRUE(dialog.closeButton()->isEnabled());
    EXPECT_EQ(dialog.progressLabel()->text(), QStringLiteral("Applying…"));
    dialog.closeButton()->click();
    EXPECT_TRUE(second.isClosed());
    EXPECT_TRUE(second.phase().isIdle());
    ASSERT_TRUE(waitUntil([&] { return OfflineOriginalsRelinkPresenter::openPresenters().empty(); }));
    // Letting background work end before the check means a late write from the closed window would
    // be caught. c.jpg was selected, yet keeps its old path.
    testing::settleBackgroundWork();
    EXPECT_EQ(fileOf(2), old + QStringLiteral("/Trip/c.jpg"));
}

} // namespace
} // namespace pondlark
