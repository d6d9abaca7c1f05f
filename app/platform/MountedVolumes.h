// The volumes a user sees as mounted disks: the mounts under /run/media/$USER, /media/$USER, /media
// and /mnt, and those of removable block devices, each named by the last component of its mount
// path. Read from the kernel's mount table of this process.
#pragma once

#include <QString>

#include <vector>

namespace pondlark {

struct MountedVolume {
    QString name;
    QString mountPath;

    friend bool operator==(const MountedVolume &, const MountedVolume &) = default;
};

class MountedVolumes {
public:
    // The volumes mounted now, in mount-table order, each mount path once.
    static std::vector<MountedVolume> current();
    // The volumes a mount table lists (the text of /proc/self/mountinfo), for the given user;
    // isRemovableDevice answers for a mount's source device.
    static std::vector<MountedVolume> fromMountInfo(const QByteArray &mountInfo, const QString &userName,
                                                    bool (*isRemovableDevice)(const QString &devicePath));
    // Every folder directly inside a folder of stand-in volumes, named by its name.
    static std::vector<MountedVolume> inFolder(const QString &folderPath);
    // A mount-table field with its octal escapes ("\040" for a space) decoded.
    static QString decodedField(const QByteArray &field);
};

} // namespace pondlark
