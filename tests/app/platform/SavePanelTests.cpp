// The catalog save panel: what it proposes, an existing package chosen as one item, and an answer
// given exactly once however the panel ends.
#include "platform/SavePanel.h"

#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pondlark {
namespace {

QFileDialog *shownSavePanel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *panel = qobject_cast<QFileDialog *>(widget);
        if (panel && panel->isVisible() && panel->acceptMode() == QFileDialog::AcceptSave)
            return panel;
    }
    return nullptr;
}

TEST(SavePanel, ProposesAPackageAndTakesAnExistingOneAsOneItem)
{
    std::unique_ptr<QFileDialog> panel(makeCatalogSavePanel(QStringLiteral("Trips.plk")));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Save"));
    EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("plk"));
    EXPECT_TRUE(panel->nameFilters().join(u' ').contains(QStringLiteral("*.plk")));
    EXPECT_TRUE(panel->selectedFiles().value(0).endsWith(QStringLiteral("/Trips.plk")));

    std::vector<std::optional<QUrl>> answers;
    presentCatalogSavePanel(nullptr, QStringLiteral("Trips.plk"),
                            [&](std::optional<QUrl> url) { answers.push_back(std::move(url)); });
    QFileDialog *shown = shownSavePanel();
    ASSERT_TRUE(shown);
    Q_EMIT shown->directoryEntered(QStringLiteral("/photos/Family.PLK"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], QUrl::fromLocalFile(QStringLiteral("/photos/Family.PLK")));

    presentCatalogSavePanel(nullptr, QStringLiteral("Trips.plk"),
                            [&](std::optional<QUrl> url) { answers.push_back(std::move(url)); });
    shown = shownSavePanel();
    ASSERT_TRUE(shown);
    shown->reject();
    delete shown;
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]);
}

// Qt would write the dialog's state into a file of its own, with a disk sync, as the dialog is
// destroyed on the main thread; that file cannot be made, and the folder comes back from the
// user's settings instead.
TEST(SavePanel, KeepsItsFolderInTheUsersSettingsAndNotInTheToolkitsFile)
{
    UserDefaults::refuseToolkitSettingsFile();
    QSettings toolkit(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_FALSE(toolkit.isWritable());

    QTemporaryDir folder;
    UserDefaults::shared().remove(QStringLiteral("fileDialogState"));
    {
        std::unique_ptr<QFileDialog> panel(makeCatalogSavePanel(QStringLiteral("Trips.plk")));
        panel->setDirectory(folder.path());
        panel->reject();
    }
    const std::optional<QString> state = UserDefaults::shared().stringValue(QStringLiteral("fileDialogState"));
    ASSERT_TRUE(state);
    QFileDialog restored;
    restored.setOption(QFileDialog::DontUseNativeDialog);
    ASSERT_TRUE(restored.restoreState(QByteArray::fromBase64(state->toLatin1())));
    EXPECT_EQ(QDir(restored.directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
}

} // namespace
} // namespace pondlark
