// The freedesktop.org thumbnail cache lookup, the gs runner and the Qt PDF page renderer.
#include "platform/FallbackThumbnailer.h"

#include "platform/GLibFileURI.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace pondlark::FallbackThumbnailer {

namespace {

struct CacheFolder {
    const char *name;
    int size;
};
constexpr CacheFolder cacheFolders[] = {
    {"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// Cache entries are small; a larger one is no thumbnail and is not decoded.
constexpr int maximumThumbnailSide = 2048;

std::optional<QImage> readBoundedImage(QIODevice *device, const QByteArray &format, int maximumSide)
{
    QImageReader reader(device, format);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maximumSide || size.height() > maximumSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<QImage> cachedThumbnail(const QString &path, int maxPixelSize, const QString &cacheRoot)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    const QString root = cacheRoot.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                                   QStringLiteral("/thumbnails")
                             : cacheRoot;
    // The cache is keyed by the URI as GLib writes it.
    const QByteArray uri = glibFileURI(info.absoluteFilePath());
    if (uri.isEmpty())
        return std::nullopt;
    const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
                         QStringLiteral(".png");
    const QString modified = QString::number(info.lastModified().toSecsSinceEpoch());

    // The smallest folder that covers the request, then larger ones, then smaller ones.
    std::vector<CacheFolder> order(std::begin(cacheFolders), std::end(cacheFolders));
    std::stable_partition(order.begin(), order.end(),
                          [&](const CacheFolder &folder) { return folder.size >= maxPixelSize; });
    const auto firstSmaller = std::find_if(
        order.begin(), order.end(), [&](const CacheFolder &folder) { return folder.size < maxPixelSize; });
    std::reverse(firstSmaller, order.end());

    for (const CacheFolder &folder : order) {
        QFile file(root + QLatin1Char('/') + QLatin1String(folder.name) + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The reader's own text lookup splits keys at colons, so the keys are read off the image.
        auto image = readBoundedImage(&file, "png", maximumThumbnailSide);
        // A thumbnail made before the file last changed shows an older picture.
        if (image && image->text(QStringLiteral("Thumb::MTime")) == modified &&
            image->text(QStringLiteral("Thumb::URI")).toUtf8() == uri)
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> ghostscriptImage(const QString &path, QSize pixelSize, double resolution,
                                       Clock::time_point deadline, const QString &program)
{
    if (pixelSize.isEmpty() || !(resolution > 0) || !std::isfinite(resolution))
        return std::nullopt;
    // gs opens what it is named and would wait on a FIFO or a device until it is killed at the
    // deadline, holding the caller that long: it is started only on a regular file.
    if (!RegularFile::open(path))
        return std::nullopt;
    // A private folder, so that no other user can swap the output for something of theirs.
    QTemporaryDir folder;
    if (!folder.isValid())
        return std::nullopt;
    QString output = folder.filePath(QStringLiteral("page.png"));
    // gs reads "%" in an output name as a page-number format.
    output.replace(QLatin1Char('%'), QStringLiteral("%%"));

    QProcess process;
    process.setProgram(program);
    // An absolute path never starts with "-", so it cannot be read as an option.
    process.setArguments(
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
         QStringLiteral("-dNOPAUSE"), QStringLiteral("-dNOPROMPT"), QStringLiteral("-dEPSCrop"),
         QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"), QStringLiteral("-sDEVICE=png16m"),
         QStringLiteral("-r%1").arg(resolution, 0, 'f', 4),
         QStringLiteral("-g%1x%2").arg(pixelSize.width()).arg(pixelSize.height()),
         QStringLiteral("-sOutputFile=") + output, QStringLiteral("-f"), QFileInfo(path).absoluteFilePath()});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    const auto remaining = [&] {
        return static_cast<int>(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    const bool finished = process.waitForStarted(remaining()) && process.waitForFinished(remaining());
    if (!finished) {
        process.kill();
        process.waitForFinished(-1);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    QFile file(folder.filePath(QStringLiteral("page.png")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readBoundedImage(&file, "png", std::max(pixelSize.width(), pixelSize.height()));
}

std::optional<QImage> pdfPageImage(const QString &path, int maxPixelSize, qint64 maximumBytes)
{
    const auto file = RegularFile::open(path);
    if (!file || file->size() > maximumBytes)
        return std::nullopt;
    // Read into memory rather than mapped, so that a file cut short while we read cannot fault.
    const auto bytes = file->read(0, maximumBytes + 1);
    if (!bytes || bytes->size() > maximumBytes)
        return std::nullopt;
    return pdfPageImage(*bytes, maxPixelSize);
}

std::optional<QImage> pdfPageImage(QByteArray bytes, int maxPixelSize)
{
    if (maxPixelSize <= 0)
        return std::nullopt;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    const QSizeF points = document.pagePointSize(0);
    if (!(points.width() > 0) || !(points.height() > 0))
        return std::nullopt;
    const double scale = std::min(1.0, maxPixelSize / std::max(points.width(), points.height()));
    const auto side = [&](double length) {
        return std::clamp(static_cast<int>(std::ceil(length * scale)), 1, maxPixelSize);
    };
    const QSize size(side(points.width()), side(points.height()));
    const QImage page = document.render(0, size);
    if (page.isNull())
        return std::nullopt;
    // Pages come out on a transparent ground.
    QImage opaque(page.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, page);
    return opaque;
}

} // namespace pondlark::FallbackThumbnailer
