// Mounted volumes from /proc/self/mountinfo.
#include "platform/MountedVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>
#include <pwd.h>

namespace pondlark {

namespace {

// Turns the kernel's mount table into the list of volumes to show. current reads the table and
// hands it to fromMountInfo with the user's name and a test for removable devices; fromMountInfo
// itself touches neither the account nor the devices, so its result depends only on its arguments.
// A mount is taken for where it is mounted or, failing that, for the device behind it. inFolder
// stands apart and lists plain folders as volumes.
QString currentUserName()
{
    // The account's own name, not an environment variable another program could have set.
    if (const passwd *entry = getpwuid(getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

// /sys/block/<disk>/removable of the device's disk (a partition answers for its disk).
bool isRemovableBlockDevice(const QString &devicePath)
{
    // Sources such as tmpfs or a network share have no block device to ask about.
    if (!devicePath.startsWith(QStringLiteral("/dev/")))
        return false;
    // Follows links such as those under /dev/disk to the kernel's own device name; the path is
    // empty when the device does not exist, and the name given is then used.
    const QString resolved = QFileInfo(devicePath).canonicalFilePath();
    const QString name = QFileInfo(resolved.isEmpty() ? devicePath : resolved).fileName();
    if (name.isEmpty())
        return false;
    // Resolves to the device's real folder in /sys, where a partition's folder lies inside its
    // disk's: .../block/sdb/sdb1.
    QString disk = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (disk.isEmpty())
        return false;
    // Only a partition has this file, so sdb1 steps up to sdb, which holds the removable flag.
    if (QFile::exists(disk + QStringLiteral("/partition")))
        disk = QFileInfo(disk).path();
    QFile removable(disk + QStringLiteral("/removable"));
    if (!removable.open(QIODevice::ReadOnly))
        return false;
    return removable.readAll().trimmed() == "1";
}

// With folder /media, /media/usb passes, while /media/usb/photos and /media/ itself do not.
bool isDirectlyBelow(const QString &path, const QString &folder)
{
    return path.size() > folder.size() + 1 && path.startsWith(folder + u'/') &&
           !path.sliced(folder.size() + 1).contains(u'/');
}

} // namespace

QString MountedVolumes::decodedField(const QByteArray &field)
{
    QByteArray decoded;
    decoded.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits: \040 is 32, a space. Anything else,
        // including a value above 255 such as \400, is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3 && value < 256) {
                decoded.append(char(value));
                i += 3;
                continue;
            }
        }
        decoded.append(field[i]);
    }
    // Converted only after all bytes are restored, since one character may be spread over several
    // of them.
    return QFile::decodeName(decoded);
}

std::vector<MountedVolume> MountedVolumes::fromMountInfo(const QByteArray &mountInfo, const QString &userName,
                                                         bool (*isRemovableDevice)(const QString &devicePath))
{
    std::vector<MountedVolume> volumes;
    QSet<QString> seen;
    const QString userMedia = QStringLiteral("/run/media/") + userName;
    const QString userMediaShort = QStringLiteral("/media/") + userName;
    for (const QByteArray &line : mountInfo.split('\n')) {
        // id parent major:minor root mount-point options [optional fields] - type source super
        const QList<QByteArray> fields = line.split(' ');
        // Also skips the empty piece after the table's last newline.
        if (fields.size() < 5)
            continue;
        const QString mountPath = decodedField(fields[4]);
        // The number of optional fields varies, so the source is found from the lone dash: the
        // type follows it, then the source.
        const qsizetype separator = fields.indexOf("-");
        const QString source =
            separator >= 0 && separator + 2 < fields.size() ? decodedField(fields[separator + 2]) : QString();
        bool isVolume = false;
        // The device test comes last in this chain, so it is not asked about mounts whose path
        // already decides. /media/<user> itself is not a volume by its path, being the folder that
        // holds the user's volumes.
        if (!userName.isEmpty() && (isDirectlyBelow(mountPath, userMedia) || isDirectlyBelow(mountPath, userMediaShort)))
            isVolume = true;
        else if (isDirectlyBelow(mountPath, QStringLiteral("/media")) && mountPath != userMediaShort)
            isVolume = true;
        else if (isDirectlyBelow(mountPath, QStringLiteral("/mnt")))
            isVolume = true;
        else if (mountPath != u"/" && isRemovableDevice && isRemovableDevice(source))
            isVolume = true;
        // When several mounts share a path, the first one listed is kept.
        if (!isVolume || seen.contains(mountPath))
            continue;
        seen.insert(mountPath);
        volumes.push_back({mountPath.sliced(mountPath.lastIndexOf(u'/') + 1), mountPath});
    }
    return volumes;
}

std::vector<MountedVolume> MountedVolumes::current()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file of the kernel's reports no size: read until it ends.
    return fromMountInfo(file.readAll(), currentUserName(), isRemovableBlockDevice);
}

std::vector<MountedVolume> MountedVolumes::inFolder(const QString &folderPath)
{
    std::vector<MountedVolume> volumes;
    const QDir folder(folderPath);
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        volumes.push_back({name, folder.filePath(name)});
    return volumes;
}

} // namespace pondlark
