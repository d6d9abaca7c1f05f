// The thumbnailer stand-in with its deadline, and the own renderer: bounding box, body, tokens
// and a small interpreter of Illustrator-style path operators painting with QPainter.
#include "thumbnails/VectorArtworkPreviewRenderer.h"

#include "platform/MacOSRoman.h"
#include "platform/QuickLookThumbnails.h"
#include "thumbnails/PreviewJPEG.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace pondlark::VectorArtworkPreviewRenderer {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int boxSearchPieces = 120;
// How deep q nests before further saves are only counted: each save keeps a painter state.
constexpr int maximumSavedStates = 256;
// AI files with a PDF body are larger than drawn artwork; their own bound keeps memory in check.
constexpr qint64 maximumPDFBytes = 256'000'000;

QString lowerExtension(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The whole piece as a float the way the C library reads it in the C locale.
std::optional<double> readNumber(QStringView piece)
{
    if (piece.isEmpty())
        return std::nullopt;
    // Operators are by far the most common tokens that are not numbers; no float begins like them.
    const char16_t first = piece[0].unicode();
    const bool mayBeNumber = (first >= u'0' && first <= u'9') || first == u'-' || first == u'+' ||
                             first == u'.' || first == u'i' || first == u'I' || first == u'n' ||
                             first == u'N';
    if (!mayBeNumber)
        return std::nullopt;
    std::array<char, 64> small;
    std::string large;
    char *text = small.data();
    if (piece.size() >= static_cast<qsizetype>(small.size())) {
        large.resize(piece.size());
        text = large.data();
    }
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char16_t u = piece[i].unicode();
        if (u >= 0x80 || u == 0)
            return std::nullopt;
        text[i] = static_cast<char>(u);
    }
    const char *const end = text + piece.size();
    // from_chars reads a subset of strtod's syntax (no sign "+", no hexadecimal, no leading
    // space) to the same correctly rounded value; whatever it does not read whole goes to strtod.
    double value = 0;
    if (const auto [stop, error] = std::from_chars(text, end, value); error == std::errc() && stop == end)
        return value;
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    text[piece.size()] = '\0';
    char *stop = nullptr;
    value = strtod_l(text, &stop, cLocale);
    if (stop != end)
        return std::nullopt;
    return value;
}

double unitInterval(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

std::optional<QString> decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Every byte has a Mac OS Roman character, so Latin 1 is never needed after it.
    return decodeMacOSRoman(bytes);
}

std::optional<QByteArray> readArtworkFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() > maximumFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read, not mapped: a file that shrinks while mapped faults the process. One byte more than
    // the cap tells a file that grew since its size was read.
    QByteArray bytes = file.read(maximumFileBytes + 1);
    if (bytes.size() > maximumFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The box of the file as read from its head, for the stand-in's pixel size.
QRectF headBox(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto text = decodeText(file.read(256 * 1024)); text && boundingBox(*text))
            return *boundingBox(*text);
    }
    return QRectF(0, 0, 612, 792);
}

bool usableBox(const QRectF &box)
{
    // Infinite corners, or a width that overflows when they are subtracted, give no pixel size;
    // swapped corners give a negative one.
    return std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
           std::isfinite(box.height()) && box.width() > 0 && box.height() > 0;
}

std::optional<QImage> standInImage(const QString &path, int maxPixelSize, Clock::time_point deadline)
{
    if (auto cached = QuickLookThumbnails::cachedThumbnail(path, maxPixelSize))
        return cached;
    const QString extension = lowerExtension(path);
    if (extension == QLatin1String("eps") || extension == QLatin1String("epsf") ||
        extension == QLatin1String("ps")) {
        const QRectF box = headBox(path);
        if (!usableBox(box))
            return std::nullopt;
        const QSize size = pixelSize(maxPixelSize, box.width(), box.height());
        return QuickLookThumbnails::ghostscriptImage(path, size, 72.0 * size.width() / box.width(), deadline);
    }
    if (extension == QLatin1String("ai") || extension == QLatin1String("ait")) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-")
            return QuickLookThumbnails::pdfPageImage(path, maxPixelSize, maximumPDFBytes);
    }
    return std::nullopt;
}

// Calls visit with each token of the body in order, without collecting them.
template <typename Visit> void forEachToken(QStringView body, Visit &&visit)
{
    const QChar *const data = body.data();
    const qsizetype size = body.size();
    qsizetype tokenStart = -1;
    const auto finish = [&](qsizetype end) {
        if (tokenStart >= 0 && end > tokenStart)
            visit(QStringView(data + tokenStart, end - tokenStart));
        tokenStart = -1;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = data[i].unicode();
        // Printable ASCII other than the delimiters is the bulk of a body: it only extends a token.
        if (u > 0x20 && u < 0x7F && u != u'%' && u != u'(' && u != u'[' && u != u']') {
            if (tokenStart < 0)
                tokenStart = i;
            continue;
        }
        if (u == u'%') {
            finish(i);
            while (i + 1 < size && !isLineBreak(data[i + 1]))
                ++i;
        } else if (u == u'(') {
            finish(i);
            ++i;
            while (i < size && data[i] != u')') {
                if (data[i] == u'\\')
                    ++i;
                ++i;
            }
        } else if (QChar(u).isSpace() || u == u'[' || u == u']') {
            finish(i);
        } else if (tokenStart < 0) {
            tokenStart = i;
        }
    }
    finish(size);
}

// The operand stack, path and colours of one drawing, fed one token at a time.
class Interpreter {
public:
    explicit Interpreter(QPainter &painter) : painter(painter)
    {
        path.setFillRule(Qt::WindingFill);
        stack.reserve(16);
    }
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    ~Interpreter()
    {
        while (saveDepth-- > 0) {
            if (saveDepth < maximumSavedStates)
                painter.restore();
        }
    }

    void token(QStringView token)
    {
        if (const auto number = readNumber(token)) {
            stack.push_back(*number);
            return;
        }
        run(token);
        stack.clear();
    }

private:
    QPainter &painter;
    std::vector<double> stack;
    QPainterPath path;
    // A cleared path keeps its storage but holds a placeholder move, so emptiness is tracked here.
    bool hasCurrentPoint = false;
    QColor fill = Qt::black;
    QColor stroke = Qt::black;
    double lineWidth = 1.0;
    std::vector<double> savedWidths;
    int saveDepth = 0;
    // Made again only when their colour or width changes: each one owns an allocation, and the
    // paint engine recognises the same one without comparing it.
    std::optional<QBrush> fillBrush;
    std::optional<QPen> strokePen;

    const double *operands(std::size_t count) const
    {
        return stack.size() >= count ? stack.data() + stack.size() - count : nullptr;
    }
    static bool finite(const double *values, std::size_t count)
    {
        return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
    }
    const QBrush &brush()
    {
        if (!fillBrush || fillBrush->color() != fill)
            fillBrush.emplace(fill);
        return *fillBrush;
    }
    const QPen &pen()
    {
        if (!strokePen || strokePen->color() != stroke || strokePen->widthF() != lineWidth) {
            strokePen.emplace(stroke, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            // Ten line widths from tip to inner corner, in Qt's measure of half widths from the joint.
            strokePen->setMiterLimit(5);
        }
        return *strokePen;
    }
    void newPath()
    {
        path.clear();
        hasCurrentPoint = false;
    }
    void lineTo(const double *point)
    {
        if (point && finite(point, 2) && hasCurrentPoint)
            path.lineTo(point[0], point[1]);
    }
    void run(QStringView token)
    {
        const auto is = [&](std::u16string_view name) { return token == QStringView(name); };
        if (token.size() == 1) {
            switch (token[0].unicode()) {
            case u'm':
                if (const double *p = operands(2); p && finite(p, 2)) {
                    path.moveTo(p[0], p[1]);
                    hasCurrentPoint = true;
                }
                return;
            case u'l':
            case u'L':
            case u'v':
            case u'V':
            case u'y':
            case u'Y':
                lineTo(operands(2));
                return;
            case u'c':
            case u'C':
                if (const double *p = operands(6); p && finite(p, 6) && hasCurrentPoint)
                    path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
                return;
            case u'h':
            case u'H':
                path.closeSubpath();
                return;
            case u'f':
            case u'F':
                painter.fillPath(path, brush());
                newPath();
                return;
            case u'S':
                painter.strokePath(path, pen());
                newPath();
                return;
            case u'b':
            case u'B':
                painter.fillPath(path, brush());
                painter.strokePath(path, pen());
                newPath();
                return;
            case u'n':
            case u'N':
                newPath();
                return;
            case u'g':
            case u'G':
                if (const double *p = operands(1)) {
                    const float level = static_cast<float>(unitInterval(p[0]));
                    (token[0] == u'g' ? fill : stroke) = QColor::fromRgbF(level, level, level);
                }
                return;
            case u'k':
            case u'K':
                if (const double *p = operands(4))
                    (token[0] == u'k' ? fill : stroke) = cmykColor(p[0], p[1], p[2], p[3]);
                return;
            case u'w':
                if (const double *p = operands(1); p && std::isfinite(p[0]))
                    lineWidth = std::max(p[0], 0.1);
                return;
            case u'q':
                save();
                return;
            case u'Q':
                restore();
                return;
            default:
                return;
            }
        }
        if (is(u"gsave")) {
            save();
        } else if (is(u"grestore")) {
            restore();
        } else if (is(u"cm")) {
            if (const double *p = operands(6); p && finite(p, 6))
                painter.setTransform(QTransform(p[0], p[1], p[2], p[3], p[4], p[5]), true);
        }
    }
    void save()
    {
        if (++saveDepth <= maximumSavedStates) {
            painter.save();
            savedWidths.push_back(lineWidth);
        }
    }
    void restore()
    {
        // Only the artwork's own saves are restored, never the frame the renderer set up.
        if (saveDepth > 0 && saveDepth-- <= maximumSavedStates) {
            painter.restore();
            lineWidth = savedWidths.back();
            savedWidths.pop_back();
        }
    }
};

} // namespace

const QSet<QString> &supportedExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("ai"), QStringLiteral("ait"), QStringLiteral("eps"),
                                          QStringLiteral("epsf"), QStringLiteral("ps")};
    return extensions;
}

std::optional<QImage> quickLookImage(const QString &path, int maxPixelSize)
{
    const auto deadline = Clock::now() + quickLookWait;
    auto image = standInImage(path, maxPixelSize, deadline);
    if (Clock::now() > deadline)
        return std::nullopt;
    return image;
}

std::optional<QImage> renderedImage(const QString &path, int maxPixelSize)
{
    if (!supportedExtensions().contains(lowerExtension(path)))
        return std::nullopt;
    return renderCGImage(path, maxPixelSize);
}

std::optional<QImage> previewImage(const QString &path, int maxPixelSize, const QuickLook &quickLook)
{
    if (!supportedExtensions().contains(lowerExtension(path)))
        return std::nullopt;
    const auto deadline = Clock::now() + quickLookWait;
    if (auto image = quickLook(path, maxPixelSize, deadline); image && Clock::now() <= deadline)
        return image;
    return renderCGImage(path, maxPixelSize);
}

std::optional<QImage> previewImage(const QString &path, int maxPixelSize)
{
    return previewImage(path, maxPixelSize, &standInImage);
}

std::optional<QByteArray> jpegData(const QString &path, int maxPixelSize)
{
    const auto image = previewImage(path, maxPixelSize);
    if (!image)
        return std::nullopt;
    return previewJPEGData(*image, 0.84);
}

std::optional<QImage> renderCGImage(const QString &path, int maxPixelSize)
{
    const auto bytes = readArtworkFile(path);
    if (!bytes)
        return std::nullopt;
    return renderCGImage(*bytes, maxPixelSize);
}

std::optional<QImage> renderCGImage(const QByteArray &bytes, int maxPixelSize)
{
    if (bytes.size() > maximumFileBytes)
        return std::nullopt;
    const auto decoded = decodeText(bytes);
    if (!decoded)
        return std::nullopt;
    const QString &text = *decoded;
    if (!text.startsWith(QLatin1String("%!PS")) && !text.contains(QLatin1String("Adobe Illustrator")))
        return std::nullopt;
    const QRectF box = boundingBox(text).value_or(QRectF(0, 0, 612, 792));
    if (!usableBox(box))
        return std::nullopt;

    const QSize size = pixelSize(maxPixelSize, box.width(), box.height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF content(12, 12, std::max(size.width() - 24, 1), std::max(size.height() - 24, 1));
    const double scale = std::min(content.width() / box.width(), content.height() / box.height());
    const double offsetX = content.x() + (content.width() - box.width() * scale) * 0.5;
    const double offsetY = content.y() + (content.height() - box.height() * scale) * 0.5;
    // PostScript's y grows upwards, the image's downwards.
    painter.translate(0, size.height());
    painter.scale(1, -1);
    painter.save();
    painter.translate(offsetX - box.x() * scale, offsetY - box.y() * scale);
    painter.scale(scale, scale);
    {
        Interpreter interpreter(painter);
        forEachToken(artworkBody(text), [&](QStringView token) { interpreter.token(token); });
    }
    painter.restore();
    painter.end();
    return image;
}

std::optional<QRectF> boundingBox(QStringView text)
{
    std::optional<QStringView> highResolution;
    std::optional<QStringView> plain;
    qsizetype start = 0;
    for (int piece = 0; piece < boxSearchPieces && start <= text.size(); ++piece) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        const QStringView line = text.sliced(start, end - start);
        if (!highResolution && line.startsWith(u"%%HiResBoundingBox:"))
            highResolution = line;
        else if (!plain && line.startsWith(u"%%BoundingBox:"))
            plain = line;
        start = end + 1;
    }
    for (const auto &candidate : {highResolution, plain}) {
        if (!candidate)
            continue;
        std::vector<double> numbers;
        bool keyword = true;
        const QStringView line = *candidate;
        for (qsizetype i = 0; i < line.size();) {
            while (i < line.size() && line[i].isSpace())
                ++i;
            const qsizetype pieceStart = i;
            while (i < line.size() && !line[i].isSpace())
                ++i;
            if (i == pieceStart || std::exchange(keyword, false))
                continue;
            if (const auto number = readNumber(line.sliced(pieceStart, i - pieceStart)))
                numbers.push_back(*number);
        }
        if (numbers.size() == 4)
            return QRectF(numbers[0], numbers[1], numbers[2] - numbers[0], numbers[3] - numbers[1]);
    }
    return std::nullopt;
}

QSize pixelSize(int maxPixelSize, double width, double height)
{
    const double scale = std::min(1.0, maxPixelSize / std::max(std::max(width, height), 1.0));
    const auto side = [&](double length) {
        const double pixels = std::ceil(length * scale);
        return pixels >= 1 ? static_cast<int>(std::min(pixels, 1.0e9)) : 1;
    };
    return QSize(side(width), side(height));
}

QStringView artworkBody(QStringView text)
{
    for (const auto marker : {u"%AI5_BeginLayer", u"%AI3_BeginLayer", u"%%EndSetup", u"%%EndProlog"}) {
        const QStringView needle(marker);
        if (const qsizetype at = text.indexOf(needle); at >= 0)
            return text.sliced(at + needle.size());
    }
    return text;
}

std::vector<QStringView> tokens(QStringView body)
{
    std::vector<QStringView> result;
    forEachToken(body, [&](QStringView token) { result.push_back(token); });
    return result;
}

QColor cmykColor(double cyan, double magenta, double yellow, double black)
{
    const double c = unitInterval(cyan), m = unitInterval(magenta), y = unitInterval(yellow),
                 k = unitInterval(black);
    return QColor::fromRgbF(static_cast<float>((1 - c) * (1 - k)), static_cast<float>((1 - m) * (1 - k)),
                            static_cast<float>((1 - y) * (1 - k)));
}

void drawArtwork(const std::vector<QStringView> &tokens, QPainter &painter)
{
    Interpreter interpreter(painter);
    for (const QStringView token : tokens)
        interpreter.token(token);
}

} // namespace pondlark::VectorArtworkPreviewRenderer
