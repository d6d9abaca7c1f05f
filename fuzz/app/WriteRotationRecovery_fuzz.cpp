// A rotation journal found in the program's data folder may have been put there by anyone, and
// is recovered at the next open over the user's files. Recovered here over a folder of three files
// and one backup (the input's "@ROOT@" stands for the folder, so that it can name them), one of
// the files a cut copy of the backup: whatever it says, each file either keeps its bytes or holds
// exactly the backup's, the backup never changes, and the recovery fails only with its own error.
#include "maintenance/WriteRotationService.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

using namespace pondlark;

const QByteArray originalBytes = "the user's picture";
const QByteArray otherBytes = "another file of the user's";
const QByteArray backupBytes = "a backup of a picture";

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir root;
    const QString folder = root.path();
    const QString photos = folder + QStringLiteral("/photos");
    const QString backups = photos + QStringLiteral("/Pondlark Backups/20240305T141502");
    const QString journals = folder + QStringLiteral("/journals");
    QDir(journals).removeRecursively();
    QDir().mkpath(backups);
    QDir().mkpath(folder + QStringLiteral("/support/20240305T141502"));
    const QString picture = photos + QStringLiteral("/a.jpg");
    const QString other = photos + QStringLiteral("/b.txt");
    const QString cut = photos + QStringLiteral("/c.jpg");
    const QString backup = backups + QStringLiteral("/a.jpg");
    put(picture, originalBytes);
    put(other, otherBytes);
    put(backup, backupBytes);
    put(cut, backupBytes.left(8));

    QByteArray journal(reinterpret_cast<const char *>(data), qsizetype(size));
    journal.replace("@ROOT@", QFile::encodeName(folder));
    try {
        WriteRotationService service(journals, folder + QStringLiteral("/support"));
        put(service.journalPath(Uuid::random()), journal);
        service.recover(std::nullopt);
    } catch (const WriteRotationError &) {
    }
    for (const auto &[path, bytes] : {std::pair{picture, originalBytes}, std::pair{other, otherBytes},
                                      std::pair{cut, backupBytes.left(8)}}) {
        const QByteArray now = contents(path);
        if (now != backupBytes && now != bytes)
            __builtin_trap();
    }
    if (contents(backup) != backupBytes)
        __builtin_trap();
    return 0;
}
