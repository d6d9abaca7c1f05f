// Small helpers the parts of the document controller share (its open, save, builds, reload and
// work after an open each live in a file of their own).
#pragma once

#include "records/CatalogEnumerations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <utility>

namespace pondlark::documentcontroller {

// Runs the work on the main thread's next turn, from any thread.
template <class Work> void postToMainThread(Work &&work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work), Qt::QueuedConnection);
}

inline QString lastPathComponent(const QUrl &url)
{
    return QFileInfo(url.path()).fileName();
}

// The stamp of a local catalog's database; none for a catalog never saved or not on this disk.
inline std::optional<CatalogFileStamp> databaseStamp(const std::optional<QUrl> &catalogURL)
{
    if (!catalogURL || !catalogURL->isLocalFile())
        return std::nullopt;
    return CatalogFileStamp::ofDatabase(std::filesystem::path(catalogURL->toLocalFile().toStdString()));
}

// A catalog package's location (a ".plk" folder, whatever the case of its extension).
inline bool isPackageURL(const std::optional<QUrl> &url)
{
    return url && QFileInfo(url->path()).suffix().toLower() == QStringLiteral("plk");
}

} // namespace pondlark::documentcontroller
