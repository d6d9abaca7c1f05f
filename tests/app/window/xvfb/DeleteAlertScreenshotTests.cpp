// Screenshots of Delete's four-button question and the New Folder and Rename Folder prompts as the
// real alert shows them on a virtual X display: every button and the name field are there and legible.
#include "app/editing/EditFixture.h"
#include "editing/CatalogFolderCommands.h"
#include "editing/FolderFileCommands.h"
#include "editing/ItemDeleteCommands.h"
#include "support/Screenshots.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Raises alerts through the editing code, finds the open box among the application's top-level
// widgets, reads its buttons and any name field, and then answers it. The lookup takes the first
// visible message box and gives null when there is none, so a test needs its own box to be the
// only one open and checks the pointer before use. It runs straight after the call that raises the
// alert, so that call has to return with the box already visible.
QMessageBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Keeps the order of box.buttons(); the two prompt tests compare the whole list, so there the
// order counts.
QStringList buttonTexts(const QMessageBox &box)
{
    QStringList texts;
    for (QAbstractButton *button : box.buttons())
        texts.push_back(button->text());
    return texts;
}

TEST(DeleteAlertScreenshots, TheFourButtonDeleteQuestion)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    BrowserItem item = testing::itemAt(QStringLiteral("/Photos/Trip/IMG_0042.jpg"));
    item.originalStatus = BrowserItemOriginalStatus::available;
    const auto question = ItemDeleteCommands::deleteQuestion(CatalogEditRemoval::deleteModeKeyboard, {item},
                                                             QStringLiteral("Remove from Catalog Set"));
    ASSERT_TRUE(question);
    // Zero stands for no answer yet. The callback writes to this local by reference, so the test
    // waits for it before returning, and rejecting the box must yield a non-zero response.
    int answer = 0;
    Alert::show(question->content, nullptr, [&answer](int response) { answer = response; });
    QMessageBox *box = shownBox();
    ASSERT_TRUE(box);
    const QImage image = testing::screenshot(*box, QStringLiteral("delete-four-buttons"));
    EXPECT_FALSE(image.isNull());
    const QStringList texts = buttonTexts(*box);
    for (const QString &title : question->content.buttonTitles)
        EXPECT_TRUE(texts.contains(title)) << title.toStdString();
    // The loop accepts the titles in whatever order; the count rules out a further button.
    EXPECT_EQ(texts.size(), 4);
    EXPECT_EQ(box->text(), QStringLiteral("Delete \"IMG_0042.jpg\"?"));
    box->reject();
    EXPECT_TRUE(testing::waitUntil([&answer] { return answer != 0; }));
}

TEST(DeleteAlertScreenshots, TheNewFolderPrompt)
{
    QTemporaryDir folder;
    testing::EditFixture window(0);
    // The library holds the parent folder here, while the rename test registers the very folder
    // that is renamed.
    window.session().commitCatalogFolderLibrary({folder.path()});
    CatalogFolderCommands::createFolder(window.edit().context(), folder.path());
    QMessageBox *box = shownBox();
    ASSERT_TRUE(box);
    const QImage image = testing::screenshot(*box, QStringLiteral("new-folder-prompt"));
    EXPECT_FALSE(image.isNull());
    auto *field = box->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("untitled folder"));
    EXPECT_EQ(buttonTexts(*box), (QStringList{QStringLiteral("Create"), QStringLiteral("Cancel")}));
    field->setText(QStringLiteral("Trip"));
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == u"Create")
            button->click();
    }
    // The directory is polled for rather than expected at once; the status must be set by the time
    // it is found.
    EXPECT_TRUE(testing::waitUntil([&folder] { return QFileInfo(folder.filePath(QStringLiteral("Trip"))).isDir(); }));
    EXPECT_EQ(window.statusText(), QStringLiteral("Created folder Trip"));
}

TEST(DeleteAlertScreenshots, TheRenameFolderPrompt)
{
    QTemporaryDir root;
    const QString trip = root.filePath(QStringLiteral("Trip"));
    // The result is checked on disk, so a real directory has to be there to rename.
    ASSERT_TRUE(QDir().mkdir(trip));
    testing::EditFixture window(0);
    window.session().commitCatalogFolderLibrary({trip});
    FolderFileCommands::renameFolder(window.edit().context(), trip);
    QMessageBox *box = shownBox();
    ASSERT_TRUE(box);
    const QImage image = testing::screenshot(*box, QStringLiteral("rename-folder-prompt"));
    EXPECT_FALSE(image.isNull());
    auto *field = box->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // The field starts with the folder's current name, not with a placeholder as in the new folder
    // prompt.
    EXPECT_EQ(field->text(), QStringLiteral("Trip"));
    EXPECT_EQ(buttonTexts(*box), (QStringList{QStringLiteral("Rename"), QStringLiteral("Cancel")}));
    field->setText(QStringLiteral("Journey"));
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == u"Rename")
            button->click();
    }
    EXPECT_TRUE(testing::waitUntil([&root] { return QFileInfo(root.filePath(QStringLiteral("Journey"))).isDir(); }));
    EXPECT_EQ(window.statusText(), QStringLiteral("Renamed folder Trip to Journey"));
}

} // namespace
} // namespace pondlark
