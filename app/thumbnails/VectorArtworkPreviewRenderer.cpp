// The thumbnailer stand-in with its deadline, and the own renderer: bounding box, body, tokens
// and a small interpreter of Illustrator-style path operators painting with QPainter.
#include "thumbnails/VectorArtworkPreviewRenderer.h"

#include "database/ParallelFor.h"
#include "platform/FallbackThumbnailer.h"
#include "platform/MacOSRoman.h"
#include "platform/RegularFile.h"
#include "thumbnails/PreviewJPEG.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QTransform>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <memory>
#include <mutex>
#include <utility>

namespace pondlark::VectorArtworkPreviewRenderer {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int boxSearchPieces = 120;
// How deep q nests before further saves are only counted, bounding the saved states kept.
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
    QFile file;
    if (!RegularFile::openInto(path, file) || file.size() > maximumFileBytes)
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
    QFile file;
    if (RegularFile::openInto(path, file)) {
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
    if (auto cached = FallbackThumbnailer::cachedThumbnail(path, maxPixelSize))
        return cached;
    const QString extension = lowerExtension(path);
    if (extension == QLatin1String("eps") || extension == QLatin1String("epsf") ||
        extension == QLatin1String("ps")) {
        const QRectF box = headBox(path);
        if (!usableBox(box))
            return std::nullopt;
        const QSize size = pixelSize(maxPixelSize, box.width(), box.height());
        return FallbackThumbnailer::ghostscriptImage(path, size, 72.0 * size.width() / box.width(), deadline);
    }
    if (extension == QLatin1String("ai") || extension == QLatin1String("ait")) {
        QFile file;
        if (RegularFile::openInto(path, file) && file.read(5) == "%PDF-")
            return FallbackThumbnailer::pdfPageImage(path, maxPixelSize, maximumPDFBytes);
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

// A run of painted shapes, recorded once and drawn by whoever needs it: the path calls exactly as
// the painter would have received them, with the colours, width and transform of each paint.
// Immutable once handed on, so that several band painters can read it at once.
struct ShapeChunk {
    enum Call : quint8 { moveTo, lineTo, cubicTo, close };
    enum Paint : quint8 { fill = 1, stroke = 2 };
    struct Shape {
        quint32 firstCall;
        quint32 callCount;
        quint32 firstCoordinate;
        quint32 transform;
        QColor fill;
        QColor stroke;
        double lineWidth;
        // The device rows the shape may touch, its stroke and antialiasing included.
        int top;
        int bottom;
        quint8 paint;
    };
    std::vector<Shape> shapes;
    std::vector<Call> calls;
    std::vector<double> coordinates;
    std::vector<QTransform> transforms;
};

// Shapes per chunk: large enough that handing one on costs nothing next to drawing it, small
// enough that band painters start while the body is still being read.
constexpr std::size_t shapesPerChunk = 512;

// The operand stack, path and colours of one drawing, fed one token at a time; each paint becomes
// a shape of the current chunk, and full chunks go to publish.
class Interpreter {
public:
    using Publish = std::function<void(std::unique_ptr<ShapeChunk>)>;

    Interpreter(const QTransform &base, Publish publish) : transform(base), publish(std::move(publish))
    {
        stack.reserve(16);
        chunk = std::make_unique<ShapeChunk>();
    }
    Interpreter(const Interpreter &) = delete;
    Interpreter &operator=(const Interpreter &) = delete;

    void token(QStringView token)
    {
        if (const auto number = readNumber(token)) {
            stack.push_back(*number);
            return;
        }
        run(token);
        stack.clear();
    }

    // Hands on the last shapes; the path still being built is dropped unpainted.
    void finish()
    {
        discardPath();
        if (!chunk->shapes.empty())
            publish(std::exchange(chunk, std::make_unique<ShapeChunk>()));
    }

private:
    std::vector<double> stack;
    bool hasCurrentPoint = false;
    QColor fill = Qt::black;
    QColor stroke = Qt::black;
    double lineWidth = 1.0;
    QTransform transform;
    // Bumped whenever the transform changes, so that a chunk keeps one copy per transform in use.
    quint64 transformVersion = 0;
    std::optional<quint64> chunkTransformVersion;
    struct Saved {
        QTransform transform;
        double lineWidth;
        quint64 transformVersion;
    };
    std::vector<Saved> saved;
    int saveDepth = 0;
    std::unique_ptr<ShapeChunk> chunk;
    Publish publish;
    // Where the current path starts in the chunk, and the box of its points, control points included.
    std::size_t pathFirstCall = 0;
    std::size_t pathFirstCoordinate = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    const double *operands(std::size_t count) const
    {
        return stack.size() >= count ? stack.data() + stack.size() - count : nullptr;
    }
    static bool finite(const double *values, std::size_t count)
    {
        return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
    }
    void call(ShapeChunk::Call kind, const double *points, std::size_t count)
    {
        for (std::size_t i = 0; i < count; i += 2) {
            const bool first = chunk->coordinates.size() == pathFirstCoordinate;
            minX = first ? points[i] : std::min(minX, points[i]);
            maxX = first ? points[i] : std::max(maxX, points[i]);
            minY = first ? points[i + 1] : std::min(minY, points[i + 1]);
            maxY = first ? points[i + 1] : std::max(maxY, points[i + 1]);
            chunk->coordinates.push_back(points[i]);
            chunk->coordinates.push_back(points[i + 1]);
        }
        chunk->calls.push_back(kind);
    }
    void discardPath()
    {
        chunk->calls.resize(pathFirstCall);
        chunk->coordinates.resize(pathFirstCoordinate);
        hasCurrentPoint = false;
    }
    void paint(quint8 kinds)
    {
        // A path without a single call paints nothing.
        if (chunk->calls.size() > pathFirstCall)
            addShape(kinds);
        pathFirstCall = chunk->calls.size();
        pathFirstCoordinate = chunk->coordinates.size();
        hasCurrentPoint = false;
        if (chunk->shapes.size() >= shapesPerChunk) {
            publish(std::exchange(chunk, std::make_unique<ShapeChunk>()));
            chunkTransformVersion.reset();
            pathFirstCall = 0;
            pathFirstCoordinate = 0;
        }
    }
    void addShape(quint8 kinds)
    {
        if (chunkTransformVersion != transformVersion) {
            chunk->transforms.push_back(transform);
            chunkTransformVersion = transformVersion;
        }
        const QRectF device = transform.mapRect(QRectF(minX, minY, maxX - minX, maxY - minY));
        double reach = 2;
        if (kinds & ShapeChunk::stroke) {
            // A miter reaches at most five widths from its joint; the transform's largest stretch
            // is at most the root of its squared linear terms.
            const double stretch =
                std::sqrt(transform.m11() * transform.m11() + transform.m12() * transform.m12() +
                          transform.m21() * transform.m21() + transform.m22() * transform.m22());
            reach += 6 * lineWidth * stretch;
        }
        const double top = std::floor(device.top() - reach), bottom = std::ceil(device.bottom() + reach);
        constexpr double limit = 1 << 30;
        const bool bounded = std::isfinite(top) && std::isfinite(bottom) && top > -limit && bottom < limit;
        chunk->shapes.push_back(
            {static_cast<quint32>(pathFirstCall), static_cast<quint32>(chunk->calls.size() - pathFirstCall),
             static_cast<quint32>(pathFirstCoordinate), static_cast<quint32>(chunk->transforms.size() - 1),
             fill, stroke, lineWidth, bounded ? static_cast<int>(top) : std::numeric_limits<int>::min(),
             bounded ? static_cast<int>(bottom) : std::numeric_limits<int>::max(), kinds});
    }
    void lineTo(const double *point)
    {
        if (point && finite(point, 2) && hasCurrentPoint)
            call(ShapeChunk::lineTo, point, 2);
    }
    void run(QStringView token)
    {
        const auto is = [&](std::u16string_view name) { return token == QStringView(name); };
        if (token.size() == 1) {
            switch (token[0].unicode()) {
            case u'm':
                if (const double *p = operands(2); p && finite(p, 2)) {
                    call(ShapeChunk::moveTo, p, 2);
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
                    call(ShapeChunk::cubicTo, p, 6);
                return;
            case u'h':
            case u'H':
                call(ShapeChunk::close, nullptr, 0);
                return;
            case u'f':
            case u'F':
                paint(ShapeChunk::fill);
                return;
            case u'S':
                paint(ShapeChunk::stroke);
                return;
            case u'b':
            case u'B':
                paint(ShapeChunk::fill | ShapeChunk::stroke);
                return;
            case u'n':
            case u'N':
                discardPath();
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
            if (const double *p = operands(6); p && finite(p, 6)) {
                // The same product QPainter forms when it combines a transform with its own.
                transform = QTransform(p[0], p[1], p[2], p[3], p[4], p[5]) * transform;
                ++transformVersion;
            }
        }
    }
    void save()
    {
        if (++saveDepth <= maximumSavedStates)
            saved.push_back({transform, lineWidth, transformVersion});
    }
    void restore()
    {
        // Only the artwork's own saves are restored, never the frame the renderer set up.
        if (saveDepth > 0 && saveDepth-- <= maximumSavedStates) {
            transform = saved.back().transform;
            lineWidth = saved.back().lineWidth;
            transformVersion = saved.back().transformVersion;
            saved.pop_back();
        }
    }
};

// Draws recorded shapes with one painter, those that may touch rows [top, bottom) only; the
// device's row 0 is row `offset` of the whole drawing.
class ShapePainter {
public:
    ShapePainter(QPainter &painter, int offset, int top, int bottom)
        : painter(painter), offset(offset), top(top), bottom(bottom)
    {
        path.setFillRule(Qt::WindingFill);
    }

    void draw(const ShapeChunk &chunk)
    {
        std::optional<quint32> chunkTransform;
        for (const ShapeChunk::Shape &shape : chunk.shapes) {
            if (shape.bottom < top || shape.top >= bottom)
                continue;
            if (chunkTransform != shape.transform) {
                // A copy: QTransform caches its kind in place even when only read.
                QTransform transform = chunk.transforms[shape.transform];
                if (offset != 0)
                    transform *= QTransform::fromTranslate(0, -offset);
                painter.setTransform(transform);
                chunkTransform = shape.transform;
            }
            path.clear();
            const double *p = chunk.coordinates.data() + shape.firstCoordinate;
            for (quint32 i = 0; i < shape.callCount; ++i) {
                switch (chunk.calls[shape.firstCall + i]) {
                case ShapeChunk::moveTo:
                    path.moveTo(p[0], p[1]);
                    p += 2;
                    break;
                case ShapeChunk::lineTo:
                    path.lineTo(p[0], p[1]);
                    p += 2;
                    break;
                case ShapeChunk::cubicTo:
                    path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
                    p += 6;
                    break;
                case ShapeChunk::close:
                    path.closeSubpath();
                    break;
                }
            }
            if (shape.paint & ShapeChunk::fill)
                painter.fillPath(path, brush(shape.fill));
            if (shape.paint & ShapeChunk::stroke)
                painter.strokePath(path, pen(shape.stroke, shape.lineWidth));
        }
    }

private:
    QPainter &painter;
    int offset;
    int top;
    int bottom;
    QPainterPath path;
    // Made again only when their colour or width changes: each one owns an allocation, and the
    // paint engine recognises the same one without comparing it.
    std::optional<QBrush> fillBrush;
    std::optional<QPen> strokePen;

    const QBrush &brush(const QColor &fill)
    {
        if (!fillBrush || fillBrush->color() != fill)
            fillBrush.emplace(fill);
        return *fillBrush;
    }
    const QPen &pen(const QColor &stroke, double lineWidth)
    {
        if (!strokePen || strokePen->color() != stroke || strokePen->widthF() != lineWidth) {
            strokePen.emplace(stroke, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            // Ten line widths from tip to inner corner, in Qt's measure of half widths from the joint.
            strokePen->setMiterLimit(5);
        }
        return *strokePen;
    }
};

// Rows each band draws beyond its own on either side and then drops, so that the edges of a band
// image, where the rasteriser clips, never show.
constexpr int bandMargin = 4;
// Below these, threads cost more than they save.
constexpr qsizetype bandedBodyCharacters = 200'000;
constexpr int bandedRows = 64;
// Drawing scales with the bands up to about eight (an 8 MB body: 1.18 s in one piece, 0.34 s in
// four, 0.22 s in eight); beyond that the reading thread is the longer part.
constexpr int maximumBands = 8;

// The body drawn over a white image in `bands` horizontal bands at once, one thread each, while
// one more thread reads the body and hands the shapes on as it goes.
void drawInBands(QStringView body, const QTransform &frame, QImage &image, int bands)
{
    const int width = image.width(), height = image.height();
    const qsizetype bytesPerLine = image.bytesPerLine();
    uchar *const bits = image.bits();

    std::mutex mutex;
    std::condition_variable published;
    std::vector<std::unique_ptr<ShapeChunk>> chunks;
    bool finished = false;
    const auto band = [&](int index) {
        const int top = height * index / bands, bottom = height * (index + 1) / bands;
        const int first = std::max(top - bandMargin, 0), last = std::min(bottom + bandMargin, height);
        QImage part(width, last - first, QImage::Format_ARGB32_Premultiplied);
        if (part.isNull())
            return;
        part.fill(Qt::white);
        {
            QPainter painter(&part);
            painter.setRenderHint(QPainter::Antialiasing);
            ShapePainter shapes(painter, first, top, bottom);
            for (std::size_t next = 0;; ++next) {
                const ShapeChunk *chunk = nullptr;
                {
                    std::unique_lock lock(mutex);
                    published.wait(lock, [&] { return next < chunks.size() || finished; });
                    if (next == chunks.size())
                        break;
                    chunk = chunks[next].get();
                }
                shapes.draw(*chunk);
            }
        }
        for (int row = top; row < bottom; ++row)
            std::memcpy(bits + row * bytesPerLine, part.constScanLine(row - first), std::size_t(width) * 4);
    };
    // Job 0 reads, the others draw a band each. The reading comes first, so that it has a thread
    // whenever a band does; however it ends, the bands are told that no more shapes come.
    parallelFor(std::size_t(bands) + 1, unsigned(bands) + 1, [&](std::size_t job) {
        if (job > 0) {
            band(int(job) - 1);
            return;
        }
        struct Finish {
            std::mutex &mutex;
            std::condition_variable &published;
            bool &finished;
            ~Finish()
            {
                std::lock_guard lock(mutex);
                finished = true;
                published.notify_all();
            }
        } finish{mutex, published, finished};
        Interpreter interpreter(frame, [&](std::unique_ptr<ShapeChunk> chunk) {
            std::lock_guard lock(mutex);
            chunks.push_back(std::move(chunk));
            published.notify_all();
        });
        forEachToken(body, [&](QStringView token) { interpreter.token(token); });
        interpreter.finish();
    });
}

int automaticBands(qsizetype bodyCharacters, int height)
{
    if (bodyCharacters < bandedBodyCharacters || height < bandedRows)
        return 1;
    // The reading thread is busy too, and thumbnail workers already run side by side.
    return std::clamp(static_cast<int>(physicalCoreCount()) - 1, 1, maximumBands);
}

} // namespace

const QSet<QString> &supportedExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("ai"), QStringLiteral("ait"), QStringLiteral("eps"),
                                          QStringLiteral("epsf"), QStringLiteral("ps")};
    return extensions;
}

std::optional<QImage> thumbnailerImage(const QString &path, int maxPixelSize, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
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

std::optional<QImage> previewImage(const QString &path, int maxPixelSize, const Thumbnailer &thumbnailer)
{
    if (!supportedExtensions().contains(lowerExtension(path)))
        return std::nullopt;
    const auto deadline = Clock::now() + thumbnailerWait;
    if (auto image = thumbnailer(path, maxPixelSize, deadline); image && Clock::now() <= deadline)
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
    return renderCGImage(bytes, maxPixelSize, 0);
}

std::optional<QImage> renderCGImage(const QByteArray &bytes, int maxPixelSize, int bands)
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

    const QRectF content(12, 12, std::max(size.width() - 24, 1), std::max(size.height() - 24, 1));
    const double scale = std::min(content.width() / box.width(), content.height() / box.height());
    const double offsetX = content.x() + (content.width() - box.width() * scale) * 0.5;
    const double offsetY = content.y() + (content.height() - box.height() * scale) * 0.5;
    // PostScript's y grows upwards, the image's downwards; built as a painter would build it.
    QTransform frame;
    frame.translate(0, size.height());
    frame.scale(1, -1);
    frame.translate(offsetX - box.x() * scale, offsetY - box.y() * scale);
    frame.scale(scale, scale);

    const QStringView body = artworkBody(text);
    bands = std::clamp(bands > 0 ? bands : automaticBands(body.size(), size.height()), 1, size.height());
    if (bands > 1) {
        drawInBands(body, frame, image, bands);
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ShapePainter shapes(painter, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Interpreter interpreter(frame, [&](std::unique_ptr<ShapeChunk> chunk) { shapes.draw(*chunk); });
    forEachToken(body, [&](QStringView token) { interpreter.token(token); });
    interpreter.finish();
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
    const double longest = std::max(std::max(width, height), 1.0);
    const bool scalesDown = maxPixelSize < longest;
    const auto side = [&](double length) {
        // Multiplied before it is divided, so the longer side comes out as the size asked itself;
        // and what rounding leaves a hair above a whole number is that number, so that a 100 box
        // at 28 (28.000000000000004 as 100 × 0.28) is 28 pixels, not 29.
        const double exact = scalesDown ? length * maxPixelSize / longest : length;
        const double pixels = std::ceil(exact * (1 - 1e-12));
        const double largest = scalesDown ? double(maxPixelSize) : 1.0e9;
        return pixels >= 1 ? static_cast<int>(std::min(pixels, largest)) : 1;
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
    const QTransform before = painter.transform();
    {
        ShapePainter shapes(painter, 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        Interpreter interpreter(before, [&](std::unique_ptr<ShapeChunk> chunk) { shapes.draw(*chunk); });
        for (const QStringView token : tokens)
            interpreter.token(token);
        interpreter.finish();
    }
    painter.setTransform(before);
}

} // namespace pondlark::VectorArtworkPreviewRenderer
