// File version keys from one statx request.
#include "originals/FileVersions.h"

#include "platform/FileValues.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cstdint>
#include <optional>

namespace pondlark {

namespace {

// Gives the text of the time part of a version key. The buffer is long enough for every finite
// double in fixed notation: the largest has 309 digits, the smallest a little over 320 characters.
QString shortestDecimal(double value)
{
    // Fixed notation: the unformatted shortest form writes whole seconds such as 1700000000 as
    // "1.7e+09". Still the shortest text that reads back as the same double.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A whole number comes out without a point, so 1700000000 becomes "1700000000.0", while
    // 1700000000.5 stays as it is. The letters n and i catch "nan" and "inf", which take no
    // fraction.
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i'))
        text += QLatin1String(".0");
    return text;
}

QString versionKey(const QString &tag, const QString &path, std::optional<std::int64_t> size,
                   std::optional<double> modifiedAt)
{
    return tag + u':' + path + u'|' + QString::number(size.value_or(-1)) + u'|' + shortestDecimal(modifiedAt.value_or(0.0));
}

} // namespace

std::optional<QUrl> existingRegularFileURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QFileInfo info(path);
    // QFileInfo follows links: a link to a folder counts as a folder, and a link whose target is
    // gone does not exist.
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QString fileVersionKey(const QUrl &url, const QString &tag)
{
    // The path enters the key as the URL spells it, whereas regularFileVersion cleans it first, so
    // the two keys agree only for a path that is already clean.
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const FileValues values = readFileValues(path);
    return versionKey(tag, path, values.sizeBytes, values.modifiedAt);
}

std::optional<RegularFileVersion> regularFileVersion(const QString &localPath, const QString &tag)
{
    if (localPath.isEmpty())
        return std::nullopt;
    QString path = QDir::cleanPath(localPath);
    const FileStatus status = readFileStatus(path);
    if (!status.isRegularFile)
        return std::nullopt;
    // Built before the return, which moves the path away.
    QString key = versionKey(tag, path, status.sizeBytes, status.modifiedAt);
    return RegularFileVersion{std::move(path), std::move(key)};
}

} // namespace pondlark
