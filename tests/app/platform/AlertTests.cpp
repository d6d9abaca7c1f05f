// Alerts show their texts as they are: a name that looks like markup is not rendered as markup.
#include "platform/Alert.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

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

} // namespace
} // namespace pondlark
