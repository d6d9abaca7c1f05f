// Alerts show their texts as they are: a name that looks like markup is not rendered as markup.
#include "platform/Alert.h"

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

QMessageBox *shownMessageBox()
{
    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *each = qobject_cast<QMessageBox *>(widget); each && each->isVisible())
            box = each;
    return box;
}

TEST(Alert, MessageAndInformativeTextsArePlainText)
{
    AlertContent content;
    content.messageText = QStringLiteral("Clear semantic indexes?");
    content.informativeText = QStringLiteral("Removes all. Catalog: <b>Trips<b>.plk.");
    content.buttonTitles = {QStringLiteral("Clear"), QStringLiteral("Cancel")};
    std::vector<int> answers;
    Alert::show(content, nullptr, [&](int response) { answers.push_back(response); });
    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *each = qobject_cast<QMessageBox *>(widget))
            box = each;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(informative);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->text(), content.informativeText);
    // Gone without a button: answered once, with no button.
    delete box;
    EXPECT_EQ(answers, (std::vector<int>{alertNoButtonReturn}));
}

// A name prompt starts with its text selected, so typing replaces it, and answers with what the
// field holds when a button is chosen.
TEST(Alert, APromptAnswersWithTheFieldsText)
{
    AlertContent content;
    content.messageText = QStringLiteral("Rename Catalog Set");
    content.buttonTitles = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    content.textField = AlertTextField{QStringLiteral("Italy"), QStringLiteral("Catalog Set"), 280};
    std::vector<std::pair<int, QString>> answers;
    Alert::prompt(content, nullptr, [&](int response, const QString &text) { answers.emplace_back(response, text); });
    QMessageBox *box = shownMessageBox();
    ASSERT_TRUE(box);
    auto *field = box->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->selectedText(), QStringLiteral("Italy"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Catalog Set"));
    EXPECT_GE(field->minimumWidth(), 280);
    field->setText(QStringLiteral("Roma"));
    box->buttons().front()->click();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(alertFirstButtonReturn, QStringLiteral("Roma")));
}

// A new name is typed at once: the field has the keyboard when the prompt comes up, so Return
// answers with what was typed, not with an empty field.
TEST(Alert, APromptTakesTheKeyboardInItsField)
{
    for (QWidget *other : QApplication::topLevelWidgets())
        other->hide();
    AlertContent content;
    content.messageText = QStringLiteral("New Catalog Set");
    content.buttonTitles = {QStringLiteral("Create"), QStringLiteral("Cancel")};
    content.textField = AlertTextField{{}, QStringLiteral("Catalog Set"), 280};
    std::vector<std::pair<int, QString>> answers;
    Alert::prompt(content, nullptr, [&](int response, const QString &text) { answers.emplace_back(response, text); });
    QMessageBox *box = shownMessageBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    auto *field = box->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Trips"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::make_pair(alertFirstButtonReturn, QStringLiteral("Trips")));
}

} // namespace
} // namespace pondlark
