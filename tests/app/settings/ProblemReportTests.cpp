// The problem report: its subject and body, the mailto address that carries them unchanged, the
// end of the log read from large and odd files, and the one window that prepares the message.
#include "settings/ProblemReport.h"
#include "settings/views/ProblemReportCoordinator.h"

#include "platform/BundleResources.h"
#include "platform/Workspace.h"
#include "support/StandInMailProgram.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Expected texts below spell these fields out in order: version, stage, build number, system,
// machine. The plus sign in the machine's name matters, because the mailto test needs one that
// comes from the identity itself.
const ProblemReport::Identity identity{"2.1", "Beta 2", "4711", "Debian GNU/Linux 12", "ThinkPad X1 + Dock"};

TEST(ProblemReport, SubjectAndBodyNameTheProgramAndTheMachine)
{
    // An empty stage must take its space with it: "2.1", "" and "7" give "Pondlark 2.1 (7)", not
    // two spaces before the bracket.
    EXPECT_EQ(ProblemReport::subjectLine(identity), "Pondlark 2.1 Beta 2 (4711) problem report");
    EXPECT_EQ(ProblemReport::subjectLine({"2.1", "", "7", "", ""}), "Pondlark 2.1 (7) problem report");
    const QString plain = "What happened:\n\n\nSteps to reproduce:\n\n\n\u2014\nVersion: Pondlark 2.1 Beta 2 (4711)\n"
                          "OS: Debian GNU/Linux 12\nMachine: ThinkPad X1 + Dock";
    // Without a log path the body ends at the machine line, with no line break after it. That is
    // why the next check can append its two attachment lines to the same text.
    const ProblemReport report = ProblemReport::compose(identity, "help@example.org", std::nullopt);
    EXPECT_EQ(report.recipient, "help@example.org");
    EXPECT_EQ(report.body, plain);
    // The path stands in the body as plain text, so its space is not percent-encoded at this
    // stage.
    EXPECT_EQ(ProblemReport::compose(identity, "", QString("/reports/x y.log")).body,
              plain + "\nAttached: the last 200 lines of indexing.log\nFile to attach: /reports/x y.log");
    EXPECT_EQ(ProblemReport::attachLogLabel(),
              "Attach the last 200 lines of Pondlark\u2019s log (file names and paths are not redacted)");
}

TEST(ProblemReport, TheMailtoAddressCarriesPlusSignsAmpersandsAndLineBreaksUnchanged)
{
    ProblemReport report = ProblemReport::compose(identity, "help@example.org", std::nullopt);
    // These characters have a meaning inside an address: an ampersand separates query items, a
    // hash starts the fragment, and a question mark starts the query. Left unescaped, the
    // ampersand or the hash would cut the body short.
    report.body += "\nC++ & more = 1+1 #3 ?";
    const std::optional<QUrl> url = report.mailtoURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "mailto");
    EXPECT_EQ(url->path(), "help@example.org");
    const QByteArray encoded = url->toEncoded();
    // A literal plus is ambiguous, since form-style readers turn it into a space. Every plus must
    // therefore travel as %2B, including the one in the machine's name.
    EXPECT_FALSE(encoded.contains('+')) << encoded.constData();
    EXPECT_TRUE(encoded.contains("%2B"));
    // The query is split while still encoded, so the body's own ampersand stays %26 and only real
    // separators divide the items. Decoding happens afterwards, for each value.
    const QUrlQuery query(url->query(QUrl::FullyEncoded));
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), report.subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), report.body);
}

TEST(ProblemReport, TheLogTailIsTheLastLinesOfAtMostTheByteLimit)
{
    // Each row holds the bytes, the number of lines wanted and the text expected. A final line
    // break ends the last line instead of starting an empty one, so two lines of "a\nb\nc\n" are b
    // and c, just as they are without the final break. Asking for more lines than there are gives
    // them all, and each byte that is not valid UTF-8 becomes one replacement character.
    const std::vector<std::tuple<QByteArray, int, QString>> blocks{
        {"a\nb\nc\n", 2, "b\nc\n"},
        {"a\nb\nc", 2, "b\nc"},
        {"a\nb\n", 5, "a\nb\n"},
        {"", 3, ""},
        {"\xff\xfe" "ok\n", 1, "\ufffd\ufffdok\n"},
    };
    for (const auto &[bytes, lines, text] : blocks)
        EXPECT_EQ(ProblemReport::tailText(bytes, lines, bytes.endsWith('\n')), text) << bytes.constData();

    QTemporaryDir folder;
    // Returns the full path of the written file; the QFile closes and flushes as it leaves scope,
    // before the caller reads the path. Opening with WriteOnly truncates, so a name can be used
    // again. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray few;
    for (int i = 0; i < 150; ++i)
        few += "line " + QByteArray::number(i) + '\n';
    // The limit, 4 << 20, is 4,194,304 bytes. 150 short lines are below both limits, so the file
    // comes back whole.
    EXPECT_EQ(ProblemReport::readLogTail(write("few.log", few), 200, 4 << 20), QString::fromUtf8(few));
    // Zero lines, an empty file and a missing file all give no value rather than an empty string,
    // so a caller has one case to test for "nothing to attach".
    EXPECT_EQ(ProblemReport::readLogTail(write("few.log", few), 0, 4 << 20), std::nullopt);
    EXPECT_EQ(ProblemReport::readLogTail(write("empty.log", {}), 200, 4 << 20), std::nullopt);
    EXPECT_EQ(ProblemReport::readLogTail(folder.filePath("absent.log"), 200, 4 << 20), std::nullopt);

    // Ten MiB whose last lines are short: exactly the last 200, the partial last line among them.
    QByteArray big(10 << 20, 'x');
    // Line breaks at 99, 199 and so on make lines of 100 bytes. The last one falls at 10,485,699,
    // which leaves 60 bytes of x to begin the unfinished line that the next append completes.
    for (qsizetype at = 99; at < big.size(); at += 100)
        big[at] = '\n';
    big += "tail without newline";
    const std::optional<QString> tail = ProblemReport::readLogTail(write("big.log", big), 200, 4 << 20);
    ASSERT_TRUE(tail);
    // 199 whole lines and the unfinished one make 200, and the unfinished one has no line break to
    // count. Together they are about 20 KB, so here the line count decides and not the byte limit.
    EXPECT_EQ(tail->count(u'\n'), 199);
    EXPECT_TRUE(tail->endsWith("tail without newline"));
    // One line longer than the limit: the final bytes of the limit, starting inside the line.
    const QByteArray longLine = "start" + QByteArray(5 << 20, 'y') + '\n';
    const std::optional<QString> cut = ProblemReport::readLogTail(write("long.log", longLine), 200, 4 << 20);
    ASSERT_TRUE(cut);
    // The 4,194,304 bytes kept are the final line break and the 4,194,303 bytes before it. All are
    // ASCII, so characters and bytes count the same, and "start" is cut off.
    EXPECT_EQ(cut->size(), 4 << 20);
    EXPECT_TRUE(cut->startsWith('y'));
}

TEST(ProblemReport, TheMachinesModelOrUnknown)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("product_name"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("  Model 7\n");
    // Closing flushes the text to disk; the function under test opens the file by its path and
    // would otherwise find it empty.
    file.close();
    // The surrounding spaces and the line break are trimmed, while the space inside the name
    // stays.
    EXPECT_EQ(ProblemReport::hardwareModel(file.fileName()), "Model 7");
    EXPECT_EQ(ProblemReport::hardwareModel(folder.filePath("absent")), "unknown");
}

// Runs the coordinator against a temporary folder, with the desktop replaced by recorders:
// addresses to open land in opened, and files to show in the file manager land in revealed. The
// folder is declared first because the members after it build their paths from it.
struct ReportWindow : ::testing::Test {
    QTemporaryDir folder;
    // Spaces and quotes in the path of the log's tail, which xdg-email is handed.
    QString temporaryFolder = folder.filePath("it's a \"temporary\" folder");
    // Unless a test makes one, no xdg-email: the mailto link.
    std::optional<testing::StandInMailProgram> xdgEmail{std::in_place, std::nullopt};
    QList<QUrl> opened;
    QList<QList<QUrl>> revealed;
    std::unique_ptr<ProblemReportCoordinator> coordinator;

    void SetUp() override
    {
        // Returning true reports the address as opened, so the coordinator sees a successful
        // hand-over.
        Workspace::setOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        Workspace::setFileManagerCall([this](const QStringList &uris, std::function<void(bool)> done) {
            QList<QUrl> urls;
            for (const QString &uri : uris)
                urls << QUrl(uri);
            revealed << urls;
            // Answering at once, inside the call, lets the tests check revealed straight after a
            // click.
            done(true);
        });
        coordinator = std::make_unique<ProblemReportCoordinator>(
            BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"2.1","CFBundleVersion":"88"})"),
            ProblemReportCoordinator::Sources{folder.filePath("indexing.log"), temporaryFolder,
                                              folder.filePath("model"), "help@example.org"});
    }
    void TearDown() override
    {
        // Both hooks are global and capture this fixture, which is destroyed after each test. They
        // have to be cleared here, or a later call would reach a dead object.
        Workspace::setOpener(nullptr);
        Workspace::setFileManagerCall(nullptr);
        // A test that waited for xdg-email let the closed window become the active one; it goes
        // now, not at an event loop that these tests never run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void writeLog(const QByteArray &bytes)
    {
        QFile log(folder.filePath("indexing.log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(bytes);
    }
    // Looked up anew on each call, because every show after a close makes another window. A window
    // must be showing, since the pointer is used unchecked.
    ProblemReportSheet *sheet() const { return coordinator->window()->findChild<ProblemReportSheet *>(); }
    QString tailPath() const
    {
        return QDir(temporaryFolder).filePath("Pondlark Problem Report/Pondlark 1.0b2 88 indexing-tail.log");
    }
    // Reads the most recently opened address, so at least one must have been recorded.
    QString sentBody() const
    {
        return QUrlQuery(opened.back().query(QUrl::FullyEncoded)).queryItemValue("body", QUrl::FullyDecoded);
    }
};

TEST_F(ReportWindow, OneWindowThatCancelsOrHandsTheMessageAndTheLogToTheDesktop)
{
    writeLog("first\nsecond\n");
    coordinator->show();
    SupportDialog *window = coordinator->window();
    ASSERT_TRUE(window);
    coordinator->show();
    EXPECT_EQ(coordinator->window(), window) << "a second show brings the same window forward";
    EXPECT_TRUE(sheet()->attachLogBox()->isChecked());
    EXPECT_TRUE(sheet()->attachLogBox()->isEnabled());

    sheet()->cancelButton()->click();
    EXPECT_FALSE(coordinator->window());
    EXPECT_TRUE(opened.isEmpty());

    // The cancelled window is gone, so this show builds a new one.
    coordinator->show();
    sheet()->openInMailButton()->click();
    EXPECT_FALSE(coordinator->window());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.back().path(), "help@example.org");
    QFile tail(tailPath());
    ASSERT_TRUE(tail.open(QIODevice::ReadOnly));
    EXPECT_EQ(tail.readAll(), "first\nsecond\n");
    EXPECT_TRUE(sentBody().endsWith("File to attach: " + tailPath()));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.back(), QList<QUrl>{QUrl::fromLocalFile(tailPath())});
}

TEST_F(ReportWindow, XdgEmailIsHandedTheMessageWithTheLogAttached)
{
    xdgEmail.emplace(0);
    writeLog("first\nsecond\n");
    coordinator->show();
    sheet()->openInMailButton()->click();
    // The program runs as a process of its own, so its arguments can be read only once it has run.
    ASSERT_TRUE(testing::waitUntil([&] { return xdgEmail->wasRun(); }));
    const QStringList arguments = xdgEmail->arguments();
    // Stops the test here if the count is wrong, because the checks below index into the list.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments.mid(0, 3), (QStringList{"--utf8", "--subject", "Pondlark 2.1 (88) problem report"}));
    EXPECT_EQ(arguments[3], "--body");
    EXPECT_TRUE(arguments[4].startsWith("What happened:\n"));
    EXPECT_TRUE(arguments[4].endsWith("\nAttached: the last 200 lines of indexing.log")) << "the path is not named";
    EXPECT_EQ(arguments.mid(5), (QStringList{"--attach", tailPath(), "help@example.org"}));
    QFile tail(arguments[6]);
    ASSERT_TRUE(tail.open(QIODevice::ReadOnly));
    EXPECT_EQ(tail.readAll(), "first\nsecond\n");
    // With the program successful, the fallback must stay unused: no mailto address and no file
    // manager window.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(ReportWindow, AFailingXdgEmailFallsBackToTheMailtoLink)
{
    xdgEmail.emplace(3);
    writeLog("first\n");
    coordinator->show();
    sheet()->openInMailButton()->click();
    // Waits for the address and not for the run, because the fallback starts only after the
    // program has failed.
    ASSERT_TRUE(testing::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_TRUE(xdgEmail->wasRun());
    // A mailto link carries no attachment, so the body names the file and the file manager shows
    // it for attaching by hand.
    EXPECT_TRUE(sentBody().endsWith("Attached: the last 200 lines of indexing.log\nFile to attach: " + tailPath()));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed.back(), QList<QUrl>{QUrl::fromLocalFile(tailPath())});
}

TEST_F(ReportWindow, WithoutTheLogOrTheTickNothingIsAttached)
{
    coordinator->show();
    EXPECT_FALSE(sheet()->attachLogBox()->isEnabled());
    // The footnote label is found by its text among all labels of the sheet.
    bool footnote = false;
    for (const QLabel *label : sheet()->findChildren<QLabel *>())
        footnote = footnote || label->text() == "No log has been written yet on this computer.";
    EXPECT_TRUE(footnote);
    sheet()->openInMailButton()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(sentBody().contains("Attached"));
    EXPECT_TRUE(revealed.isEmpty());

    // The second half has a log but no tick. The tail must not even be written to the temporary
    // folder.
    writeLog("x\n");
    coordinator->show();
    sheet()->attachLogBox()->setChecked(false);
    sheet()->openInMailButton()->click();
    EXPECT_FALSE(sentBody().contains("Attached"));
    EXPECT_FALSE(QFile::exists(tailPath()));
}

TEST_F(ReportWindow, ASheetOfTheWindowInUseUnlessThatOneShowsASheetAlready)
{
    QWidget main;
    main.resize(600, 400);
    main.show();
    coordinator->show();
    ASSERT_TRUE(coordinator->window());
    // The shown main window is the one in use, so the report becomes its window-modal sheet.
    EXPECT_EQ(coordinator->sheetParent(), &main);
    EXPECT_EQ(coordinator->window()->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(SupportWindowSlot::showsSheet(main));
    coordinator->dismissSheet();
    EXPECT_FALSE(coordinator->window());
    EXPECT_FALSE(SupportWindowSlot::showsSheet(main));

    // A window-modal dialog on the main window already counts as its sheet, so the report may not
    // attach there as a second one.
    QDialog openPanel(&main);
    openPanel.setWindowModality(Qt::WindowModal);
    openPanel.open();
    coordinator->show();
    ASSERT_TRUE(coordinator->window());
    EXPECT_EQ(coordinator->sheetParent(), nullptr);
    EXPECT_EQ(coordinator->window()->parentWidget(), nullptr) << "stands alone in the middle of the screen";
    // QDialog sends both Escape and the close button through reject, so this one call covers the
    // two.
    coordinator->window()->reject();
    EXPECT_FALSE(coordinator->window()) << "Escape and the title bar's close cancel";
}

} // namespace
} // namespace pondlark
