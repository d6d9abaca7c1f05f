// Vector artwork: the bounding box, pixel size, tokens and operators of the own renderer, the
// thumbnailer stand-ins (thumbnail cache, gs, PDF bodies) and the fallback when one is late.
#include "thumbnails/VectorArtworkPreviewRenderer.h"

#include "platform/FallbackThumbnailer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace pondlark {
namespace {

namespace Renderer = VectorArtworkPreviewRenderer;
using namespace std::chrono_literals;

// The QFile closes when it goes out of scope, which flushes the bytes, so the returned path can be
// read at once. An open failure is reported with EXPECT because ASSERT cannot be used in a
// function that returns a value.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The artwork drawn at its own size, y growing upwards from the bottom row.
QImage paint(const QString &artwork, QSize size = {100, 100})
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. White is also what the cases below expect where nothing
    // was painted.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The translation must come before the flip: together they send artwork y to height - y, so y
    // = 0 is the bottom edge of the image.
    painter.translate(0, size.height());
    painter.scale(1, -1);
    Renderer::drawArtwork(Renderer::tokens(artwork), painter);
    return image;
}

// The colour at (x, y) in artwork coordinates.
QColor at(const QImage &image, int x, int y)
{
    // Undoes the flip of paint() for whole pixels: in a 100-pixel image, y = 0 is row 99 and y =
    // 99 is row 0.
    return image.pixelColor(x, image.height() - 1 - y);
}

std::vector<QString> tokenTexts(const QString &body)
{
    std::vector<QString> texts;
    // Copying each view into a QString lets the result outlive body and compare directly with
    // lists of literals.
    for (const QStringView token : Renderer::tokens(body))
        texts.push_back(token.toString());
    return texts;
}

TEST(VectorArtworkBoundingBox, HighResolutionWinsWithinTheSearchedLines)
{
    const QString lines = QStringLiteral("%%BoundingBox: 0 0 100 50\n%%HiResBoundingBox: 0 0 100.5 50.25\n");
    // 119 filler lines put the plain box on piece 120 and the high-resolution one on piece 121, so
    // only the plain box is found. One more filler line pushes both out of reach.
    const QString filler = QStringLiteral("x\n").repeated(119);
    struct Case {
        QString text;
        std::optional<QRectF> expected;
    };
    // The four numbers are two corners, so 1 2 11 22 becomes the origin (1, 2) with size 10 x 20.
    // A high-resolution line with three numbers gives way to the plain one, and a word among the
    // numbers is skipped.
    const Case cases[] = {
        {QStringLiteral("%!PS\n") + lines, QRectF(0, 0, 100.5, 50.25)},
        // From the 121st piece on the box is not seen.
        {filler + lines, QRectF(0, 0, 100, 50)},
        {filler + QStringLiteral("x\n") + lines, std::nullopt},
        // CR LF leaves an empty piece in each pair: the 61st line is the 121st piece.
        {QStringLiteral("x\r\n").repeated(59) + lines, QRectF(0, 0, 100.5, 50.25)},
        {QStringLiteral("x\r\n").repeated(60) + lines, std::nullopt},
        {QStringLiteral("%%BoundingBox: (atend)\n"), std::nullopt},
        {QStringLiteral("%%HiResBoundingBox: 0 0 7\n%%BoundingBox:\t1 2 11 22\n"), QRectF(1, 2, 10, 20)},
        {QStringLiteral("%%BoundingBox: 0 x 0 9 9\n"), QRectF(0, 0, 9, 9)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Renderer::boundingBox(c.text), c.expected) << c.text.left(60).toStdString();
}

TEST(VectorArtworkPixelSize, ScalesDownOnly)
{
    // The longer side sets the scale: 480 / 792 is about 0.606, and 612 times that is 370.9, which
    // rounds up to 371. A box that already fits keeps its size, and no side falls below one pixel.
    EXPECT_EQ(Renderer::pixelSize(480, 612, 792), QSize(371, 480));
    EXPECT_EQ(Renderer::pixelSize(480, 100, 50), QSize(100, 50));
    EXPECT_EQ(Renderer::pixelSize(1, 612, 792), QSize(1, 1));
    EXPECT_EQ(Renderer::pixelSize(480, 0.2, 0.1), QSize(1, 1));
}

// A scale that is no exact binary fraction must not round a side that fits just up to one pixel
// more: the longer side is the size asked, the shorter one never beyond what the ratio gives.
TEST(VectorArtworkPixelSize, NoSideExceedsTheSizeAsked)
{
    // In doubles 0.28 * 100 comes out slightly above 28, so a plain round-up would give 29.
    EXPECT_EQ(Renderer::pixelSize(28, 100, 100), QSize(28, 28));
    EXPECT_EQ(Renderer::pixelSize(28, 100, 50), QSize(28, 14));
    EXPECT_EQ(Renderer::pixelSize(28, 50, 100), QSize(14, 28));
    for (const double box : {100.0, 612.0, 792.0, 1000.0, 3.3, 0.7}) {
        for (int asked = 1; asked <= 600; ++asked) {
            const QSize size = Renderer::pixelSize(asked, box, box / 2);
            // A box longer than the size asked is cut to that size; otherwise its own length is
            // rounded up. For 3.3 that means 3 pixels when 3 are asked and 4 from then on; for 0.7
            // it is 1 throughout.
            const int expected = box > asked ? asked : int(std::ceil(box));
            // ASSERT ends the test at the first bad pair, so one rounding error does not print a
            // message for thousands of combinations.
            ASSERT_EQ(size.width(), expected) << box << " at " << asked;
            ASSERT_LE(size.height(), expected) << box << " at " << asked;
        }
    }
}

TEST(VectorArtworkTokens, CommentsStringsAndBracketsAreDropped)
{
    // The escaped parenthesis does not end the string, and the inner opening one does not nest:
    // the first unescaped closing parenthesis ends it. If nesting were counted, the string would
    // stay open and swallow Tj and the rest.
    EXPECT_EQ(tokenTexts("5 10 m (te\\)x(t) Tj 20 30 l S"),
              (std::vector<QString>{"5", "10", "m", "Tj", "20", "30", "l", "S"}));
    // A carriage return alone ends the comment. Square brackets vanish but the numbers inside them
    // stay, while a name keeps its slash and braces remain part of their token.
    EXPECT_EQ(tokenTexts("% a comment 1 2 m\r[3 2] 0 d /Name {q}"),
              (std::vector<QString>{"3", "2", "0", "d", "/Name", "{q}"}));
    // Here the backslash itself is escaped, so the parenthesis after it does close the string. An
    // unterminated string takes everything up to the end of the text.
    EXPECT_EQ(tokenTexts("(a\\\\) 1 2 (unterminated"), (std::vector<QString>{"1", "2"}));
    // The setup marker takes precedence over the prolog marker. In the next check the layer marker
    // takes precedence over the setup marker, even though that one comes later in the text.
    EXPECT_EQ(Renderer::artworkBody(u"prolog %%EndProlog 1 %%EndSetup 2"), QStringView(u" 2"));
    EXPECT_EQ(Renderer::artworkBody(u"a %AI5_BeginLayer b %%EndSetup c"), QStringView(u" b %%EndSetup c"));
}

TEST(VectorArtworkOperators, PaintPathsInTheirColours)
{
    // The spaces at both ends let the path be joined to operands before it and an operator after
    // it without two tokens running together.
    const QString square = QStringLiteral(" 10 10 m 90 10 l 90 90 l 10 90 l h ");
    struct Case {
        QString artwork;
        QPoint inside;
        QColor expected;
    };
    // Colours out of range are clamped: 2 g is white and -1 G is black. A 4-unit stroke on the
    // edge x = 10 covers 8 to 12, so (10, 50) shows the stroke and (50, 50) the fill. Where an
    // operator is ignored, either the path is not painted and the pixel stays white, or the
    // initial black is still in force, as with 0 1 k, which lacks two of its four operands.
    const Case cases[] = {
        {"0 1 1 0 k" + square + "f", {50, 50}, QColor(255, 0, 0)},
        {"0.5 g" + square + "f", {50, 50}, QColor(128, 128, 128)},
        {"2 g" + square + "f", {50, 50}, Qt::white},
        {"1 g -1 G 4 w" + square + "b", {10, 50}, Qt::black},
        {"1 g -1 G 4 w" + square + "b", {50, 50}, Qt::white},
        // Four numbers before the move: the last two are the point.
        {"10 20 30 m 90 30 l 2 w S", {60, 30}, Qt::black},
        {"5 10 m (text) Tj 20 30 l 3 w S", {12, 20}, Qt::black},
        // The transform in force when painting applies; the colour outlives Q.
        {"q 1 0 0 1 50 50 cm 0 0 m 40 0 l 40 40 l 0 40 l 0 0 1 0 k f Q 0 0 m 20 0 l 20 20 l f",
         {70, 70},
         QColor(255, 255, 0)},
        {"q 1 0 0 1 50 50 cm 0 0 m 40 0 l 40 40 l 0 40 l 0 0 1 0 k f Q 0 0 m 20 0 l 20 20 l 0 20 l f",
         {10, 10},
         QColor(255, 255, 0)},
        {"q 1 0 0 1 50 50 cm 0 0 m 40 0 l 40 40 l 0 40 l f Q", {20, 20}, Qt::white},
        // Unlisted operators and short operands do nothing.
        {square + "f*", {50, 50}, Qt::white},
        {"0 1 k" + square + "f", {50, 50}, Qt::black},
        {"10 10 80 80 re f", {50, 50}, Qt::white},
        {square + "n f", {50, 50}, Qt::white},
    };
    for (const Case &c : cases) {
        // The sampled points lie well inside a shape or stroke, or well away from it, so that
        // antialiased edges do not blur the exact colour comparison.
        const QColor got = at(paint(c.artwork), c.inside.x(), c.inside.y());
        EXPECT_EQ(got.rgb(), c.expected.rgb())
            << c.artwork.toStdString() << " got " << got.name().toStdString();
    }
    // NaN counts as 0, 2 is clamped to 1 and -1 to 0. That is full magenta ink alone, which gives
    // red 255, green 0 and blue 255.
    EXPECT_EQ(Renderer::cmykColor(qQNaN(), 2, -1, 0).rgb(), QColor(255, 0, 255).rgb());
}

TEST(VectorArtworkOperators, LineWidthsBelowATenthDrawAsATenth)
{
    // Scaled by 20 so a tenth of a unit covers two pixels and the widths tell apart.
    const auto line = [](const char *width) {
        // The line runs from x = 10 to 90 at height 50 of the 100-pixel image. At this scale a
        // width of 0.1 is 2 pixels and 0.2 is 4.
        return paint(QStringLiteral("20 0 0 20 0 0 cm 0.5 2.5 m 4.5 2.5 l %1 w S").arg(QLatin1String(width)));
    };
    const QImage tenth = line("0.1");
    EXPECT_EQ(line("0"), tenth);
    EXPECT_EQ(line("-3"), tenth);
    EXPECT_EQ(line("0.01"), tenth);
    // The two inequalities give the equalities above their meaning: without them, a renderer that
    // ignored the width or drew nothing at all would pass.
    EXPECT_NE(line("0.2"), tenth);
    EXPECT_NE(tenth, paint(QString()));
}

TEST(VectorArtworkRenderer, FitsTheBoxInsideTheMargin)
{
    // The box filled black: 52 x 26 pixels from (24, 12) of a 100 x 50 bitmap.
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndProlog\n"
                           "0 0 m 100 0 l 100 50 l 0 50 l f\n";
    // The box is smaller than the 480 asked, so the bitmap keeps 100 x 50 and the margin is taken
    // from inside it.
    const auto image = Renderer::renderCGImage(eps, 480);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(100, 50));
    const auto black = [&](int x, int y) { return image->pixelColor(x, y).rgb() == QColor(Qt::black).rgb(); };
    const auto white = [&](int x, int y) { return image->pixelColor(x, y).rgb() == QColor(Qt::white).rgb(); };
    // The last black column is 24 + 52 - 1 = 75 and the last black row 12 + 26 - 1 = 37. The white
    // points lie one pixel outside each of the four edges.
    EXPECT_TRUE(black(24, 12) && black(75, 37) && black(50, 25));
    EXPECT_TRUE(white(23, 25) && white(76, 25) && white(50, 11) && white(50, 38));

    // A single pixel leaves no room for the drawing inside the margin, yet the result is a white
    // image and not a refusal.
    const auto tiny = Renderer::renderCGImage(eps, 1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), QSize(1, 1));
    EXPECT_EQ(tiny->pixelColor(0, 0).rgb(), QColor(Qt::white).rgb());
}

TEST(VectorArtworkRenderer, BandsDrawWhatOnePieceDraws)
{
    // Curved and straight shapes of several widths, filled, stroked or both, some under saved
    // transforms, crossing every band seam.
    QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n%%EndSetup\n";
    // The strides 37 and 53 share no factor with 560 and 740, so the shapes spread over the page
    // instead of repeating a few places. Nothing is random, so each run compares the same artwork.
    for (int i = 0; i < 1500; ++i) {
        const int x = (i * 37) % 560, y = (i * 53) % 740;
        const QByteArray n = QByteArray::number(i);
        eps += QByteArray::number(i % 10 / 10.0) + " 0.3 0.6 0 k " + QByteArray::number(i % 7 / 7.0) + " G " +
               QByteArray::number(0.2 + i % 5) + " w\n";
        // The same condition appends the closing Q below, and the two must stay in step or the
        // transform would carry over to later shapes. A multiple of 9 is also a multiple of 3, so
        // the transformed shapes are filled ones.
        if (i % 9 == 0)
            eps += "q 0.9 0.2 -0.2 0.9 " + QByteArray::number(i % 30) + " 10 cm\n";
        eps += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " + QByteArray::number(x + 40) +
               ' ' + QByteArray::number(y + i % 13) + " l " + QByteArray::number(x + 50) + ' ' +
               QByteArray::number(y + 20) + ' ' + QByteArray::number(x + 30) + ' ' +
               QByteArray::number(y + 90) + ' ' + QByteArray::number(x + 10) + ' ' +
               QByteArray::number(y + 40) + " c h " +
               (i % 3 == 0   ? "f"
                : i % 3 == 1 ? "S"
                             : "B") +
               (i % 9 == 0 ? " Q\n" : "\n");
    }
    // One band is the reference for the others. The page is scaled by 300 / 792, so 612 becomes
    // 231.8 and is rounded up to 232.
    const auto whole = Renderer::renderCGImage(eps, 300, 1);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), QSize(232, 300));
    int painted = 0;
    for (int y = 0; y < whole->height(); ++y) {
        for (int x = 0; x < whole->width(); ++x)
            painted += whole->pixel(x, y) != qRgb(255, 255, 255);
    }
    // More than half the pixels must be painted; otherwise blank images would agree and prove
    // nothing about the seams.
    EXPECT_GT(painted, whole->width() * whole->height() / 2);

    // 300 rows do not divide evenly by 7 or 61, so uneven splits are covered too.
    for (const int bands : {0, 2, 3, 4, 7, 61}) {
        const auto banded = Renderer::renderCGImage(eps, 300, bands);
        ASSERT_TRUE(banded);
        // The sizes must match before the loops, which read the banded image at the coordinates of
        // the whole one.
        ASSERT_EQ(banded->size(), whole->size());
        int largest = 0;
        for (int y = 0; y < whole->height(); ++y) {
            for (int x = 0; x < whole->width(); ++x) {
                const QRgb a = whole->pixel(x, y), b = banded->pixel(x, y);
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // A difference of up to 2 levels out of 255 in a channel is allowed for rounding. A gap at
        // a seam or a shape missing from a band would differ by far more.
        EXPECT_LE(largest, 2) << bands << " bands";
    }
}

TEST(VectorArtworkRenderer, RefusesWhatItCannotDraw)
{
    // The boxes have zero width, reversed corners, or a corner that is no finite number. With
    // -1e308 and 1e308 each corner is finite, but the width overflows to infinity. Such a box must
    // be refused, not replaced by a default, although a file with no box at all is drawn, as
    // fine.EPS shows below.
    const QByteArray cases[] = {
        "not artwork at all",
        "%!PS\n%%BoundingBox: 0 0 0 50\n",
        "%!PS\n%%BoundingBox: 100 50 0 0\n",
        "%!PS\n%%BoundingBox: 0 0 inf 50\n",
        "%!PS\n%%BoundingBox: -1e308 0 1e308 50\n",
        "%!PS\n%%BoundingBox: 0 0 nan 50\n",
    };
    for (const QByteArray &bytes : cases)
        EXPECT_FALSE(Renderer::renderCGImage(bytes, 100)) << bytes.toStdString();
    // Not at the start, but inside, and in Mac OS Roman.
    EXPECT_TRUE(Renderer::renderCGImage(QByteArray("\x8a header\n%%Creator: Adobe Illustrator(R) 8\n"), 50));

    QTemporaryDir folder;
    QByteArray large = "%!PS\n";
    // With the 5 header bytes in front, the file is 5 bytes over the limit. Its header is good, so
    // size is the reason for the refusal.
    large.append(QByteArray(Renderer::maximumFileBytes, ' '));
    const QString tooLarge = writeFile(folder, "large.eps", large);
    EXPECT_FALSE(Renderer::renderedImage(tooLarge, 100));
    const QString fine = writeFile(folder, "fine.EPS", "%!PS\n");
    EXPECT_TRUE(Renderer::renderedImage(fine, 100));
    // The bytes are those of the file just accepted, so the extension alone decides here, and
    // upper case counts as EPS.
    EXPECT_FALSE(Renderer::renderedImage(writeFile(folder, "fine.pdf", "%!PS\n"), 100));
    const auto jpeg = Renderer::jpegData(fine, 100);
    ASSERT_TRUE(jpeg);
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));
}

TEST(VectorArtworkPreview, LateStandInFallsBackToTheOwnDrawing)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder, "art.ai", "%!PS\n%%BoundingBox: 0 0 40 20\n");
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    const auto punctual = [&](const QString &, int, std::chrono::steady_clock::time_point) {
        return std::optional<QImage>(green);
    };
    // This returns a valid picture, just 20 ms after the deadline, so it must be turned down for
    // its lateness and not for want of an image.
    const auto late = [&](const QString &, int, std::chrono::steady_clock::time_point deadline) {
        std::this_thread::sleep_until(deadline + 20ms);
        return std::optional<QImage>(green);
    };
    EXPECT_EQ(Renderer::previewImage(path, 100, punctual)->size(), QSize(8, 8));
    EXPECT_EQ(Renderer::previewImage(path, 100, late)->size(), QSize(40, 20));
}

TEST(FallbackThumbnailer, GhostscriptDrawsEPSAndIsKilledAtTheDeadline)
{
    QTemporaryDir folder;
    // The box starts at (100, 100). An area of 200 x 100 points taken from the origin would hold
    // none of the red, so a red centre shows that the box was moved into the picture.
    const QString path = writeFile(folder, "red.eps",
                                   "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 100 100 300 200\n"
                                   "1 0 0 setrgbcolor 100 100 moveto 300 100 lineto 300 200 lineto 100 200 "
                                   "lineto closepath fill showpage\n");
    // Ghostscript's start-up alone can pass the product's wait on a loaded machine; the deadline
    // itself is what the stalled stand-in below checks.
    const auto image = Renderer::thumbnailerImage(path, 100, 60s);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 50));
    EXPECT_EQ(image->pixelColor(50, 25).rgb(), QColor(Qt::red).rgb());

    // With exec the shell becomes the sleeping process, so killing the started program leaves no
    // sleeping child behind.
    const QString stalled = writeFile(folder, "stalled-gs", "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(stalled, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(FallbackThumbnailer::ghostscriptImage(path, {100, 50}, 36,
                                                       std::chrono::steady_clock::now() + 200ms, stalled));
}

// A FIFO under an EPS name would hold gs, and its caller, until the deadline.
TEST(FallbackThumbnailer, GhostscriptIsStartedOnlyOnARegularFile)
{
    QTemporaryDir folder;
    const QString started = folder.filePath("started");
    // The script appends its arguments to a file, so that file exists exactly when the program has
    // been run.
    const QString program =
        writeFile(folder, "recording-gs", "#!/bin/sh\necho \"$@\" >>'" + started.toUtf8() + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    // The 60 seconds keep the deadline out of play: a refusal has to come from the check of the
    // file.
    const auto run = [&](const QString &path) {
        return FallbackThumbnailer::ghostscriptImage(path, {100, 50}, 36,
                                                     std::chrono::steady_clock::now() + 60s, program);
    };
    const QString fifo = folder.filePath("art.eps");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(run(fifo));
    // This must be checked before the run on the regular file, which creates the record.
    EXPECT_FALSE(QFile::exists(started));
    // The same program is started on a regular file (and draws nothing).
    EXPECT_FALSE(run(writeFile(folder, "real.eps", "%!PS\n")));
    EXPECT_TRUE(QFile::exists(started));
}

TEST(FallbackThumbnailer, CachedThumbnailMustBeFresh)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder, "art.eps", "%!PS\n");
    // A root inside the temporary folder keeps the test away from the user's own thumbnail cache.
    const QString root = folder.filePath("thumbnails");
    QDir().mkpath(root + "/large");
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    // The entry is named after the MD5 of the file's URI, so the URI here must match the one the
    // lookup builds byte for byte.
    const QString entry =
        root + "/large/" + QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    const auto writeEntry = [&](qint64 modified) {
        QImage blue(256, 128, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        blue.setText("Thumb::URI", QString::fromUtf8(uri));
        blue.setText("Thumb::MTime", QString::number(modified));
        ASSERT_TRUE(blue.save(entry, "png"));
    };
    const qint64 modified = QFileInfo(path).lastModified().toSecsSinceEpoch();
    writeEntry(modified);
    // 200 pixels are more than a normal entry's 128, so the large folder serves the request. The
    // stored 256 x 128 picture comes back without being scaled to 200.
    const auto fresh = FallbackThumbnailer::cachedThumbnail(path, 200, root);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->size(), QSize(256, 128));
    // Only the recorded time changes, to a minute before the file's own, so staleness alone causes
    // the refusal.
    writeEntry(modified - 60);
    EXPECT_FALSE(FallbackThumbnailer::cachedThumbnail(path, 200, root));
}

// Other programs file a thumbnail under the MD5 of the URI GLib makes of the path; the escaped
// names here are GLib's.
TEST(FallbackThumbnailer, CachedThumbnailsAreFoundUnderGLibsURI)
{
    QTemporaryDir folder;
    const QString root = folder.filePath("thumbnails");
    QDir().mkpath(root + "/normal");
    const QString folderURI = QUrl::fromLocalFile(folder.path()).toString(QUrl::FullyEncoded);
    // Spaces, square brackets, semicolons, percent signs, # and ? are escaped, while = & ' ( ) and
    // ! stay as they are. The é becomes its two UTF-8 bytes, C3 and A9. One character escaped
    // differently changes the whole hash, and the entry is not found.
    const struct {
        const char *name;
        const char *escaped;
    } cases[] = {
        {"shoot [2019].eps", "shoot%20%5B2019%5D.eps"},
        {"a;b=c&d.eps", "a%3Bb=c&d.eps"},
        {"100% #1?.eps", "100%25%20%231%3F.eps"},
        {"caf\xc3\xa9 'x'(y)!.eps", "caf%C3%A9%20'x'(y)!.eps"},
    };
    for (const auto &c : cases) {
        const QString path = writeFile(folder, c.name, "%!PS\n");
        const QByteArray uri = (folderURI + "/" + c.escaped).toUtf8();
        QImage green(128, 64, QImage::Format_RGB32);
        green.fill(Qt::green);
        green.setText("Thumb::URI", QString::fromUtf8(uri));
        green.setText("Thumb::MTime", QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        ASSERT_TRUE(green.save(root + "/normal/" +
                                   QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png",
                               "png"));
        const auto found = FallbackThumbnailer::cachedThumbnail(path, 128, root);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->size(), QSize(128, 64)) << c.name;
    }
}

TEST(FallbackThumbnailer, PDFBodiesAreLaidOntoWhite)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("drawing.ai");
    {
        // The inner scope matters: the painter is destroyed before the writer, and the PDF is
        // complete on disk before it is read.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        // Without margins the painter's area is the whole page, so the blue covers exactly the
        // left half, 50 of the 100 pixels in the result.
        writer.setPageMargins({});
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, writer.width() / 2.0, writer.height()), Qt::blue);
    }
    const auto image = Renderer::thumbnailerImage(path, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 50));
    EXPECT_EQ(image->pixelColor(20, 25).rgb(), QColor(Qt::blue).rgb());
    // Nothing was painted on the right half of the page, so white here comes from the background
    // the body is laid on.
    EXPECT_EQ(image->pixelColor(80, 25).rgb(), QColor(Qt::white).rgb());
}

} // namespace
} // namespace pondlark
