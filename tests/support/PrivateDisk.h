// A small disk of a test's own (a tmpfs over one of its folders) for the read-only and full-disk
// paths: mounted in a mount namespace of the calling thread's own, so nothing outside the test
// process ever sees it and nothing is left mounted when the process ends. Where the process may
// not mount (no CAP_SYS_ADMIN), mounted() is false and the test skips.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <sched.h>
#include <sys/mount.h>

namespace pondlark::testing {

class PrivateDisk {
public:
    // The disk holds at most `bytes`; it starts empty and writable.
    PrivateDisk(const QString &folder, std::size_t bytes) : folder_(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(qulonglong(bytes)) + ",mode=0777";
        mounted_ = ownMountNamespace() &&
                   ::mount("pondlark-test", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~PrivateDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    PrivateDisk(const PrivateDisk &) = delete;
    PrivateDisk &operator=(const PrivateDisk &) = delete;

    bool mounted() const { return mounted_; }
    // From now on nothing on it can be changed.
    bool makeReadOnly()
    {
        return mounted_ && ::mount(nullptr, folder_.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                                   nullptr) == 0;
    }

private:
    // Once per thread: its own copy of the mounts, none of them shared back.
    static bool ownMountNamespace()
    {
        static thread_local const bool own =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }

    QByteArray folder_;
    bool mounted_ = false;
};

} // namespace pondlark::testing
