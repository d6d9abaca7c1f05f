// File version keys from one statx request.
#include "originals/FileVersions.h"

#include "platform/FileValues.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cstdint>

namespace pondlark {

namespace {

QString shortestDecimal(double value)
{
    // Fixed notation: the unformatted shortest form writes whole seconds such as 1700000000 as
    // "1.7e+09". Still the shortest text that reads back as the same double.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(u'.') && !text.contains(u'n') && !text.contains(u'i'))
        text += QLatin1String(".0");
    return text;
}

} // namespace

std::optional<QUrl> existingRegularFileURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QString fileVersionKey(const QUrl &url, const QString &tag)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    const FileValues values = readFileValues(path);
    const std::int64_t size = values.sizeBytes.value_or(-1);
    const double time = values.modifiedAt.value_or(0.0);
    return tag + u':' + path + u'|' + QString::number(size) + u'|' + shortestDecimal(time);
}

} // namespace pondlark
