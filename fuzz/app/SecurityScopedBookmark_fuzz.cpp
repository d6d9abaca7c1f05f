// Bookmark blobs are read back from saved catalogs: any bytes, and any path inside a well-formed
// blob, must resolve to nothing or to an absolute, clean path, never crash.
#include "platform/SecurityScopedBookmark.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray &blob)
{
    const auto resolution = pondlark::SecurityScopedBookmark::resolve(blob);
    if (!resolution)
        return;
    if (!QDir::isAbsolutePath(resolution->path) || QDir::cleanPath(resolution->path) != resolution->path)
        __builtin_trap();
    // A fresh bookmark of what was resolved names the same file.
    const auto again = pondlark::SecurityScopedBookmark::create(resolution->path);
    if (!again)
        return;
    const auto second = pondlark::SecurityScopedBookmark::resolve(*again);
    if (!second || second->isStale || second->path != resolution->path)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(bytes);
    // The same bytes as the path and inode of an otherwise well-formed blob.
    const qsizetype split = bytes.indexOf('\n');
    QJsonObject object;
    object.insert(QStringLiteral("path"), QString::fromUtf8(split < 0 ? bytes : bytes.left(split)));
    object.insert(QStringLiteral("inode"), QString::fromUtf8(split < 0 ? QByteArray() : bytes.mid(split + 1)));
    check(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return 0;
}
