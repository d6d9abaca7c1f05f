// g_filename_to_uri over the path's bytes as the file system holds them.
#include "platform/GLibFileURI.h"

#include <QFile>

#include <glib.h>

namespace pondlark {

QByteArray glibFileURI(const QString &absolutePath)
{
    GError *error = nullptr;
    gchar *uri = g_filename_to_uri(QFile::encodeName(absolutePath).constData(), nullptr, &error);
    if (!uri) {
        g_clear_error(&error);
        return {};
    }
    QByteArray text(uri);
    g_free(uri);
    return text;
}

} // namespace pondlark
