// Reveal, Open, Open With and the helper applications, with the opener, the file manager's bus
// call, the launcher and the chooser replaced: which files are handed over, the texts, and the
// offline observations of originals that are gone.
#include "EditFixture.h"

#include "editing/OriginalFileCommands.h"
#include "platform/ApplicationChooser.h"
#include "platform/Workspace.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::EditFixture;

// One byte is enough for the tests that only ask whether a file exists. The content is no picture,
// so anything recognised as one here is recognised by its name.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

struct Launch {
    QString program;
    QStringList arguments;
};

class OriginalFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Workspace::setOpener([this](const QUrl &url) {
            // Noted before the answer is decided, so the list holds the attempts, refused ones
            // included, and not only what opened.
            opened.append(url);
            return !refused.contains(url);
        });
        Workspace::setFileManagerCall([this](const QStringList &uris, std::function<void(bool)> done) {
            revealed.append(uris);
            // Answers within the call, which lets most tests read the status text straight after a
            // reveal. The test for a late answer puts in a handler of its own.
            done(fileManagerAnswers);
        });
        Workspace::setLauncher([this](const QString &program, const QStringList &arguments) {
            launches.push_back({program, arguments});
            return true;
        });
        ApplicationChooser::setChooser([this](const ApplicationChooser::Request &request) {
            chooserRequests.push_back(request);
            return chosen;
        });
    }
    void TearDown() override
    {
        // The handlers hold a pointer to this fixture and are kept outside it. They have to be
        // taken out before the fixture is destroyed, or a later call would reach a dead object.
        Workspace::setOpener(nullptr);
        Workspace::setFileManagerCall(nullptr);
        Workspace::setLauncher(nullptr);
        ApplicationChooser::setChooser(nullptr);
    }

    // Five online items whose originals are in the folder; the given ones exist.
    void placeOriginals(std::initializer_list<std::size_t> existing)
    {
        // All the items get a path and the available status, including those whose file is not
        // created. A missing original is thus one the catalog believes in and the disk does not
        // have.
        for (std::size_t index = 0; index < window.items().size(); ++index) {
            const QString path = directory.filePath(QStringLiteral("IMG_%1.jpg").arg(index));
            window.changeWithoutUndo(index, [&](BrowserItem &item) {
                item.fileURL = QUrl::fromLocalFile(path);
                item.originalStatus = BrowserItemOriginalStatus::available;
            });
        }
        for (const std::size_t index : existing)
            touch(directory.filePath(QStringLiteral("IMG_%1.jpg").arg(index)));
    }
    // The name must be built exactly as in placeOriginals, since the tests compare whole URLs.
    QUrl original(std::size_t index) const
    {
        return QUrl::fromLocalFile(directory.filePath(QStringLiteral("IMG_%1.jpg").arg(index)));
    }
    // The order of the indexes is kept, which the tests use to tell the order of the identifiers
    // from the order of the item list.
    QList<Uuid> ids(std::initializer_list<std::size_t> indexes)
    {
        QList<Uuid> made;
        for (const std::size_t index : indexes)
            made.append(window.item(index).id);
        return made;
    }
    void selectOne(std::size_t index)
    {
        // The old selection is emptied first, so that nothing chosen earlier remains beside the
        // one item.
        window.browser().selection().setSelectedItemIDs({});
        window.browser().selection().setSelectedItemID(window.item(index).id);
    }

    EditFixture window{5};
    QTemporaryDir directory;
    QList<QUrl> opened;
    QList<QUrl> refused;
    QList<QStringList> revealed;
    bool fileManagerAnswers = true;
    std::vector<Launch> launches;
    std::vector<ApplicationChooser::Request> chooserRequests;
    // Empty unless a test sets it, and empty means that the user closed the chooser without a
    // choice.
    std::optional<Workspace::Application> chosen;
};

TEST_F(OriginalFiles, TheOtherSpellingOfAnExtensionIsFoundBothWays)
{
    struct Case {
        QString recorded, onDisk;
        bool found;
    };
    // Each case has its own base name, so a file left by one cannot satisfy another. "e.TIF" finds
    // "e.tiff", but "f.TIF" does not find "f.TIFF": the other spelling is looked for in lower
    // case. For "png" there is no other spelling, and a difference in case alone is not bridged.
    for (const Case &c : {Case{"a.jpg", "a.jpeg", true}, Case{"b.jpeg", "b.jpg", true}, Case{"c.tif", "c.tiff", true},
                          Case{"d.tiff", "d.tif", true}, Case{"e.TIF", "e.tiff", true}, Case{"f.TIF", "f.TIFF", false},
                          Case{"g.png", "g.PNG", false}, Case{"h.jpg", "h.jpg", true}}) {
        touch(directory.filePath(c.onDisk));
        BrowserItem item = testing::itemAt(directory.filePath(c.recorded));
        item.originalStatus = BrowserItemOriginalStatus::available;
        const std::optional<QUrl> url = OriginalFileCommands::existingOriginalURL(item);
        EXPECT_EQ(url, c.found ? std::optional(QUrl::fromLocalFile(directory.filePath(c.onDisk))) : std::nullopt)
            << c.recorded.toStdString();
        // The file is still on disk and only the status changes, so an empty result can come only
        // from the status.
        item.originalStatus = BrowserItemOriginalStatus::offline;
        EXPECT_EQ(OriginalFileCommands::existingOriginalURL(item), std::nullopt) << "offline is never looked up";
    }
    // A folder can carry a picture's name. It exists, but it is not a file and must not pass as an
    // original.
    QDir(directory.path()).mkdir(QStringLiteral("folder.jpg"));
    BrowserItem folder = testing::itemAt(directory.filePath(QStringLiteral("folder.jpg")));
    folder.originalStatus = BrowserItemOriginalStatus::available;
    EXPECT_EQ(OriginalFileCommands::existingOriginalURL(folder), std::nullopt);
}

TEST_F(OriginalFiles, RevealOfAMixedSelectionShowsWhatExistsAndRecordsTheRest)
{
    placeOriginals({1, 3});
    // The identifiers run against the list order, so the expected 3 before 1 can come only from
    // the order they were given in.
    const QList<Uuid> all = ids({4, 3, 2, 1, 0});
    OriginalFileCommands::resolveOriginalPaths(window.edit().context(), all);
    OriginalFileCommands::revealItems(window.edit().context(), all, window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.front(), (QStringList{original(3).toString(), original(1).toString()}))
        << "in the order the identifiers were given";
    EXPECT_EQ(window.statusText(), QStringLiteral("Revealed 2 originals in File Manager"));
    // The three originals without a file, 0, 2 and 4, are remembered as missing, while those that
    // exist are not.
    EXPECT_EQ(window.session().observedMissingOriginalItemIDs(),
              (std::unordered_set<Uuid>{window.item(0).id, window.item(2).id, window.item(4).id}));
    EXPECT_EQ(window.item(0).fileURL, original(0)) << "recorded paths stay";

    // A single original is named in the text, where several are only counted.
    OriginalFileCommands::revealItems(window.edit().context(), ids({3}), window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    EXPECT_EQ(window.statusText(), QStringLiteral("Revealed IMG_3.jpg in File Manager"));
}

TEST_F(OriginalFiles, WithoutAFileManagerTheFoldersAreOpenedAndAFolderThatDoesNotOpenIsReported)
{
    placeOriginals({0, 1});
    // The file manager now declines, which sends the command on to the opener with the folders in
    // place of the files.
    fileManagerAnswers = false;
    OriginalFileCommands::revealItems(window.edit().context(), ids({0, 1}), window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(directory.path())}) << "each folder once";
    EXPECT_EQ(window.statusText(), QStringLiteral("Revealed 2 originals in File Manager"));

    // With the folder refused as well, both ways of revealing have failed, and the text must say
    // so.
    refused = {QUrl::fromLocalFile(directory.path())};
    const QString reason = QStringLiteral(": no file manager answered, and no application opens folders");
    OriginalFileCommands::revealItems(window.edit().context(), ids({0}), window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not reveal IMG_0.jpg in File Manager") + reason);
    OriginalFileCommands::revealItems(window.edit().context(), ids({0, 1}), window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not reveal 2 originals in File Manager") + reason);
    // The command on the selection fails for the same reason, but its text says "show" where the
    // one on a list of items says "reveal".
    selectOne(0);
    window.edit().revealInFinder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not show IMG_0.jpg in File Manager") + reason);
}

TEST_F(OriginalFiles, RevealReportsWhenTheFileManagerHasAnswered)
{
    placeOriginals({0});
    std::function<void(bool)> answer;
    // Replaces the handler from SetUp with one that keeps the callback and does not call it, as a
    // file manager that takes its time would.
    Workspace::setFileManagerCall([&](const QStringList &, std::function<void(bool)> done) { answer = std::move(done); });
    window.setStatus(QStringLiteral("before"));
    OriginalFileCommands::revealItems(window.edit().context(), ids({0}), window.items(),
                                      OriginalFileCommands::existingOriginalURL);
    // The callback must have been handed over by now. Without this check, calling an empty
    // function below would throw.
    ASSERT_TRUE(answer);
    EXPECT_EQ(window.statusText(), QStringLiteral("before")) << "no success before the file manager took the file";
    answer(true);
    EXPECT_EQ(window.statusText(), QStringLiteral("Revealed IMG_0.jpg in File Manager"));
}

TEST_F(OriginalFiles, TheMissingOriginalTextsNameWhatIsGone)
{
    placeOriginals({});
    // Item 1 is known to be offline, which is a different case from a file that the catalog
    // expects and the disk lacks.
    window.changeWithoutUndo(1, [](BrowserItem &item) { item.originalStatus = BrowserItemOriginalStatus::offline; });
    const auto reveal = [&](std::initializer_list<std::size_t> indexes) {
        OriginalFileCommands::revealItems(window.edit().context(), ids(indexes), window.items(),
                                          OriginalFileCommands::existingOriginalURL);
        return window.statusText();
    };
    EXPECT_EQ(reveal({1}), QStringLiteral("No original to reveal in File Manager"));
    EXPECT_EQ(reveal({0}), QStringLiteral("Original missing from disk: IMG_0.jpg \u2014 cannot reveal in File Manager"));
    // Three items are asked for but the text counts two: the offline one is not reported as
    // missing from disk.
    EXPECT_EQ(reveal({0, 1, 2}), QStringLiteral("2 originals missing from disk \u2014 cannot reveal in File Manager"));
    OriginalFileCommands::openItems(window.edit().context(), ids({0}), window.items(),
                                    OriginalFileCommands::existingOriginalURL);
    EXPECT_EQ(window.statusText(), QStringLiteral("Original missing from disk: IMG_0.jpg \u2014 cannot open"));
    // None of these calls had a file to hand over, so neither the file manager nor the opener may
    // have been asked.
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OriginalFiles, OpenCountsTheOriginalsThatOpened)
{
    placeOriginals({0, 1, 2});
    const auto open = [&](std::initializer_list<std::size_t> indexes) {
        OriginalFileCommands::openItems(window.edit().context(), ids(indexes), window.items(),
                                        OriginalFileCommands::existingOriginalURL);
        return window.statusText();
    };
    // Two of the three are refused, so just one counts as opened and the text gives its name, not
    // a number.
    refused = {original(0), original(2)};
    EXPECT_EQ(open({2, 1, 0}), QStringLiteral("Opened IMG_1.jpg"));
    // The identifiers were given as 2, 1, 0, yet the attempts run 0, 1, 2. Opening follows the
    // list, unlike revealing, which follows the identifiers. A refusal does not stop the files
    // after it.
    EXPECT_EQ(opened, (QList<QUrl>{original(0), original(1), original(2)})) << "in item-list order";
    refused = {original(0), original(1), original(2)};
    EXPECT_EQ(open({0, 1, 2}), QStringLiteral("Could not open selected originals"));
    // When nothing opens, the text depends on how many were asked for, so one original gets the
    // singular.
    EXPECT_EQ(open({0}), QStringLiteral("Could not open selected original"));
    refused.clear();
    EXPECT_EQ(open({0, 1}), QStringLiteral("Opened 2 items"));

    // An original the desktop would run is refused before the opener sees it.
    QFile script(original(2).toLocalFile());
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The name still ends in .jpg and no execute permission is set, so it is the content that
    // gives the file away as a program.
    script.write("#!/bin/sh\necho hi\n");
    script.close();
    // Emptied so that the check below speaks of this last call alone.
    opened.clear();
    EXPECT_EQ(open({2}), QStringLiteral("\u2018IMG_2.jpg\u2019 was not opened because it is a program or a launcher."));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OriginalFiles, TheSelectionCommandsNeedAnExistingOriginal)
{
    placeOriginals({0});
    // Item 1 has the available status but no file. The command is therefore enabled, and the
    // missing file is noticed only when the command runs.
    selectOne(1);
    EXPECT_TRUE(window.edit().hasAvailableSelectedOriginal()) << "the disk is not consulted for enabling";
    window.edit().revealInFinder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Select an online original before showing it in File Manager"));
    window.edit().openSelectedOriginal();
    EXPECT_EQ(window.statusText(), QStringLiteral("Select an online original before opening it"));

    selectOne(0);
    window.edit().revealInFinder();
    EXPECT_EQ(window.statusText(), QStringLiteral("Showing IMG_0.jpg in File Manager"));
    window.edit().openSelectedOriginal();
    EXPECT_EQ(window.statusText(), QStringLiteral("Opened IMG_0.jpg"));
    // The file exists but the opener turns it down, which gives a text of its own, different from
    // the one for an original that is not there.
    refused = {original(0)};
    window.edit().openSelectedOriginal();
    EXPECT_EQ(window.statusText(), QStringLiteral("Could not open IMG_0.jpg"));
}

TEST_F(OriginalFiles, OpenWithAsksForAnApplicationAndACancelIsSilent)
{
    // Three items will be selected but only two have a file, so the chooser's message must speak
    // of 2.
    placeOriginals({0, 2});
    window.select({0, 1, 2});
    window.setStatus(QStringLiteral("before"));
    window.edit().openWithHelperApplication();
    ASSERT_EQ(chooserRequests.size(), 1u);
    EXPECT_EQ(chooserRequests.front().message, QStringLiteral("Choose an application to open 2 selected items."));
    // The files hold a single letter, so the type passed to the chooser follows from their names.
    EXPECT_EQ(chooserRequests.front().mimeType, QStringLiteral("image/jpeg"));
    // No application was chosen, so the text set beforehand must still be there.
    EXPECT_EQ(window.statusText(), QStringLiteral("before"));
    EXPECT_TRUE(launches.empty());

    // The only selected item has no file. The command stops before asking, which keeps the number
    // of chooser requests at one.
    window.select({1});
    window.edit().openWithHelperApplication();
    EXPECT_EQ(window.statusText(), QStringLiteral("No online originals to open"));
    EXPECT_EQ(chooserRequests.size(), 1u) << "no chooser without an original";
}

TEST_F(OriginalFiles, AChosenDesktopEntryGetsTheFilesAsAnArgumentList)
{
    placeOriginals({0});
    // A file whose name reads like a switch still goes in as an absolute path.
    const QString dashed = directory.filePath(QStringLiteral("-x.jpg"));
    touch(dashed);
    window.changeWithoutUndo(1, [&](BrowserItem &item) {
        item.fileURL = QUrl::fromLocalFile(dashed);
        item.originalStatus = BrowserItemOriginalStatus::available;
    });
    // The entry starts through the desktop's launcher, which the test cannot replace: its program
    // writes down what it got.
    const QString recorder = directory.filePath(QStringLiteral("record"));
    QFile script(recorder);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The arguments are written one to a line into a side file, which is then renamed. The ".done"
    // file therefore appears only when its content is complete, and the test cannot read half of
    // it.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.done\"\n");
    // Closed before the launch, since a file still open for writing may not be allowed to start as
    // a program.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString entry = directory.filePath(QStringLiteral("viewer.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // In a desktop entry %F stands for the whole list of files, so one start of the program is to
    // receive both paths, after its own switch.
    file.write(
        ("[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + recorder + " --view %F\n").toUtf8());
    file.close();
    chosen = Workspace::Application{QStringLiteral("Viewer"), entry};
    OriginalFileCommands::chooseApplicationAndOpen(window.edit().context(), {original(0), QUrl::fromLocalFile(dashed)});
    // The success text comes some time after the call, so it is waited for and not read at once.
    QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), QStringLiteral("Opened 2 items with Viewer"),
                              testing::eventTimeoutMilliseconds);
    // A reported start does not mean that the program has finished, so its output needs a wait of
    // its own.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recorder + QStringLiteral(".done")),
                             testing::eventTimeoutMilliseconds);
    QFile recorded(recorder + QStringLiteral(".done"));
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // The switch comes first, then the paths as separate arguments in the order given. The file
    // with the leading dash arrives as a full path and so cannot be taken for an option.
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--view"), original(0).toLocalFile(), dashed}));
    // A desktop entry does not go through the replaced launcher. Only a plain program does, as the
    // test of the helper applications shows.
    EXPECT_TRUE(launches.empty());
}

TEST_F(OriginalFiles, HelperApplicationsThatCannotRunAreNamed)
{
    placeOriginals({0});
    const QList<Uuid> one = ids({0});
    // The name given is only blanks, so the text falls back to the file name of the application
    // without its ending: "Gone Editor".
    OriginalFileCommands::openWithHelperApplication(window.edit().context(), one, QStringLiteral("  "),
                                                    directory.filePath(QStringLiteral("Gone Editor.desktop")),
                                                    window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("Gone Editor is no longer available"));
    const QString plain = directory.filePath(QStringLiteral("not-executable"));
    // The file exists but is created without execute permission, so existence alone is not enough
    // to make it a helper.
    touch(plain);
    OriginalFileCommands::openWithHelperApplication(window.edit().context(), one, QStringLiteral("Plain"),
                                                    plain, window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("Plain is no longer available")) << "a helper must be executable";
    EXPECT_TRUE(launches.empty());

    const QString uninstalled = directory.filePath(QStringLiteral("uninstalled.desktop"));
    QFile file(uninstalled);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The entry itself is well formed and present. What fails is the program it names, which is
    // not to be found.
    file.write("[Desktop Entry]\nType=Application\nName=Uninstalled\nExec=no-such-program-here %F\n");
    file.close();
    OriginalFileCommands::openWithHelperApplication(window.edit().context(), one, QStringLiteral("Uninstalled"),
                                                    uninstalled, window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("Uninstalled is no longer available"))
        << "an entry whose program is not installed";

    // A program that does exist and may be executed goes to the replaced launcher, which only
    // notes the call, so no shell is started here.
    OriginalFileCommands::openWithHelperApplication(window.edit().context(), one, QStringLiteral("Shell"),
                                                    QStringLiteral("/bin/sh"), window.items());
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].program, QStringLiteral("/bin/sh"));
    // The helper gets a plain local path, not a file URL.
    EXPECT_EQ(launches[0].arguments, QStringList{original(0).toLocalFile()});
    QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), QStringLiteral("Opened IMG_0.jpg with Shell"),
                              testing::eventTimeoutMilliseconds);

    // The helper is the one that worked above, but item 1 has no file, so the text is about the
    // originals and not about the application.
    OriginalFileCommands::openWithHelperApplication(window.edit().context(), ids({1}),
                                                    QStringLiteral("Shell"), QStringLiteral("/bin/sh"),
                                                    window.items());
    EXPECT_EQ(window.statusText(), QStringLiteral("No online originals to open"));
}

} // namespace
} // namespace pondlark
