// The browser's empty-state placeholder: texts exactly as given, a long description wrapped and
// centred within its width, and its fixed greys for headline, text and symbol in both appearances.
#include "window/BrowserEmptyStateView.h"


#include <QLabel>
#include <QPalette>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Changes the window colour alone, as that is the one input the appearance test varies.
QPalette paletteWithWindow(const QColor &window)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    return palette;
}

// One channel is enough for a grey, where red, green and blue are equal.
int grey(const QColor &color)
{
    return color.red();
}

TEST(BrowserEmptyStateView, TextsAreShownAsGivenAndALongDescriptionWrapsCentred)
{
    // Markup and translation keys stay text.
    const QString title = QStringLiteral("<b>No Images</b>");
    const QString description = QStringLiteral(
        "Open a catalog or import media from the File menu. This sentence is long enough that it has to wrap onto "
        "several lines within the explanation's width.");
    BrowserEmptyStateView view(title, QStringLiteral("photo.on.rectangle"), description);
    view.resize(900, 600);
    // The sizes checked below exist only after the layout has run, which showing the view brings
    // about.
    view.show();
    EXPECT_EQ(view.headlineLabel()->text(), title);
    // Plain text must be set explicitly, because a QLabel left to detect the format would render
    // the tags as bold text.
    EXPECT_EQ(view.headlineLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.explanationLabel()->text(), description);
    EXPECT_EQ(view.explanationLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view.explanationLabel()->wordWrap());
    EXPECT_LE(view.explanationLabel()->width(), BrowserEmptyStateView::explanationMaximumWidth);
    // Taller than two lines means the text really wrapped onto several, not just that wrapping is
    // allowed.
    EXPECT_GT(view.explanationLabel()->height(), 2 * view.explanationLabel()->fontMetrics().lineSpacing());
    // Tests one flag, since the alignment may carry a vertical one as well.
    EXPECT_TRUE(view.explanationLabel()->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(view.headlineLabel()->font().pixelSize(), 18);
    EXPECT_EQ(view.headlineLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(view.explanationLabel()->font().pixelSize(), 13);
    // Its own symbol file exists, so the symbol is drawn.
    EXPECT_FALSE(view.symbolLabel()->pixmap().isNull());
}

TEST(BrowserEmptyStateView, GreysFollowTheAppearance)
{
    // The window colour given and the red levels expected for the headline and for the explanation
    // and symbol. A fraction times 255 gives the level: 0.18 is 45.9, so 46, and 0.62 is 158.1, so
    // 158.
    struct Case {
        QColor window;
        int headline;
        int others;
    };
    // 0.18 and 0.58 light, 0.82 and 0.62 dark, as 8-bit levels.
    for (const Case &c : {Case{Qt::white, 46, 148}, Case{QColor(30, 30, 30), 209, 158}}) {
        BrowserEmptyStateView view(QStringLiteral("No Media"), QStringLiteral("photo"),
                                   QStringLiteral("Select an item to view it."));
        // Set after construction, so the view has to recolour itself when its palette changes. The
        // tolerance of 1 below allows for rounding.
        view.setPalette(paletteWithWindow(c.window));
        EXPECT_NEAR(grey(view.headlineLabel()->palette().color(QPalette::WindowText)), c.headline, 1);
        EXPECT_NEAR(grey(view.explanationLabel()->palette().color(QPalette::WindowText)), c.others, 1);
        // The symbol is a picture and has no palette colour to ask for, so its grey is read from
        // the first fully opaque pixel. Partly transparent edge pixels are passed over because
        // rounding can shift their level.
        const QImage symbol = view.symbolLabel()->pixmap().toImage();
        bool sawSymbolGrey = false;
        for (int y = 0; y < symbol.height() && !sawSymbolGrey; ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (qAlpha(symbol.pixel(x, y)) == 255) {
                    EXPECT_NEAR(qRed(symbol.pixel(x, y)), c.others, 1);
                    sawSymbolGrey = true;
                    break;
                }
        // Without this, a symbol with no opaque pixel would pass without a single comparison.
        EXPECT_TRUE(sawSymbolGrey);
    }
}

} // namespace
} // namespace pondlark
