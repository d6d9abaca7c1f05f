// The About panel's build lines from the bundle's values, and document panels that show their text
// (or say it is missing) and come back as the same window.
#include "shell/AboutPanelPresenter.h"

#include "platform/BundleResources.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Checks the build details derived from bundle values and the life of the panels that show them.
// BuildInformation is made from plain arguments, the clock included, so its results are fixed. The
// panel tests show a window, close it, show it again and compare pointers, which tells a reused
// window from a new one with the same text. The resource folders and the shared About presenter
// are state of the whole process, so what a test changes there outlasts it unless put back.
TEST(BuildInformation, FallsBackWhenTheBundleSaysNothing)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
    const BuildInformation bare = BuildInformation::make(BundleInfo(), std::nullopt, now);
    EXPECT_EQ(bare.versionTitle, QStringLiteral("Pondlark 1.0"));
    EXPECT_EQ(bare.buildNumber, QStringLiteral("unknown"));
    EXPECT_TRUE(bare.buildDateText.startsWith("2026-03-04 05:06"));
    EXPECT_EQ(bare.copyright, std::nullopt);

    const BundleInfo info = BundleInfo::fromJSON(R"({"CFBundleShortVersionString":"2.3","CFBundleVersion":"77",
        "PondlarkReleaseLabel":"beta","NSHumanReadableCopyright":""})");
    const BuildInformation labelled = BuildInformation::make(info, std::nullopt, now);
    EXPECT_EQ(labelled.versionTitle, QStringLiteral("Pondlark 2.3 beta"));
    EXPECT_EQ(labelled.buildNumber, QStringLiteral("77"));
    EXPECT_EQ(labelled.copyright, std::nullopt);
    // A given build date takes the place of the bundle's own number: 2025-12-31 23:59 becomes
    // 202512312359 and the 77 is not used.
    const BuildInformation dated =
        BuildInformation::make(info, QDateTime(QDate(2025, 12, 31), QTime(23, 59)), now);
    EXPECT_EQ(dated.buildNumber, QStringLiteral("202512312359"));
    // Valid JSON that is not an object gives no values.
    EXPECT_EQ(BundleInfo::fromJSON("[1]").values().size(), 0);
}

TEST(BundledDocumentPanelPresenter, ShowsTheTextOnceAndReusesItsWindow)
{
    QTemporaryDir folder;
    // The folder is still empty, so the first document is sure to be missing.
    BundleResources::setSearchFoldersForTesting({folder.path()});
    BundledDocumentPanelPresenter licences(BundledDocument{"THIRD_PARTY_LICENSES", "Acknowledgements"});
    licences.show();
    auto *view = qobject_cast<QPlainTextEdit *>(licences.window());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("THIRD_PARTY_LICENSES.txt is missing from the app bundle."));
    EXPECT_TRUE(QFontInfo(view->font()).fixedPitch());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Acknowledgements"));

    QFile file(QDir(folder.path()).filePath("PRIVACY.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Nothing leaves.\n");
    file.close();
    BundledDocumentPanelPresenter privacy(BundledDocument{"PRIVACY", "Privacy Policy"});
    privacy.show();
    QWidget *first = privacy.window();
    ASSERT_TRUE(first);
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(first)->toPlainText(), QStringLiteral("Nothing leaves.\n"));
    // Closing only hides the window; were it deleted, the pointer compared below would dangle.
    first->close();
    // With the file gone, a second read could only give the missing text, so the old text proves
    // that the window kept it.
    QFile::remove(file.fileName());
    privacy.show();
    // The same window, with the text read when it was made.
    EXPECT_EQ(privacy.window(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(first)->toPlainText(), QStringLiteral("Nothing leaves.\n"));
    // Put back before the temporary folder is removed, so that later tests do not search in it.
    BundleResources::setSearchFoldersForTesting({});
    // The windows have no parent here, so the test deletes them itself.
    delete licences.window();
    delete privacy.window();
}

TEST(AboutPanelPresenter, OneWindowBroughtBack)
{
    AboutPanelPresenter &about = AboutPanelPresenter::shared();
    about.show();
    QWidget *window = about.window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About Pondlark"));
    // The build names no sign-up endpoint: the privacy policy is the only link.
    QStringList buttons;
    for (const QPushButton *button : window->findChildren<QPushButton *>())
        buttons << button->text();
    // Comparing the whole list also fails on an extra button.
    EXPECT_EQ(buttons, QStringList{"Privacy Policy"});
    window->close();
    about.show();
    EXPECT_EQ(about.window(), window);
    EXPECT_TRUE(window->isVisible());
    window->close();
}

} // namespace
} // namespace pondlark
