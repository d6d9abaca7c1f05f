// A real disk of a test's own: a small ext4 image attached to a free loop device and mounted at a
// folder, which the test can unmount (leaving the mount point an empty folder, as a disk pulled
// out does), mount again on the same device or on another one (another device number, the same
// file system), and remount read-only or writable.
//
// Everything is mounted in a mount namespace of the test process's own and every loop device is
// attached to clear itself once nothing holds it, so that nothing is left mounted or attached when
// the process ends, however it ends. Where the machine refuses (no root, no loop devices, a
// container without CAP_SYS_ADMIN), mounted() is false and refusal() says why, for the skip.
#pragma once

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pondlark::testing {

namespace detail {

inline std::string failureText(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// The file system's own UUID where it tells it (newer kernels), read as the program under test
// may read it; the kernel's interface is declared here where the installed headers predate it.
struct FileSystemUUID {
    std::uint8_t length = 16;
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const FileSystemUUID &, const FileSystemUUID &) = default;
};
inline constexpr unsigned long getFileSystemUUID = _IOR(0x15, 0, FileSystemUUID);

} // namespace detail

// The whole test process, every thread it starts afterwards and every child it spawns share one
// mount namespace of their own, entered before the first test (a thread started earlier would
// keep seeing the machine's mounts); a killed child of a kill test stays in its parent's, so
// that it writes on the disk its parent mounted. Empty when entered, else why not.
inline const std::string &privateMountsRefusal()
{
    static const std::string refusal = []() -> std::string {
        if (std::getenv("PONDLARK_TEST_KILLED_CHILD_FOLDER"))
            return {};
        if (::unshare(CLONE_NEWNS) != 0)
            return detail::failureText("no mount namespace of its own (unshare)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return detail::failureText("the mounts cannot be made private");
        return {};
    }();
    return refusal;
}

class LoopMountedDisk {
public:
    // The image goes in `folder`, which the test removes; the disk is mounted at `mountPoint`
    // (made when missing), writable and empty but for ext4's lost+found.
    LoopMountedDisk(const std::filesystem::path &folder, std::filesystem::path mountPoint,
                    std::size_t megabytes = 8)
        : image_(folder / "disk.img"), mountPoint_(std::move(mountPoint))
    {
        refusal_ = privateMountsRefusal();
        if (!refusal_.empty())
            return;
        std::error_code error;
        std::filesystem::create_directories(mountPoint_, error);
        if (error) {
            refusal_ = "the mount point cannot be made: " + error.message();
            return;
        }
        if (makeImage(megabytes) && attach() && mountDisk()) {
            madeOnce_ = true;
            return;
        }
        if (refusal_.empty())
            refusal_ = error_;
        release();
    }
    ~LoopMountedDisk() { release(); }
    LoopMountedDisk(const LoopMountedDisk &) = delete;
    LoopMountedDisk &operator=(const LoopMountedDisk &) = delete;

    bool mounted() const { return refusal_.empty(); }
    const std::string &refusal() const { return refusal_; }
    const std::filesystem::path &mountPoint() const { return mountPoint_; }
    // What the last step that failed says.
    const std::string &error() const { return error_; }

    // The disk goes away; its mount point stays as an empty folder.
    [[nodiscard]] bool unmount()
    {
        if (!isMounted_)
            return fail("the disk is not mounted");
        if (::umount2(mountPoint_.c_str(), 0) != 0)
            return fail(detail::failureText("umount " + mountPoint_.string()));
        isMounted_ = false;
        return true;
    }
    // Back on the device it was on, with the device number it had.
    [[nodiscard]] bool mountAgain() { return mountDisk(); }
    // Back on another loop device: another device number, the same file system.
    [[nodiscard]] bool mountOnAnotherDevice()
    {
        if (isMounted_ && !unmount())
            return false;
        const dev_t before = device_;
        const std::optional<Identity> identityBefore = identity_;
        const int previous = loop_;
        loop_ = -1;
        if (!attach()) {
            loop_ = previous;
            return false;
        }
        detach(previous);
        if (!mountDisk())
            return false;
        if (device_ == before)
            return fail("the disk came back with the same device number " + std::to_string(before));
        if (identityBefore && identity_ && identityBefore->fsid != identity_->fsid)
            return fail("the file system's statfs identity changed with its device");
        if (identityBefore && identity_ && identityBefore->uuid != identity_->uuid)
            return fail("the file system's UUID changed with its device");
        return true;
    }
    [[nodiscard]] bool remountReadOnly() { return remount(MS_RDONLY); }
    [[nodiscard]] bool remountWritable() { return remount(0); }

    // The device number files on the disk have while it is mounted.
    dev_t device() const { return device_; }

private:
    struct Identity {
        std::array<int, 2> fsid{};
        std::optional<detail::FileSystemUUID> uuid;
    };

    bool fail(std::string text)
    {
        error_ = std::move(text);
        return false;
    }

    // mkfs.ext4 from the installed tools, given nothing but the test's own image path.
    bool makeImage(std::size_t megabytes)
    {
        const int file = ::open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0 || ::ftruncate(file, off_t(megabytes) << 20) != 0) {
            refusal_ = detail::failureText("the disk image cannot be made");
            if (file >= 0)
                ::close(file);
            return false;
        }
        ::close(file);
        for (const char *program : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
            if (::access(program, X_OK) != 0)
                continue;
            std::string name = program;
            std::string quiet = "-q";
            std::string force = "-F";
            std::string path = image_.string();
            std::vector<char *> arguments{name.data(), quiet.data(), force.data(), path.data(), nullptr};
            pid_t child = -1;
            if (::posix_spawn(&child, program, nullptr, nullptr, arguments.data(), environ) != 0) {
                refusal_ = detail::failureText("mkfs.ext4 did not start");
                return false;
            }
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                refusal_ = "mkfs.ext4 failed on the disk image";
                return false;
            }
            return true;
        }
        refusal_ = "mkfs.ext4 is not installed";
        return false;
    }

    // A free loop device, attached to the image, that clears itself once neither a mount nor our
    // descriptor holds it. Another test may take the same free device first: then the next one.
    bool attach()
    {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0)
            return setRefusalOrFail(detail::failureText("no loop devices (/dev/loop-control)"));
        const int image = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
        if (image < 0) {
            ::close(control);
            return setRefusalOrFail(detail::failureText("the disk image cannot be opened"));
        }
        bool attached = false;
        std::string why = "every free loop device was taken meanwhile";
        for (int attempt = 0; attempt < 16 && !attached; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                why = detail::failureText("no free loop device");
                break;
            }
            const std::string path = devicePath(number);
            if (path.empty()) {
                why = detail::failureText("no node for loop device " + std::to_string(number));
                break;
            }
            const int loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (loop < 0) {
                why = detail::failureText("loop device " + path + " cannot be opened");
                break;
            }
            loop_config config{};
            config.fd = std::uint32_t(image);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            std::strncpy(reinterpret_cast<char *>(config.info.lo_file_name), image_.c_str(),
                         LO_NAME_SIZE - 1);
            if (::ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
                loop_ = loop;
                loopPath_ = path;
                attached = true;
            } else {
                const int cause = errno;
                ::close(loop);
                if (cause != EBUSY) {
                    errno = cause;
                    why = detail::failureText("the image cannot be attached to " + path);
                    break;
                }
            }
        }
        ::close(image);
        ::close(control);
        return attached || setRefusalOrFail(why);
    }

    // /dev/loopN, or where a container's /dev lacks the node the kernel just made, one of our own.
    std::string devicePath(int number) const
    {
        const std::string path = "/dev/loop" + std::to_string(number);
        if (::access(path.c_str(), F_OK) == 0)
            return path;
        const std::string own = (image_.parent_path() / ("loop" + std::to_string(number))).string();
        if (::access(own.c_str(), F_OK) == 0 ||
            ::mknod(own.c_str(), S_IFBLK | 0600, ::makedev(7, unsigned(number))) == 0)
            return own;
        return {};
    }

    static void detach(int loop)
    {
        if (loop < 0)
            return;
        // Cleared now, or, while a mount still holds it, as soon as that goes.
        ::ioctl(loop, LOOP_CLR_FD, 0);
        ::close(loop);
    }

    bool mountDisk()
    {
        if (isMounted_)
            return fail("the disk is mounted already");
        if (::mount(loopPath_.c_str(), mountPoint_.c_str(), "ext4", MS_NOSUID | MS_NODEV, nullptr) != 0)
            return setRefusalOrFail(
                detail::failureText("mount " + loopPath_ + " at " + mountPoint_.string()));
        isMounted_ = true;
        return readMounted();
    }

    bool remount(unsigned long readOnly)
    {
        if (!isMounted_)
            return fail("the disk is not mounted");
        if (::mount(nullptr, mountPoint_.c_str(), nullptr, MS_REMOUNT | MS_NOSUID | MS_NODEV | readOnly,
                    nullptr) != 0)
            return fail(detail::failureText("remount " + mountPoint_.string()));
        return true;
    }

    // The device number and what identifies the file system across its mounts, read at its root.
    bool readMounted()
    {
        struct stat status {};
        struct statfs system {};
        if (::stat(mountPoint_.c_str(), &status) != 0 || ::statfs(mountPoint_.c_str(), &system) != 0)
            return fail(detail::failureText("the mounted disk cannot be read"));
        device_ = status.st_dev;
        Identity identity;
        std::memcpy(identity.fsid.data(), &system.f_fsid, sizeof identity.fsid);
        if (const int root = ::open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); root >= 0) {
            detail::FileSystemUUID uuid;
            if (::ioctl(root, detail::getFileSystemUUID, &uuid) == 0)
                identity.uuid = uuid;
            ::close(root);
        }
        identity_ = identity;
        return true;
    }

    // While the disk is being made, a failure is the machine refusing; afterwards, a failed step.
    bool setRefusalOrFail(std::string why)
    {
        if (!madeOnce_) {
            refusal_ = std::move(why);
            return false;
        }
        return fail(std::move(why));
    }

    void release()
    {
        if (isMounted_ && ::umount2(mountPoint_.c_str(), 0) != 0)
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        isMounted_ = false;
        detach(loop_);
        loop_ = -1;
        if (!loopPath_.empty() && loopPath_.starts_with(image_.parent_path().string()))
            ::unlink(loopPath_.c_str());
    }

    std::filesystem::path image_;
    std::filesystem::path mountPoint_;
    std::string refusal_;
    std::string error_;
    std::string loopPath_;
    int loop_ = -1;
    bool isMounted_ = false;
    bool madeOnce_ = false;
    dev_t device_ = 0;
    std::optional<Identity> identity_;
};

} // namespace pondlark::testing
