// The path by which sessions, grants and packages are matched: the URL as a file URL with "."
// and ".." resolved, compared as exact text, symbolic links left alone.
#pragma once

#include <QString>
#include <QUrl>

namespace pondlark {

QString standardizedPath(const QUrl &url);
QUrl standardizedFileURL(const QUrl &url);

} // namespace pondlark
