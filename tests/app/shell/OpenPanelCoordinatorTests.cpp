// One open panel at a time: its log lines under a fake presenter and clock, the completion only for
// a choice, and a panel that disappears with its window does not leave later panels refused.
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pondlark {
namespace {

using Clock = OpenPanelCoordinator::Clock;
using namespace std::chrono_literals;

// Stands in for everything the coordinator reaches outside itself. The collaborators capture this
// object by pointer, so it must stay in place and outlive the coordinator, which is why each test
// declares it first.
struct FakePanels {
    QStringList log;
    std::vector<std::function<void()>> scheduled;
    std::vector<OpenPanelCoordinator::ResultCallback> results;
    std::vector<QWidget *> parents;
    int focused = 0;
    // Moves only when a test or the fake presenter advances it, so the durations in the log lines
    // are exact.
    Clock::time_point now{};
    QObject panel;

    OpenPanelCoordinator::Collaborators collaborators()
    {
        OpenPanelCoordinator::Collaborators c;
        // Shows nothing: it keeps the parent and the result callback so that a test can answer as
        // the user would. Advancing the clock by 7 ms plays the time needed to build the panel,
        // which the log reports as build=7ms.
        c.presenter = [this](OpenPanelKind, QWidget *parent, OpenPanelCoordinator::ResultCallback result) {
            parents.push_back(parent);
            results.push_back(std::move(result));
            now += 7ms;
            return &panel;
        };
        // Holds the block back instead of running it, which lets a test act between the request
        // and the moment the panel is shown.
        c.schedule = [this](std::function<void()> block) { scheduled.push_back(std::move(block)); };
        c.focus = [this](QObject *shown) {
            EXPECT_EQ(shown, &panel);
            ++focused;
        };
        c.log = [this](const QString &line) { log << line; };
        c.now = [this] { return now; };
        return c;
    }
    void runScheduled()
    {
        // The queue is emptied before its blocks run, so a block that schedules another one does
        // not change the vector being walked. The new block waits for the next call.
        auto blocks = std::exchange(scheduled, {});
        for (auto &block : blocks)
            block();
    }
};

TEST(OpenPanelCoordinator, OpensOnePanelAndLogsTheSecondRequestAsDuplicate)
{
    FakePanels fake;
    OpenPanelCoordinator coordinator(fake.collaborators());
    int completions = 0;
    EXPECT_TRUE(coordinator.begin(OpenPanelKind::catalog, nullptr, [&](QList<QUrl>) { ++completions; }));
    // Before the panel is shown.
    EXPECT_FALSE(coordinator.begin(OpenPanelKind::catalog, nullptr, [&](QList<QUrl>) { ++completions; }));
    // Time passing between the request and the scheduled block, reported below as deferred=12ms.
    fake.now += 12ms;
    fake.runScheduled();
    // After it is shown: the panel comes forward.
    EXPECT_FALSE(coordinator.begin(OpenPanelKind::mediaImport, nullptr, [&](QList<QUrl>) { ++completions; }));
    EXPECT_EQ(fake.results.size(), 1u);
    // One focus call for two refused requests: the first came before there was a panel to bring
    // forward.
    EXPECT_EQ(fake.focused, 1);
    fake.now += 100ms;
    fake.results.front()(QList<QUrl>{QUrl::fromLocalFile("/c/A.plk")});
    EXPECT_EQ(completions, 1);
    // Elapsed time counts from the accepted request, not from the moment the panel appeared: 12 ms
    // of waiting, 7 ms of building and 100 ms of being open make 119 ms. Both refused requests
    // name the active kind, catalog, next to the kind that was asked for.
    EXPECT_EQ(fake.log, QStringList({
                            "OPEN-PANEL DUPLICATE kind=catalog active=catalog presented=false",
                            "OPEN-PANEL START kind=catalog deferred=12ms owner=none",
                            "OPEN-PANEL BEGUN kind=catalog build=7ms",
                            "OPEN-PANEL DUPLICATE kind=media-import active=catalog presented=true",
                            "OPEN-PANEL RESULT kind=catalog result=ok count=1 elapsed=119ms",
                        }));
    // A late second answer of the same panel changes nothing.
    fake.results.front()(std::nullopt);
    EXPECT_EQ(fake.log.size(), 5);
}

TEST(OpenPanelCoordinator, CancelCallsNothingAndFreesTheNextRequest)
{
    FakePanels fake;
    OpenPanelCoordinator coordinator(fake.collaborators());
    bool called = false;
    coordinator.begin(OpenPanelKind::iViewCatalog, nullptr, [&](QList<QUrl>) { called = true; });
    fake.runScheduled();
    fake.results.front()(std::nullopt);
    EXPECT_FALSE(called);
    // The clock was not moved between the request and the block, so the elapsed time is the 7 ms
    // of building alone.
    EXPECT_EQ(fake.log.last(), QStringLiteral("OPEN-PANEL RESULT kind=iview-catalog result=cancel count=0 elapsed=7ms"));
    EXPECT_FALSE(coordinator.isBusy());
    EXPECT_TRUE(coordinator.begin(OpenPanelKind::catalog, nullptr, [](QList<QUrl>) {}));
}

TEST(OpenPanelCoordinator, AttachesAsSheetOnlyToAVisibleWindowWithoutASheet)
{
    FakePanels fake;
    OpenPanelCoordinator coordinator(fake.collaborators());
    QMainWindow window;
    window.show();
    coordinator.begin(OpenPanelKind::catalog, &window, [](QList<QUrl>) {});
    fake.runScheduled();
    EXPECT_EQ(fake.parents.back(), &window);
    EXPECT_TRUE(fake.log.back().startsWith("OPEN-PANEL BEGUN"));
    // The START line comes just before BEGUN, so it is the second from the end. It names the kind
    // of owner the panel was given.
    EXPECT_TRUE(fake.log[fake.log.size() - 2].endsWith("owner=sheet"));
    // Answers the panel so that the coordinator is free again. Without this the next begin would
    // be refused as a duplicate.
    fake.results.back()(std::nullopt);

    QDialog sheet(&window);
    // A visible window-modal dialog makes the window count as having a sheet already. The panel
    // must then be presented with no parent, as a second sheet would compete with the first.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    coordinator.begin(OpenPanelKind::catalog, &window, [](QList<QUrl>) {});
    fake.runScheduled();
    EXPECT_EQ(fake.parents.back(), nullptr);
    fake.results.back()(std::nullopt);

    // An owner gone before the panel shows gives a free-standing panel.
    auto *gone = new QMainWindow;
    gone->show();
    coordinator.begin(OpenPanelKind::catalog, gone, [](QList<QUrl>) {});
    // The owner dies after the request was accepted but before the scheduled block runs, so the
    // coordinator may not rely on the pointer it was given still being valid.
    delete gone;
    fake.runScheduled();
    EXPECT_EQ(fake.parents.back(), nullptr);
    EXPECT_TRUE(fake.log[fake.log.size() - 2].endsWith("owner=none"));
}

TEST(OpenPanelCoordinator, ASheetDestroyedWithItsWindowAnswersOnceWithNoResult)
{
    FakePanels fake;
    auto collaborators = fake.collaborators();
    // Uses the real presenter, so a real dialog is built, while the scheduling, the clock and the
    // log stay with the fake.
    collaborators.presenter = &OpenPanelCoordinator::presentPanel;
    OpenPanelCoordinator coordinator(std::move(collaborators));
    auto *window = new QMainWindow;
    window->show();
    bool called = false;
    coordinator.begin(OpenPanelKind::catalog, window, [&](QList<QUrl>) { called = true; });
    fake.runScheduled();
    QPointer<QFileDialog> dialog = window->findChild<QFileDialog *>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Deleting the window deletes its child dialog at once, without the user accepting or
    // rejecting it. The coordinator has to treat that as a cancel, or it would stay busy and
    // refuse later requests.
    delete window;
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(called);
    EXPECT_FALSE(coordinator.isBusy());
    // Keeps the first five words of the line and so drops the elapsed time, which this test does
    // not check.
    EXPECT_EQ(fake.log.last().section(' ', 0, 4),
              QStringLiteral("OPEN-PANEL RESULT kind=catalog result=cancel count=0"));
    // A new request is accepted again. Its block is never run, so no second dialog appears.
    EXPECT_TRUE(coordinator.begin(OpenPanelKind::catalog, nullptr, [](QList<QUrl>) {}));
}

// The Grant Access panel: one folder, its own prompt and message, opening in the folder given.
TEST(OpenPanelCoordinator, TheGrantAccessPanelChoosesOneFolderWhereItIsTold)
{
    EXPECT_EQ(openPanelKindFromRawValue(QStringLiteral("original-folder-access")), OpenPanelKind::originalFolderAccess);
    QTemporaryDir start;
    FakePanels fake;
    auto collaborators = fake.collaborators();
    collaborators.presenter = &OpenPanelCoordinator::presentPanel;
    OpenPanelCoordinator coordinator(std::move(collaborators));
    QList<QUrl> chosen;
    coordinator.begin(OpenPanelKind::originalFolderAccess, nullptr, [&](QList<QUrl> urls) { chosen = urls; },
                      QUrl::fromLocalFile(start.path()));
    fake.runScheduled();
    QFileDialog *dialog = nullptr;
    // The panel was given no parent, so it cannot be found as a child of a window and is looked
    // for among the visible top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
            dialog = candidate;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Grant Access"));
    EXPECT_EQ(dialog->windowTitle(),
              QStringLiteral("Choose the folder that contains original media files, or one of their parent folders."));
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, which would make equal folders differ as text.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
    dialog->reject();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(coordinator.isBusy());
}

TEST(OpenPanelCoordinator, TheCatalogPanelTakesAPackageAsOneItem)
{
    QFileDialog *dialog = OpenPanelCoordinator::makePanel(OpenPanelKind::catalog);
    // The panel is made without a parent, so the test has to delete it itself.
    std::unique_ptr<QFileDialog> owned(dialog);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Open"));
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.plk"));
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.json"));
    int answers = 0;
    QList<QUrl> chosen;
    QObject::connect(dialog, &QFileDialog::finished, [&](int code) {
        ++answers;
        if (code == QDialog::Accepted)
            chosen = {dialog->property("pondlarkChosenPackage").toUrl()};
    });
    // Plays the user entering a package, which is a folder on disk. The dialog must finish as
    // accepted instead of showing the contents, and give the path in the property read above. The
    // upper-case ending shows that the suffix is matched without regard to case, and the folder
    // need not exist.
    Q_EMIT dialog->directoryEntered(QStringLiteral("/photos/Family.PLK"));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(chosen, QList<QUrl>{QUrl::fromLocalFile("/photos/Family.PLK")});

    std::unique_ptr<QFileDialog> import(OpenPanelCoordinator::makePanel(OpenPanelKind::mediaImport));
    EXPECT_EQ(import->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(import->labelText(QFileDialog::Accept), QStringLiteral("Import"));
    // Open with a folder selected chooses the folder instead of entering it.
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("Shoot");
    import->setDirectory(folder.path());
    import->selectFile("Shoot");
    // QFileDialog makes accept protected, so it is called through QDialog, where it is public. The
    // call is virtual and still runs the file dialog's own version.
    static_cast<QDialog *>(import.get())->accept();
    EXPECT_EQ(import->result(), QDialog::Accepted);
    EXPECT_EQ(import->selectedFiles(), QStringList{QDir(folder.path()).filePath("Shoot")});
    EXPECT_EQ(openPanelKindFromRawValue("media-import"), OpenPanelKind::mediaImport);
    // The stored form is hyphenated. The spelling of the enumerator is not accepted and gives no
    // kind.
    EXPECT_EQ(openPanelKindFromRawValue("mediaImport"), std::nullopt);
}

// Where a user keeps pictures, then the folder of the last import; the folder the program was
// started in never counts.
TEST(OpenPanelCoordinator, TheImportPanelStartsInThePicturesFolderThenWhereTheLastImportWas)
{
    QTemporaryDir home;
    // Kept so that the end of the test can put the environment back for the tests that follow in
    // the same process.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    QDir(home.path()).mkpath("config");
    QDir(home.path()).mkpath("Pics");
    QDir(home.path()).mkpath("Shoot");
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // On XDG desktops this file names the user's folders, and here it makes Pics the pictures
    // folder without touching the real configuration.
    dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(home.filePath("Pics")) + "\"\n");
    dirs.close();
    // A folder remembered from an earlier import would take precedence over the pictures folder
    // and make the first check fail.
    UserDefaults::shared().remove(QStringLiteral("mediaImportPanelFolder"));
    const auto startFolder = [] {
        std::unique_ptr<QFileDialog> panel(OpenPanelCoordinator::makePanel(OpenPanelKind::mediaImport));
        return panel->directory().absolutePath();
    };
    // Makes sure the next check tells the two folders apart: if the program ran from Pics, a panel
    // that started in the current folder would pass as well.
    ASSERT_NE(QDir::currentPath(), home.filePath("Pics"));
    EXPECT_EQ(startFolder(), home.filePath("Pics"));

    {
        std::unique_ptr<QFileDialog> panel(OpenPanelCoordinator::makePanel(OpenPanelKind::mediaImport));
        panel->setDirectory(home.filePath("Shoot"));
        // Finishing as accepted is what stores the panel's folder. As with accept, done is
        // protected in QFileDialog and is reached through QDialog.
        static_cast<QDialog *>(panel.get())->done(QDialog::Accepted);
    }
    EXPECT_EQ(startFolder(), home.filePath("Shoot"));
    {
        std::unique_ptr<QFileDialog> panel(OpenPanelCoordinator::makePanel(OpenPanelKind::mediaImport));
        panel->setDirectory(home.path());
        static_cast<QDialog *>(panel.get())->done(QDialog::Rejected);
    }
    EXPECT_EQ(startFolder(), home.filePath("Shoot")) << "a cancelled panel is not where an import came from";
    // The remembered path still names Shoot after this, so the next panel has to check that the
    // folder exists and fall back to the pictures folder.
    QDir(home.filePath("Shoot")).removeRecursively();
    EXPECT_EQ(startFolder(), home.filePath("Pics")) << "a folder that is gone is passed over";

    UserDefaults::shared().remove(QStringLiteral("mediaImportPanelFolder"));
    // A null value means that the variable was not set at all. It is then removed again rather
    // than set to an empty string.
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome);
}

} // namespace
} // namespace pondlark
