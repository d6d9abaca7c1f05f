// GIO's desktop application information behind the desktop entries.
#include "platform/DesktopEntry.h"

#include "platform/GLibFileURI.h"

#include <QFile>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>
#include <set>

namespace pondlark::DesktopEntries {

namespace {

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, ObjectRelease>;

struct ListRelease {
    void operator()(GList *list) const { g_list_free_full(list, g_object_unref); }
};

QString textOf(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

std::optional<DesktopEntry> entryOf(GDesktopAppInfo *info)
{
    const char *filename = g_desktop_app_info_get_filename(info);
    if (!filename)
        return std::nullopt;
    DesktopEntry entry;
    entry.filePath = QFile::decodeName(filename);
    entry.name = textOf(g_app_info_get_name(G_APP_INFO(info)));
    gchar *icon = g_desktop_app_info_get_string(info, "Icon");
    entry.icon = textOf(icon);
    g_free(icon);
    return entry;
}

AppInfo appInfoAt(const QString &path)
{
    AppInfo info(g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
    // An entry without a command line is started over D-Bus or not at all.
    if (info && !g_app_info_get_executable(G_APP_INFO(info.get())))
        info.reset();
    return info;
}

} // namespace

std::optional<DesktopEntry> read(const QString &path)
{
    const AppInfo info = appInfoAt(path);
    return info ? entryOf(info.get()) : std::nullopt;
}

std::vector<DesktopEntry> applicationsFor(const QString &mimeType)
{
    std::vector<DesktopEntry> found;
    if (mimeType.isEmpty())
        return found;
    const QByteArray type = mimeType.toUtf8();
    std::set<QString> seen;
    auto add = [&](GAppInfo *app) {
        if (!G_IS_DESKTOP_APP_INFO(app))
            return;
        std::optional<DesktopEntry> entry = entryOf(G_DESKTOP_APP_INFO(app));
        if (entry && seen.insert(entry->filePath).second)
            found.push_back(std::move(*entry));
    };
    // The default even when it is kept out of menus: it is what the desktop opens the type with.
    if (GAppInfo *fallback = g_app_info_get_default_for_type(type.constData(), false)) {
        add(fallback);
        g_object_unref(fallback);
    }
    // The recommended ones first, then those of the types it belongs to.
    const std::unique_ptr<GList, ListRelease> all(g_app_info_get_all_for_type(type.constData()));
    for (GList *each = all.get(); each; each = each->next) {
        auto *app = static_cast<GAppInfo *>(each->data);
        if (g_app_info_should_show(app))
            add(app);
    }
    return found;
}

std::optional<QString> launch(const QString &path, const QList<QUrl> &files)
{
    const AppInfo info = appInfoAt(path);
    if (!info)
        return QStringLiteral("The application cannot be found.");
    std::vector<QByteArray> uris;
    for (const QUrl &file : files) {
        // Only absolute local paths, so that no name reads as a switch of the program.
        QByteArray uri = file.isLocalFile() ? glibFileURI(file.toLocalFile()) : QByteArray();
        if (uri.isEmpty())
            return QStringLiteral("Only local files can be opened with an application.");
        uris.push_back(std::move(uri));
    }
    GList *list = nullptr;
    for (auto uri = uris.rbegin(); uri != uris.rend(); ++uri)
        list = g_list_prepend(list, uri->data());
    GError *error = nullptr;
    const bool launched = g_app_info_launch_uris(G_APP_INFO(info.get()), list, nullptr, &error);
    g_list_free(list);
    if (launched)
        return std::nullopt;
    QString message =
        error ? QString::fromUtf8(error->message) : QStringLiteral("The application could not be started.");
    g_clear_error(&error);
    return message;
}

} // namespace pondlark::DesktopEntries
