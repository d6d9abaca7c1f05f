// The settings window, Help > Check for Updates… and Help > Report a Problem… from the menus of
// the program as built with a bundle that names an update server on this machine (HTTPS under a
// certificate the process trusts, a manifest signed with the bundle's key) and a support address;
// the mail program is a stand-in that records what it was handed.
#include "app/settings/UpdateTestSupport.h"
#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/EndToEndProgram.h"
#include "support/StandInMailProgram.h"

#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QSslConfiguration>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::RunningProgram;
using testing::shownTexts;
using testing::waitUntil;
using testing::widgetReading;

// The bundle and the update server, made once for the process: the program reads its bundle's
// values once, when it first needs them.
class ProgramBundle : public ::testing::Environment {
public:
    static ProgramBundle *instance;

    void SetUp() override
    {
        // Repeated runs of the process keep the first round's bundle, which the program has read.
        if (server)
            return;
        const QSslConfiguration tls = testing::selfSignedServerConfiguration();
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(tls.localCertificate());
        QSslConfiguration::setDefaultConfiguration(trusted);
        server = std::make_unique<testing::LocalHttpServer>(tls);
        signer = std::make_unique<testing::ManifestSigner>();
        folder = std::make_unique<QTemporaryDir>();
        const QUrl manifest = server->url("/pondlark/updates.json");
        QFile info(folder->filePath(QStringLiteral("bundle-info.json")));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(R"({"CFBundleShortVersionString": "1.0", "CFBundleVersion": "1204", "PondlarkReleaseLabel": "Beta 2",
                       "PondlarkUpdateHost": ")" +
                   QStringLiteral("%1:%2").arg(manifest.host()).arg(manifest.port()).toUtf8() +
                   R"(", "PondlarkUpdatePublicKey": ")" + signer->publicKeyBase64() +
                   R"(", "PondlarkSupportAddress": "help@example.org"})");
        info.close();
        BundleResources::setSearchFoldersForTesting(QStringList{folder->path()} + BundleResources::searchFolders());
    }
    // The server goes with the last round, while the application still runs.
    void TearDown() override
    {
        if (++rounds_ < GTEST_FLAG_GET(repeat))
            return;
        server.reset();
        folder.reset();
    }

    // What the server answers for the manifest from now on: the latest release's build, for any
    // system.
    void offerBuild(const QByteArray &build)
    {
        server->answer("/pondlark/updates.json", {200, testing::manifestJSON(
            *signer, testing::latestJSON(build, "https://dl.example.com/p.zip", QByteArray(64, 'a'), "1.0"))});
    }
    int manifestRequests() const { return server->requestsFor("/pondlark/updates.json"); }

    std::unique_ptr<testing::LocalHttpServer> server;
    std::unique_ptr<testing::ManifestSigner> signer;
    std::unique_ptr<QTemporaryDir> folder;

private:
    int rounds_ = 0;
};
ProgramBundle *ProgramBundle::instance =
    static_cast<ProgramBundle *>(::testing::AddGlobalTestEnvironment(new ProgramBundle));

// The visible window that shows the text in a label now, if any.
QWidget *windowShowingNow(const QString &text)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && shownTexts(*widget).contains(text))
            return widget;
    return nullptr;
}

// The same, once one does.
QWidget *windowShowing(const QString &text)
{
    QWidget *found = nullptr;
    waitUntil([&] { return (found = windowShowingNow(text)) != nullptr; });
    return found;
}

QString everyShownText()
{
    QStringList texts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            texts << widget->windowTitle() + QStringLiteral(": ") + shownTexts(*widget).join(u'|');
    return texts.join(u'\n');
}

QAction *spaceBarCycleItem(RunningProgram &program, const QString &title)
{
    return program.menuItem(QStringLiteral("View"), {QStringLiteral("Space Bar Cycles"), title});
}

TEST(SettingsEndToEnd, TheSettingsWindowStoresWhatItShowsAndTheMenusFollow)
{
    const QString key = QStringLiteral("pondlarkSpacebarViewModes");
    UserDefaults::shared().remove(key);
    RunningProgram program;
    ASSERT_TRUE(program.choose(QStringLiteral("File"), QStringLiteral("Settings…")));
    QWidget *settings = testing::windowTitled(QStringLiteral("Settings"));
    ASSERT_TRUE(settings);
    auto *pages = qobject_cast<QTabWidget *>(settings);
    ASSERT_TRUE(pages);
    QStringList tabs;
    for (int index = 0; index < pages->count(); ++index)
        tabs << pages->tabText(index);
    EXPECT_EQ(tabs, (QStringList{"Search", "Processing", "Helper Apps", "Keyboard", "Metadata", "Advanced"}));

    // A box ticked in the window is in the settings file and checked in the View menu.
    auto *list = settings->findChild<QCheckBox *>(QStringLiteral("list"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(spaceBarCycleItem(program, QStringLiteral("List")));
    EXPECT_FALSE(spaceBarCycleItem(program, QStringLiteral("List"))->isChecked());
    list->click();
    EXPECT_TRUE(waitUntil([&] { return spaceBarCycleItem(program, QStringLiteral("List"))->isChecked(); }));
    UserDefaults::shared().synchronize();
    EXPECT_EQ(UserDefaults::shared().stringValue(key), QStringLiteral(R"(["list","thumbnails","media"])"));

    // Escape closes it; asked for again it is the same window on the same page.
    pages->setCurrentIndex(4);
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_FALSE(settings->isVisible());
    ASSERT_TRUE(program.choose(QStringLiteral("File"), QStringLiteral("Settings…")));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(pages->currentIndex(), 4);
    EXPECT_TRUE(list->isChecked());
    list->click();
    EXPECT_TRUE(waitUntil([&] { return !spaceBarCycleItem(program, QStringLiteral("List"))->isChecked(); }));
    settings->close();
    UserDefaults::shared().remove(key);
}

TEST(SettingsEndToEnd, CheckForUpdatesAsksTheServerEachTimeAndSaysWhatItFound)
{
    ProgramBundle &bundle = *ProgramBundle::instance;
    RunningProgram program;
    const int before = bundle.manifestRequests();

    // A newer build: its name, and Later to close.
    bundle.offerBuild("1205");
    ASSERT_TRUE(program.choose(QStringLiteral("Help"), QStringLiteral("Check for Updates…")));
    QWidget *update = windowShowing(QStringLiteral("Pondlark 2.1 Beta 3 is available"));
    ASSERT_TRUE(update) << everyShownText().toStdString();
    EXPECT_EQ(bundle.manifestRequests(), before + 1);
    QPushButton *later = widgetReading<QPushButton>(*update, QStringLiteral("Later"));
    ASSERT_TRUE(later);
    EXPECT_TRUE(widgetReading<QPushButton>(*update, QStringLiteral("Download")));
    later->click();
    ASSERT_TRUE(waitUntil([&] { return !windowShowingNow(QStringLiteral("Pondlark 2.1 Beta 3 is available")); }))
        << everyShownText().toStdString();

    // The same build as the one running: up to date, and OK to close.
    bundle.offerBuild("1204");
    ASSERT_TRUE(program.choose(QStringLiteral("Help"), QStringLiteral("Check for Updates…")));
    QWidget *current = windowShowing(QStringLiteral("You’re up to date"));
    ASSERT_TRUE(current) << everyShownText().toStdString();
    EXPECT_EQ(bundle.manifestRequests(), before + 2);
    QPushButton *ok = widgetReading<QPushButton>(*current, QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    ok->click();
    EXPECT_TRUE(waitUntil([&] { return !windowShowingNow(QStringLiteral("You’re up to date")); }));

    // A server that fails says so, and nothing is offered.
    bundle.server->answer("/pondlark/updates.json", {503, "busy"});
    ASSERT_TRUE(program.choose(QStringLiteral("Help"), QStringLiteral("Check for Updates…")));
    QWidget *failed = windowShowing(QStringLiteral("Could not check for updates"));
    ASSERT_TRUE(failed) << everyShownText().toStdString();
    EXPECT_EQ(bundle.manifestRequests(), before + 3);
    EXPECT_FALSE(widgetReading<QPushButton>(*failed, QStringLiteral("Download")));
    failed->close();
}

TEST(SettingsEndToEnd, ReportAProblemHandsTheMessageToTheMailProgramOrElseTheMailtoLink)
{
    const QString subject = QStringLiteral("Pondlark 1.0 Beta 2 (1204) problem report");
    for (const int exitStatus : {0, 3}) {
        SCOPED_TRACE(exitStatus);
        testing::StandInMailProgram mail(exitStatus);
        QList<QUrl> opened;
        Workspace::setOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        Workspace::setFileManagerCall([](const QStringList &, std::function<void(bool)> done) { done(true); });
        {
            RunningProgram program;
            ASSERT_TRUE(program.choose(QStringLiteral("Help"), QStringLiteral("Report a Problem…")));
            QWidget *report = testing::windowTitled(QStringLiteral("Report a Problem"));
            ASSERT_TRUE(report);
            QPushButton *openInMail = widgetReading<QPushButton>(*report, QStringLiteral("Open in Mail"));
            ASSERT_TRUE(openInMail);
            openInMail->click();
            EXPECT_TRUE(waitUntil([&] { return !report->isVisible(); }));
            ASSERT_TRUE(waitUntil([&] { return mail.wasRun(); }));
            const QStringList arguments = mail.arguments();
            ASSERT_GE(arguments.size(), 5);
            EXPECT_EQ(arguments.mid(0, 3), (QStringList{"--utf8", "--subject", subject}));
            EXPECT_EQ(arguments[3], QStringLiteral("--body"));
            EXPECT_TRUE(arguments[4].contains(QStringLiteral("1.0"))) << arguments[4].toStdString();
            EXPECT_EQ(arguments.back(), QStringLiteral("help@example.org"));
            if (exitStatus == 0) {
                testing::settleBackgroundWork();
                EXPECT_TRUE(opened.isEmpty());
            } else {
                // The mail program failed: the desktop's mail link, with the same subject.
                ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
                EXPECT_EQ(opened.back().scheme(), QStringLiteral("mailto"));
                EXPECT_EQ(opened.back().path(), QStringLiteral("help@example.org"));
                EXPECT_EQ(QUrlQuery(opened.back()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
            }
        }
        Workspace::setOpener(nullptr);
        Workspace::setFileManagerCall(nullptr);
    }
}

} // namespace
} // namespace pondlark
