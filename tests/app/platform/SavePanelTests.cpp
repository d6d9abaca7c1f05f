// The catalog save panel: what it proposes, an existing package chosen as one item, and an answer
// given exactly once however the panel ends.
#include "platform/SavePanel.h"

#include <QApplication>
#include <QFileDialog>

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

} // namespace
} // namespace pondlark
