// A local file's URI exactly as GLib writes it, which is how the desktop's other programs name a
// file (the shared thumbnail cache's keys, the URIs handed to applications). GLib escapes other
// characters than QUrl does: "[", "]" and ";" among them.
#pragma once

#include <QByteArray>
#include <QString>

namespace pondlark {

// The "file://" URI of an absolute path; empty for a relative path.
QByteArray glibFileURI(const QString &absolutePath);

} // namespace pondlark
