// The Trash over QFile::moveToTrash.
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pondlark::Trash {
namespace {

QString dataHomeFolder()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(QStringLiteral(".local/share"));
}

} // namespace

MoveOutcome moveToTrash(const QString &path)
{
    if (!QDir().mkpath(dataHomeFolder()))
        return {std::nullopt, QStringLiteral("The Trash folder could not be created.")};
    QFile file(path);
    QString pathInTrash;
    if (!file.moveToTrash())
        return {std::nullopt, file.errorString()};
    pathInTrash = file.fileName();
    if (pathInTrash.isEmpty() || !QDir::isAbsolutePath(pathInTrash)) {
        const QString landed = QFileInfo(pathInTrash).absoluteFilePath();
        if (!pathInTrash.isEmpty())
            moveWithoutReplacing(landed, path);
        return {std::nullopt, QStringLiteral("The item could not be moved to the Trash.")};
    }
    return {pathInTrash, {}};
}

std::optional<MoveFailure> putBack(const QString &trashedPath, const QString &originalPath)
{
    if (auto failure = moveWithoutReplacing(trashedPath, originalPath))
        return failure;
    // The Trash keeps what it knows of the item beside its files; the item left, so does that.
    const QFileInfo trashed(trashedPath);
    if (trashed.dir().dirName() == u"files") {
        QDir trashFolder = trashed.dir();
        if (trashFolder.cdUp())
            QFile::remove(trashFolder.filePath(QStringLiteral("info/") + trashed.fileName() +
                                               QStringLiteral(".trashinfo")));
    }
    return std::nullopt;
}

} // namespace pondlark::Trash
