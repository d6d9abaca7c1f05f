// Which mounts are volumes, read from a mount table.
#include "platform/MountedVolumes.h"

#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Takes the place of asking the system about a disk. The prefix matches partitions too, so
// /dev/sdb1 counts as removable.
bool removableSdb(const QString &device)
{
    return device.startsWith(QStringLiteral("/dev/sdb"));
}

TEST(MountedVolumesTests, VolumesAreTheUserMediaAndMountFoldersAndRemovableDisks)
{
    // Some lines have an optional field such as shared:5 before the lone dash and some do not, so
    // type and device must be found from the dash. The table also has a mount listed twice, one
    // below another volume, and one of another user.
    const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "30 22 0:5 / /proc rw - proc proc rw\n"
                             "41 22 8:17 / /run/media/ann/My\\040Photos rw shared:5 - exfat /dev/sdc1 rw\n"
                             "42 22 8:18 / /media/ann/Backup rw - ext4 /dev/sdc2 rw\n"
                             "43 22 8:19 / /media/Shared rw - ext4 /dev/sdc3 rw\n"
                             "44 22 8:20 / /mnt/archive rw - nfs server:/a rw\n"
                             "45 22 8:21 / /mnt/archive/deeper rw - ext4 /dev/sdc4 rw\n"
                             "46 22 8:22 / /srv/stick rw - vfat /dev/sdb1 rw\n"
                             "47 22 8:23 / /run/media/bob/Other rw - vfat /dev/sdc5 rw\n"
                             "48 22 8:24 / /home rw - ext4 /dev/sda2 rw\n"
                             "49 22 8:17 / /run/media/ann/My\\040Photos rw - exfat /dev/sdc1 rw\n";
    const std::vector<MountedVolume> volumes = MountedVolumes::fromMountInfo(table, QStringLiteral("ann"), removableSdb);
    // In table order: bob's mount, the nested one and the repeat are gone, and stick is there only
    // because its disk is removable. Names are the last part of the decoded path.
    const std::vector<MountedVolume> expected{
        {"My Photos", "/run/media/ann/My Photos"}, {"Backup", "/media/ann/Backup"}, {"Shared", "/media/Shared"},
        {"archive", "/mnt/archive"},               {"stick", "/srv/stick"},
    };
    EXPECT_EQ(volumes, expected);
    // \134 is a backslash and \011 a tab; \04 lacks a third digit and stays as it is.
    EXPECT_EQ(MountedVolumes::decodedField("a\\134b\\011c\\04"), QStringLiteral("a\\b\tc\\04"));
}

} // namespace
} // namespace pondlark
