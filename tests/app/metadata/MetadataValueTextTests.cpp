// The field rows' value text: a mouse drag selects across its lines and its cut last line, Ctrl+C
// and the context menu copy the selection ahead of a window's own Copy, a refresh with the same
// text keeps the selection, and its height follows the width.
#include "metadata/views/MetadataValueText.h"

#include "app/window/PanelRegionSupport.h"
#include "metadata/views/MetadataFieldRow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::settle;

void sendMouse(QWidget &widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void drag(QWidget &widget, QPointF from, QPointF to)
{
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

struct ShownValue {
    QWidget window;
    MetadataValueText *text = new MetadataValueText(&window);
    QAction *windowCopy = new QAction(&window);
    int windowCopies = 0;

    ShownValue(const QString &value, int maxLines, int width)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(text);
        column->addStretch(1);
        text->setFont(QFont(QStringLiteral("monospace"), 12));
        text->setText(value, maxLines);
        // The window's own Copy, which a selected value goes ahead of.
        windowCopy->setShortcut(QKeySequence::Copy);
        window.addAction(windowCopy);
        QObject::connect(windowCopy, &QAction::triggered, [this] { ++windowCopies; });
        window.resize(width, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        settle();
        text->setFocus();
    }
    qreal lineHeight() const { return QFontMetricsF(text->font()).height(); }
    qreal advance(const QString &part) const { return QFontMetricsF(text->font()).horizontalAdvance(part); }
};

TEST(MetadataValueTextTest, DragSelectsAndCtrlCOrTheMenuCopiesTheSelection)
{
    ShownValue shown(QStringLiteral("alpha beta gamma"), 1, 400);
    const qreal middle = shown.lineHeight() / 2;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // Nothing selected: Ctrl+C is the window's.
    QTest::keyClick(shown.text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(shown.windowCopies, 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    drag(*shown.text, QPointF(0, middle), QPointF(shown.advance(QStringLiteral("alpha be")), middle));
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("alpha be"));
    QTest::keyClick(shown.text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha be"));
    EXPECT_EQ(shown.windowCopies, 1);

    // Backwards from the end to the start of "gamma", then Copy from the context menu.
    drag(*shown.text, QPointF(390, middle), QPointF(shown.advance(QStringLiteral("alpha beta ")) + 1, middle));
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("gamma"));
    std::unique_ptr<QMenu> menu(shown.text->makeContextMenu(nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("gamma"));

    // Select All from the menu; a refresh with the same text keeps the selection, a new text drops it.
    menu->actions()[1]->trigger();
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("alpha beta gamma"));
    shown.text->setText(QStringLiteral("alpha beta gamma"), 1);
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("alpha beta gamma"));
    shown.text->setText(QStringLiteral("delta"), 1);
    EXPECT_TRUE(shown.text->selectedText().isEmpty());
    menu.reset(shown.text->makeContextMenu(nullptr));
    EXPECT_FALSE(menu->actions()[0]->isEnabled());

    // A double click takes the word under the pointer.
    QTest::mouseDClick(shown.text, Qt::LeftButton, Qt::NoModifier,
                       QPoint(int(shown.advance(QStringLiteral("de"))), int(middle)));
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("delta"));
}

// A press on the selection drags it out as text; a click on it that never moved places the cursor.
TEST(MetadataValueTextTest, APressOnTheSelectionDragsItOutAndAClickThereDropsIt)
{
    ShownValue shown(QStringLiteral("alpha beta gamma"), 1, 400);
    const qreal middle = shown.lineHeight() / 2;
    drag(*shown.text, QPointF(0, middle), QPointF(shown.advance(QStringLiteral("alpha")), middle));
    ASSERT_EQ(shown.text->selectedText(), QStringLiteral("alpha"));

    const QPointF inside(shown.advance(QStringLiteral("al")), middle);
    sendMouse(*shown.text, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("alpha"));
    sendMouse(*shown.text, QEvent::MouseMove, inside + QPointF(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    auto *dragged = shown.text->findChild<QDrag *>();
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->mimeData()->text(), QStringLiteral("alpha"));
    sendMouse(*shown.text, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_EQ(shown.text->selectedText(), QStringLiteral("alpha"));

    sendMouse(*shown.text, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    sendMouse(*shown.text, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_TRUE(shown.text->selectedText().isEmpty());
}

// A drag over the wrapped lines and the cut last line gives the shown text between, own line
// breaks and the ellipsis included.
TEST(MetadataValueTextTest, ASelectionSpansWrappedLinesAndTheCutLastLine)
{
    ShownValue shown(QStringLiteral("1 one\n2 two\n3 three\n4 four\n5 five"), 4, 300);
    const QString visible = shown.text->shownText();
    ASSERT_TRUE(visible.startsWith(QStringLiteral("1 one\n2 two\n3 three\n4 four"))) << visible.toStdString();
    ASSERT_TRUE(visible.endsWith(QChar(0x2026)));
    const qreal line = shown.lineHeight();
    drag(*shown.text, QPointF(0, line * 1.5), QPointF(299, line * 3.5));
    EXPECT_EQ(shown.text->selectedText(), visible.mid(6));
    drag(*shown.text, QPointF(299, line * 3.5), QPointF(shown.advance(QStringLiteral("3 ")), line * 2.5));
    EXPECT_EQ(shown.text->selectedText(), visible.mid(14));
    QTest::keyClick(shown.text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), visible);
    EXPECT_EQ(shown.windowCopies, 0);
}

TEST(MetadataValueTextTest, HeightFollowsTheWidthInLines)
{
    MetadataValueText text;
    text.setFont(QFont(QStringLiteral("monospace"), 12));
    const QFontMetricsF metrics(text.font());
    const QString words = QStringLiteral("word word word word word word");
    const int threeWords = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("word word word ")))) + 2;
    const QString paragraph = QStringLiteral("a heron at dawn ").repeated(40);
    struct Case {
        QString value;
        int maxLines;
        int width;
        int lines;
    };
    const Case cases[] = {
        {QStringLiteral("one"), 4, 200, 1},
        {QString(), 4, 200, 1},
        {QStringLiteral("1\n2"), 4, 200, 2},
        {QStringLiteral("1\n2"), 1, 200, 1},
        {QStringLiteral("1\n2\n3\n4\n5\n6"), 4, 200, 4},
        {words, 4, threeWords, 2},
        {words, 4, 2000, 1},
        {paragraph, 4, 60, 4},
        {paragraph, 1, 60, 1},
    };
    for (const Case &c : cases) {
        text.setText(c.value, c.maxLines);
        EXPECT_NEAR(text.heightForWidth(c.width), c.lines * metrics.height(), c.lines)
            << c.value.left(20).toStdString() << " at " << c.width;
    }

    // A layout made at one width and asked about at another answers as a layout made there:
    // wrapped lines that fit a narrower width, own lines at a wider one, text that wraps again.
    const QString claims = QStringLiteral("Current image \u00b7 PNG[12]/parameters\nclaimed value 3");
    const std::pair<QString, std::vector<int>> asked[] = {
        {claims, {235, 229, 300, 120, 235}},
        {words, {threeWords, threeWords - 4, threeWords - 30, 2000, threeWords}},
        {paragraph.left(60), {400, 380, 200, 100, 1000}},
        {QStringLiteral("a\nb\nc"), {200, 20, 2000, 3}},
    };
    for (const auto &[value, widths] : asked) {
        MetadataValueText reused;
        reused.setFont(text.font());
        reused.setText(value, 4);
        for (const int width : widths) {
            MetadataValueText fresh;
            fresh.setFont(text.font());
            fresh.setText(value, 4);
            MetadataValueText::setSharesLayoutAcrossWidths(false);
            const int expected = fresh.heightForWidth(width);
            MetadataValueText::setSharesLayoutAcrossWidths(true);
            EXPECT_EQ(reused.heightForWidth(width), expected) << value.left(20).toStdString() << " at " << width;
        }
    }

    // In a row sized for its width, the layout gives the value the height of its width: four
    // lines of the paragraph, then one of a short text.
    MetadataFieldRow row;
    row.setContent(QStringLiteral("Prompt"), paragraph, true, false);
    row.resize(600, row.heightForWidth(600));
    row.show();
    settle();
    auto *value = row.findChild<MetadataValueText *>();
    ASSERT_TRUE(value);
    const qreal rowLine = value->fontMetrics().height();
    EXPECT_EQ(value->height(), value->heightForWidth(value->width()));
    EXPECT_NEAR(value->height(), 4 * rowLine, 4);
    row.setContent(QStringLiteral("Prompt"), QStringLiteral("short"), true, false);
    settle();
    row.resize(600, row.heightForWidth(600));
    settle();
    EXPECT_NEAR(value->height(), rowLine, 1);
    EXPECT_EQ(row.shownValue(), QStringLiteral("short"));
}

// A shown value given a new text that shares own lines with the old one shows, measures and
// draws it as a value laid out whole would: own lines kept, wrapped, cut, empty or last, at its
// width and then at others. Unselected: a selection's highlight may differ by a pixel where its
// lines meet, as a line drawn from its own layout's top rounds its edges on its own.
TEST(MetadataValueTextTest, ANewTextSharingOwnLinesShowsAsOneLaidOutAnew)
{
    const QString source = QStringLiteral("Current image \u00b7 PNG[12]/parameters\n");
    const QString longLine = QStringLiteral("a heron at dawn ").repeated(60);
    struct Case {
        QString before;
        QString after;
        int maxLines;
        int width;
    };
    const Case cases[] = {
        {source + QStringLiteral("claimed value 3"), source + QStringLiteral("claimed value 4"), 4, 300},
        {source + QStringLiteral("claimed value 3"), source + QStringLiteral("claimed value 4"), 4, 120},
        {source + QStringLiteral("claimed value 3"), source + QStringLiteral("claimed value 4"), 1, 300},
        {QStringLiteral("1\n2\n3\n4\n5"), QStringLiteral("1\n2\n3\n4\n6"), 4, 200},
        {QStringLiteral("1\n2\n3\n4\n5"), QStringLiteral("1\n2\n3\n"), 4, 200},
        {QStringLiteral("a\n\nb"), QStringLiteral("a\n\nc\n\n\n"), 4, 200},
        {longLine + QStringLiteral("\nend"), longLine + QStringLiteral("\nfinish"), 4, 200},
        {source + longLine, source + longLine + QStringLiteral("!"), 4, 200},
        {source + longLine.left(300), source + longLine.left(300) + QStringLiteral("!"), 4, 200},
        {longLine.left(300) + QStringLiteral("\nx"), longLine.left(300) + QStringLiteral("\ny"), 4, 200},
        {QStringLiteral("x\n") + longLine.left(300), QStringLiteral("y\n") + longLine.left(300), 4, 200},
        {source + QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), source + QStringLiteral("\u05e9\u05dc"), 4, 300},
    };
    for (const Case &c : cases) {
        ShownValue reused(c.before, c.maxLines, c.width);
        reused.text->setText(c.after, c.maxLines);
        settle();
        MetadataValueText::setReusesUnchangedLines(false);
        ShownValue fresh(c.after, c.maxLines, c.width);
        MetadataValueText::setReusesUnchangedLines(true);
        ASSERT_EQ(reused.text->width(), fresh.text->width());
        EXPECT_EQ(reused.text->shownText(), fresh.text->shownText()) << c.after.left(20).toStdString();
        EXPECT_EQ(reused.text->heightForWidth(c.width), fresh.text->heightForWidth(c.width))
            << c.after.left(20).toStdString();
        EXPECT_EQ(reused.text->grab().toImage(), fresh.text->grab().toImage()) << c.after.left(20).toStdString();
        // Then narrower and wider.
        for (const int width : {c.width - 15, c.width + 40}) {
            reused.window.resize(width, 300);
            settle();
            MetadataValueText::setReusesUnchangedLines(false);
            fresh.window.resize(width, 300);
            settle();
            const QImage expected = fresh.text->grab().toImage();
            MetadataValueText::setReusesUnchangedLines(true);
            ASSERT_EQ(reused.text->width(), fresh.text->width());
            EXPECT_EQ(reused.text->shownText(), fresh.text->shownText()) << c.after.left(20).toStdString();
            EXPECT_EQ(reused.text->height(), fresh.text->height()) << c.after.left(20).toStdString();
            EXPECT_EQ(reused.text->grab().toImage(), expected) << c.after.left(20).toStdString() << " at " << width;
        }
    }
}

} // namespace
} // namespace pondlark
