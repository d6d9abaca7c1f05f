// The settings window offscreen: each page's controls store their keys, absent and damaged values
// show as their readers take them, the helper list is edited through the open panel, the space-bar
// cycle follows the View menu both ways, and the Settings command shows one window.
#include "settings/views/SettingsView.h"

#include "browser/BrowserMetadataDateFormat.h"
#include "commands/PondlarkAppCommands.h"
#include "import/IndexingPerformance.h"
#include "platform/OpenPanel.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "settings/HelperApplication.h"
#include "shell/CommandRouter.h"
#include "shell/WindowManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace pondlark {
namespace {

// Handling one event can post another, so a single pass may leave work queued. The fixed number of
// rounds keeps the wait bounded.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

// Finds a button by the object name of its group and its exact label. Null means that either is
// missing; the callers use the result unchecked, so the labels in the tests must match the page's
// wording to the letter.
QAbstractButton *choice(const QWidget &view, const QString &group, const QString &label)
{
    const auto *row = view.findChild<QWidget *>(group);
    if (!row)
        return nullptr;
    for (QAbstractButton *button : row->findChildren<QAbstractButton *>())
        if (button->text() == label)
            return button;
    return nullptr;
}

// The labels of the checked buttons of a choice group.
QStringList chosen(const QWidget &view, const QString &group)
{
    // The group must exist. Labels come in the order of the child widgets, and an exclusive group
    // yields exactly one when a choice is set.
    QStringList labels;
    for (const QAbstractButton *button : view.findChild<QWidget *>(group)->findChildren<QAbstractButton *>())
        if (button->isChecked())
            labels << button->text();
    return labels;
}

// Matches the title exactly and returns the first hit, or null.
QPushButton *button(const QWidget &view, const QString &title)
{
    for (QPushButton *each : view.findChildren<QPushButton *>())
        if (each->text() == title)
            return each;
    return nullptr;
}

// A choice of the user's in a picker, as the picker reports one.
void pick(QComboBox &picker, const QString &stored)
{
    // Looks up the stored value in the item data, not the visible label: "twoDigitDay" rather than
    // the words in the list.
    const int index = picker.findData(stored);
    ASSERT_GE(index, 0) << stored.toStdString();
    picker.setCurrentIndex(index);
    // Qt emits activated only when a user picks an item, and setCurrentIndex does not count as
    // that. Without this line the picker would change on screen and the choice would not be
    // reported as the user's.
    Q_EMIT picker.activated(index);
}

// Takes the title from the program, so the tests follow a change of its wording.
QString performanceTitle(IndexingPerformance performance)
{
    return IndexingPerformances::menuTitle(performance);
}

// Builds the settings view over a defaults file of its own and an open panel that answers by
// itself. The members are declared in the order they depend on each other: the defaults need the
// folder, and the view needs the defaults and the panels. Destruction runs in reverse, so the view
// goes first.
class SettingsViewTest : public ::testing::Test {
protected:
    SettingsViewTest()
        : defaults(folder.filePath("defaults.ini")), panels(panelCollaborators()),
          view(std::make_unique<SettingsView>(defaults, &panels))
    {
    }

    // Runs while the fixture is still being constructed. It only captures this, and the members it
    // refers to are first touched when a panel is asked for.
    OpenPanelCoordinator::Collaborators panelCollaborators()
    {
        // Starts from the standard set and replaces the parts that would show a dialog, defer
        // work, move the focus or write to the log.
        OpenPanelCoordinator::Collaborators c = OpenPanelCoordinator::Collaborators::standard();
        c.presenter = [this](OpenPanelKind kind, QWidget *, OpenPanelCoordinator::ResultCallback result) {
            panelKinds.push_back(kind);
            // The answer is delivered before the presenter returns, so a click on the Add button
            // has finished its whole work when click() returns.
            result(panelAnswer);
            return &panel;
        };
        // Runs the block in place instead of queueing it, which keeps these tests free of waiting.
        c.schedule = [](std::function<void()> block) { block(); };
        c.focus = [](QObject *) {};
        c.log = [](const QString &) {};
        return c;
    }

    // The names are the object names "first", "firstSeparator", "second", "secondSeparator" and
    // "third"; any other name would dereference null.
    QComboBox &datePicker(const QString &name) { return *view->findChild<QComboBox *>(name); }
    QString preview() const { return view->findChild<QLabel *>("datePreview")->text(); }
    QCheckBox &spacebarBox(const QString &mode) { return *view->findChild<QCheckBox *>(mode); }
    QListWidget &helperList() { return *view->findChild<QListWidget *>("helperApplications"); }
    // Reads the paths in the order of the rows, so a comparison with it checks the sorting as well
    // as the content.
    QStringList helperPaths()
    {
        QStringList paths;
        for (int row = 0; row < helperList().count(); ++row)
            paths << helperList().item(row)->data(Qt::UserRole).toString();
        return paths;
    }
    // A desktop entry named as given, in the temporary folder.
    QString desktopEntry(const QString &file, const QString &name)
    {
        const QString path = folder.filePath(file);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The Name key is the title the program shows: the helper test expects "Zeta Viewer" from
        // zeta.desktop. The file closes when the function returns, so the entry is complete on
        // disk for the caller.
        out.write(("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true %F\n").toUtf8());
        return path;
    }

    QTemporaryDir folder;
    UserDefaults defaults;
    // Stands for the dialog that the presenter has to return; nothing is ever shown.
    QObject panel;
    // No value means the user cancelled, which is the state each test starts in.
    std::optional<QList<QUrl>> panelAnswer;
    std::vector<OpenPanelKind> panelKinds;
    OpenPanelCoordinator panels;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, EachControlStoresItsKey)
{
    // One user action and the text its key must hold right afterwards.
    struct Case {
        const char *what;
        std::function<void()> act;
        QString key;
        QString stored;
    };
    const QString standardDate = BrowserMetadataDateFormat::standardJSONString();
    BrowserMetadataDateFormat dayFirst;
    // Differs from the standard format in the first field alone, as a single pick should.
    dayFirst.first = BrowserMetadataDateToken::twoDigitDay;
    // The order counts, because all cases share one view and one defaults file. The cycle starts
    // as thumbnails and media, so ticking list gives all three, and unticking media then leaves
    // list and thumbnails. Reset needs the changed date format from the case before it, or it
    // would have nothing to undo.
    const std::vector<Case> cases{
        {"Meaning", [&] { choice(*view, "searchMode", "Meaning")->click(); }, "searchMode", "semantic"},
        {"Hybrid", [&] { choice(*view, "searchMode", "Hybrid")->click(); }, "searchMode", "hybrid"},
        {"Keywords", [&] { choice(*view, "searchMode", "Keywords")->click(); }, "searchMode", "keyword"},
        {"Quiet", [&] { choice(*view, "Processor use", performanceTitle(IndexingPerformance::quiet))->click(); },
         "indexingPerformance", "quiet"},
        {"Maximum", [&] { choice(*view, "Processor use", performanceTitle(IndexingPerformance::maximum))->click(); },
         "indexingPerformance", "maximum"},
        {"Classic", [&] { choice(*view, "Grid engine", "Classic (Qt Widgets)")->click(); }, "mediaGridEngine",
         "legacy"},
        {"Collection", [&] { choice(*view, "Grid engine", "Collection view (faster on huge catalogs)")->click(); },
         "mediaGridEngine", "collection"},
        {"List on", [&] { spacebarBox("list").click(); }, "pondlarkSpacebarViewModes",
         R"(["list","thumbnails","media"])"},
        {"Media off", [&] { spacebarBox("media").click(); }, "pondlarkSpacebarViewModes", R"(["list","thumbnails"])"},
        {"First", [&] { pick(datePicker("first"), "twoDigitDay"); }, "browserMetadataDateFormat",
         dayFirst.jsonString()},
        {"Reset", [&] { button(*view, "Reset")->click(); }, "browserMetadataDateFormat", standardDate},
    };
    for (const Case &each : cases) {
        each.act();
        EXPECT_EQ(defaults.stringValue(each.key), each.stored) << each.what;
    }

    // The search mode carries the search-by-meaning switch with it.
    for (const auto &[label, meaning] : {std::pair{"Hybrid", true}, {"Keywords", false}, {"Meaning", true}}) {
        // Keywords stands between the two modes that search by meaning, so the switch has to
        // change at each step: on, off, on.
        choice(*view, "searchMode", label)->click();
        // The fallback is the opposite of what is expected, so a key that was never stored fails
        // the check instead of passing by its default.
        EXPECT_EQ(defaults.boolValue("searchByMeaningByDefault", !meaning), meaning) << label;
        EXPECT_EQ(chosen(*view, "searchMode"), QStringList{label});
    }
    choice(*view, "Processor use", performanceTitle(IndexingPerformance::fast))->click();
    EXPECT_EQ(view->findChild<QLabel *>("performanceDescription")->text(),
              "One worker per performance core. Fastest indexing; uses more of the machine.");
}

TEST_F(SettingsViewTest, AbsentAndDamagedValuesShowAsTheirReadersTakeThem)
{
    // Holds the whole standard appearance, because absent and damaged values must look alike. It
    // reads the view through the fixture, so it also works after the view has been replaced. The
    // text passed in tells which of the uses failed.
    const auto expectStandardShown = [&](const char *when) {
        EXPECT_EQ(chosen(*view, "Processor use"), QStringList{performanceTitle(IndexingPerformance::balanced)}) << when;
        EXPECT_EQ(view->findChild<QLabel *>("performanceDescription")->text(),
                  "Most performance cores at low priority. The default: fast without starving other apps.")
            << when;
        EXPECT_EQ(chosen(*view, "Grid engine"), QStringList{"Collection view (faster on huge catalogs)"}) << when;
        EXPECT_FALSE(spacebarBox("list").isChecked()) << when;
        EXPECT_TRUE(spacebarBox("thumbnails").isChecked() && spacebarBox("media").isChecked()) << when;
        // Two modes are ticked, so either may be unticked. A box is locked only when it is the
        // last one.
        EXPECT_TRUE(spacebarBox("thumbnails").isEnabled() && spacebarBox("media").isEnabled()) << when;
        QStringList pickers;
        for (const char *name : {"first", "firstSeparator", "second", "secondSeparator", "third"})
            pickers << datePicker(name).currentText();
        EXPECT_EQ(pickers, (QStringList{"Month (M)", "Slash (/)", "Day (D)", "Slash (/)", "Year (YY)"})) << when;
        EXPECT_EQ(preview(), "5/31/26") << when;
        QStringList detected;
        for (const HelperApplication &app : HelperApplication::detectedDefaults())
            detected << app.path;
        // With no usable list stored, the page shows the detected applications themselves. There
        // is then nothing to return from and nothing selected, so both buttons below are disabled.
        EXPECT_EQ(helperPaths(), detected) << when;
        EXPECT_FALSE(button(*view, "Use Detected Defaults")->isEnabled()) << when;
        EXPECT_FALSE(button(*view, "Remove")->isEnabled()) << when;
    };
    // Checked apart from the rest, because search mode is the one setting where an absent value
    // and a damaged one show differently.
    EXPECT_EQ(chosen(*view, "searchMode"), QStringList{"Keywords"});
    expectStandardShown("nothing stored");

    // Each value fails in its own way: an unknown word, a wrong capital letter (twice), text that
    // is not JSON, an object with two fields missing, and a path that is a number. The date
    // object's first field is not kept either: the pickers are expected to show Month first, so an
    // incomplete format is dropped as a whole.
    const std::vector<std::pair<QString, QString>> damaged{
        {"searchMode", "vector"},
        {"indexingPerformance", "Fast"},
        {"mediaGridEngine", "Legacy"},
        {"pondlarkSpacebarViewModes", "{not json"},
        {"browserMetadataDateFormat", R"({"first":"day","firstSeparator":"slash","second":"month"})"},
        {"helperApplications", R"([{"name":"Viewer","path":5}])"},
    };
    // The view is already open here and has to follow each change as it is stored.
    for (const auto &[key, text] : damaged)
        defaults.setString(key, text);
    // An unknown search mode is a search by image content to the browser.
    EXPECT_EQ(chosen(*view, "searchMode"), QStringList{"Meaning"});
    expectStandardShown("damaged values, shown as they change");
    // A new view reads the same values while it is constructed, which is a different path from
    // following a change.
    view = std::make_unique<SettingsView>(defaults, &panels);
    expectStandardShown("damaged values, shown on opening");
    // Showing writes nothing back.
    for (const auto &[key, text] : damaged)
        EXPECT_EQ(defaults.stringValue(key), text) << key.toStdString();

    // An edit rewrites the whole value in its valid form.
    pick(datePicker("secondSeparator"), "period");
    // Starts from the standard format, not from the damaged object, and changes only the field
    // that was picked.
    BrowserMetadataDateFormat expected;
    expected.secondSeparator = BrowserMetadataDateSeparator::period;
    EXPECT_EQ(defaults.stringValue("browserMetadataDateFormat"), expected.jsonString());
    // Only the second separator differs from the standard 5/31/26.
    EXPECT_EQ(preview(), "5/31.26");
}

TEST_F(SettingsViewTest, TheDatePreviewFollowsThePickersAndResetRestoresTheStandard)
{
    // Each pick builds on the ones before. The four-digit year and two hyphens turn 5/31/26 into
    // 5-31-2026; then day and month change places in two-digit form and the second separator
    // becomes a space, which gives 31-05 2026.
    pick(datePicker("third"), "fourDigitYear");
    pick(datePicker("firstSeparator"), "hyphen");
    pick(datePicker("secondSeparator"), "hyphen");
    EXPECT_EQ(preview(), "5-31-2026");
    pick(datePicker("first"), "twoDigitDay");
    pick(datePicker("second"), "twoDigitMonth");
    pick(datePicker("secondSeparator"), "space");
    EXPECT_EQ(preview(), "31-05 2026");
    button(*view, "Reset")->click();
    EXPECT_EQ(defaults.stringValue("browserMetadataDateFormat"), BrowserMetadataDateFormat::standardJSONString());
    EXPECT_EQ(preview(), "5/31/26");
    // The pickers must go back too, not just the stored text and the preview.
    EXPECT_EQ(datePicker("third").currentText(), "Year (YY)");
}

TEST_F(SettingsViewTest, TheSpaceBarCycleCannotBeEmptied)
{
    // Stored from outside the view, which has to update its boxes without a click.
    defaults.setString("pondlarkSpacebarViewModes", R"(["thumbnails"])");
    // The last remaining mode is locked while still ticked, so the user has no way to store an
    // empty cycle.
    EXPECT_FALSE(spacebarBox("thumbnails").isEnabled());
    EXPECT_TRUE(spacebarBox("thumbnails").isChecked());
    EXPECT_TRUE(spacebarBox("list").isEnabled());
    spacebarBox("list").click();
    // Modes are stored in their fixed order and not in the order of the clicks: list was added
    // last and comes first.
    EXPECT_EQ(defaults.stringValue("pondlarkSpacebarViewModes"), R"(["list","thumbnails"])");
    // With a second mode in the cycle the lock is lifted, and it moves to list once thumbnails has
    // been unticked.
    EXPECT_TRUE(spacebarBox("thumbnails").isEnabled());
    spacebarBox("thumbnails").click();
    EXPECT_EQ(defaults.stringValue("pondlarkSpacebarViewModes"), R"(["list"])");
    EXPECT_FALSE(spacebarBox("list").isEnabled());
}

TEST_F(SettingsViewTest, HelperApplicationsAreAddedRemovedAndReturnToTheDetectedDefaults)
{
    const QString zeta = desktopEntry("zeta.desktop", "Zeta Viewer");
    // The lower-case name is deliberate for the sorting check below: by character code "Z" comes
    // before "a", so alpha is shown first only if case is ignored.
    const QString alpha = desktopEntry("alpha.desktop", "alpha Editor");
    const std::vector<HelperApplication> detected = HelperApplication::detectedDefaults();

    // A cancelled panel changes nothing.
    button(*view, "Add Application...")->click();
    EXPECT_EQ(panelKinds, std::vector{OpenPanelKind::helperApplications});
    // The key must stay absent. Storing the list as it stood would turn the detected defaults into
    // a choice of the user's.
    EXPECT_FALSE(defaults.contains("helperApplications"));

    panelAnswer = QList<QUrl>{QUrl::fromLocalFile(zeta), QUrl::fromLocalFile(alpha)};
    button(*view, "Add Application...")->click();
    // The first addition starts from the list on show, so the detected applications are stored
    // along with the two new ones.
    std::vector<HelperApplication> added = detected;
    added.push_back({"Zeta Viewer", zeta});
    added.push_back({"alpha Editor", alpha});
    const QString stored = HelperApplication::encodeList(added);
    EXPECT_EQ(defaults.stringValue("helperApplications"), stored);
    QStringList shown;
    // The expected order comes from decoding the stored text, so the rows are compared with what
    // any other reader of the key would get.
    for (const HelperApplication &app : HelperApplication::decodeList(stored))
        shown << app.path;
    EXPECT_EQ(helperPaths(), shown);
    EXPECT_LT(shown.indexOf(alpha), shown.indexOf(zeta));
    EXPECT_TRUE(button(*view, "Use Detected Defaults")->isEnabled());
    // Adding a listed application again changes nothing.
    panelAnswer = QList<QUrl>{QUrl::fromLocalFile(alpha)};
    button(*view, "Add Application...")->click();
    EXPECT_EQ(defaults.stringValue("helperApplications"), stored);

    // Removing every entry one by one leaves "[]", and the detected defaults show again.
    for (std::size_t left = added.size(); left > 0; --left) {
        // The first row is taken each time, since the rows move up after a removal.
        helperList().item(0)->setSelected(true);
        const QString selected = helperList().item(0)->data(Qt::UserRole).toString();
        EXPECT_EQ(view->selectedHelperApplicationPath(), selected);
        ASSERT_TRUE(button(*view, "Remove")->isEnabled());
        button(*view, "Remove")->click();
        // The stored value is read without a check, so removing an entry must leave the key
        // present even when the list becomes empty.
        const auto remaining = HelperApplication::decodeList(*defaults.stringValue("helperApplications"));
        EXPECT_EQ(remaining.size(), left - 1);
        EXPECT_TRUE(std::none_of(remaining.begin(), remaining.end(), [&](const auto &app) { return app.path == selected; }));
        // The selection goes with its row and does not pass to the next one. A second click on
        // Remove therefore cannot delete another entry by accident.
        EXPECT_EQ(view->selectedHelperApplicationPath(), std::nullopt);
        EXPECT_FALSE(button(*view, "Remove")->isEnabled());
    }
    EXPECT_EQ(defaults.stringValue("helperApplications"), "[]");
    QStringList detectedPaths;
    for (const HelperApplication &app : detected)
        detectedPaths << app.path;
    // An empty stored list counts as no list of the user's, so the page shows the detected
    // applications and not an empty box.
    EXPECT_EQ(helperPaths(), detectedPaths);
    EXPECT_FALSE(button(*view, "Use Detected Defaults")->isEnabled());

    // A list changed elsewhere shows at once; a selection whose row went goes with it, and Use
    // Detected Defaults clears what is stored.
    defaults.setString("helperApplications", HelperApplication::encodeList({{"Zeta Viewer", zeta}, {"A", alpha}}));
    // Stored as zeta and then alpha, but shown sorted by name, "A" before "Zeta Viewer".
    EXPECT_EQ(helperPaths(), (QStringList{alpha, zeta}));
    // Row 1 is zeta, the entry that the next change leaves out.
    helperList().item(1)->setSelected(true);
    defaults.setString("helperApplications", HelperApplication::encodeList({{"A", alpha}}));
    EXPECT_EQ(view->selectedHelperApplicationPath(), std::nullopt);
    // Selects a row again, so that the button is also shown to clear a live selection.
    helperList().item(0)->setSelected(true);
    button(*view, "Use Detected Defaults")->click();
    EXPECT_EQ(defaults.stringValue("helperApplications"), "[]");
    EXPECT_EQ(view->selectedHelperApplicationPath(), std::nullopt);

    // The test owns the panel and never shows it; only its settings are read.
    std::unique_ptr<QFileDialog> dialog(OpenPanelCoordinator::makePanel(OpenPanelKind::helperApplications));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(dialog->windowTitle(), "Choose applications to show in Pondlark context menus.");
    EXPECT_EQ(openPanelKindFromRawValue("helper-applications"), OpenPanelKind::helperApplications);
}

// The View menu and the window over the program's own settings, as the application has them.
class SettingsWithMenuTest : public ::testing::Test {
protected:
    // Clears the key before and after each test, because these tests use the program's shared
    // defaults and a cycle left behind would change the starting state of the next one.
    void SetUp() override
    {
        UserDefaults::shared().remove("pondlarkSpacebarViewModes");
        commands = std::make_unique<PondlarkAppCommands>(windows, router, UserDefaultsChanges::shared());
        commands->installMenuBar(window);
        // Lets work that was queued while the menu bar was built finish before a test looks at its
        // items.
        settle();
    }
    void TearDown() override { UserDefaults::shared().remove("pondlarkSpacebarViewModes"); }

    // Searches every menu for the submenu and returns its item with the given title, or null when
    // there is none. Only the titles are relied on, not the position in the menus.
    QAction *cycleItem(const QString &title)
    {
        for (QMenu *menu : commands->menus())
            for (QAction *item : menu->actions())
                if (item->text() == "Space Bar Cycles")
                    for (QAction *each : item->menu()->actions())
                        if (each->text() == title)
                            return each;
        return nullptr;
    }

    // The commands are handed the window manager, the router and the main window, so these are
    // declared first and outlive them.
    WindowManager windows;
    CommandRouter router;
    QMainWindow window;
    std::unique_ptr<PondlarkAppCommands> commands;
};

TEST_F(SettingsWithMenuTest, TheSpaceBarCycleFollowsTheViewMenuBothWays)
{
    auto &view = static_cast<SettingsView &>(windows.showSettingsWindow());
    auto *list = view.findChild<QCheckBox *>("list");
    auto *media = view.findChild<QCheckBox *>("media");
    // Guards the unchecked uses below; a renamed box or menu item ends the test here instead of
    // crashing it.
    ASSERT_TRUE(list && media && cycleItem("List") && cycleItem("Media"));

    list->click();
    // The menu may catch up with a change through queued events, so they are run before its tick
    // is read.
    settle();
    EXPECT_TRUE(cycleItem("List")->isChecked());

    cycleItem("Media")->trigger();
    // The cycle held all three modes after the click on list, so taking media out leaves list and
    // thumbnails.
    EXPECT_EQ(UserDefaults::shared().stringValue("pondlarkSpacebarViewModes"), R"(["list","thumbnails"])");
    // No events are run in between: the boxes have to follow the menu directly.
    EXPECT_FALSE(media->isChecked());
    cycleItem("List")->trigger();
    EXPECT_FALSE(list->isChecked());
    // Grid is now the only view of the cycle, on both sides.
    EXPECT_FALSE(view.findChild<QCheckBox *>("thumbnails")->isEnabled());
    settle();
    // The menu calls the thumbnails mode Grid, and it locks the last mode just as the settings
    // page does.
    EXPECT_FALSE(cycleItem("Grid")->isEnabled());
}

TEST_F(SettingsWithMenuTest, SettingsOpensOverTheActiveWindowAndEscapeClosesIt)
{
    window.setGeometry(100, 50, 500, 400);
    window.show();
    window.activateWindow();
    // The settings window is placed by the active window, and activation arrives as an event, so
    // the test must wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget &view = windows.showSettingsWindow();
    // The distance is the horizontal and vertical offsets added together. A few pixels are
    // allowed, since centres are rounded to whole pixels.
    EXPECT_LE((view.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 4);

    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    // Moved away meanwhile, the window it is asked from is where it opens again.
    window.move(150, 120);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    windows.showSettingsWindow();
    EXPECT_LE((view.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 4);
    // Leaves no settings window open when the test ends.
    view.close();
}

TEST_F(SettingsWithMenuTest, TheSettingsCommandShowsTheOneWindow)
{
    QAction *command = commands->action("Settings…");
    ASSERT_TRUE(command);
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    // Some platforms define no standard key for Preferences, and the command then has to use
    // Ctrl+Comma.
    EXPECT_EQ(command->shortcut(), preferences.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : preferences.front());

    command->trigger();
    // The command has already opened the window, so this call only fetches it; its address is kept
    // to compare with the one shown later.
    QWidget &first = windows.showSettingsWindow();
    auto *view = qobject_cast<SettingsView *>(&first);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Settings");
    EXPECT_EQ(view->size(), QSize(640, 460));
    QStringList tabs;
    for (int index = 0; index < view->count(); ++index)
        tabs << view->tabText(index);
    EXPECT_EQ(tabs, (QStringList{"Search", "Processing", "Helper Apps", "Keyboard", "Metadata", "Advanced"}));

    // Closed and asked for again, it is the same window, on the page it was left on.
    view->setCurrentIndex(4);
    // Closing has to hide the window and not delete it, because the same object and its page are
    // expected back.
    view->close();
    command->trigger();
    EXPECT_EQ(&windows.showSettingsWindow(), &first);
    EXPECT_TRUE(view->isVisible());
    // Index 4 is the Metadata page, counted from zero in the list of tabs above.
    EXPECT_EQ(view->currentIndex(), 4);
    int settingsWindows = 0;
    // The list of top-level widgets includes hidden ones, so a second settings window would be
    // counted even if it were not visible. Each match adds one.
    for (const QWidget *each : QApplication::topLevelWidgets())
        settingsWindows += qobject_cast<const SettingsView *>(each) != nullptr;
    EXPECT_EQ(settingsWindows, 1);
}

} // namespace
} // namespace pondlark
