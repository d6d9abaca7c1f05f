// Bookmarks of folders the user chose and scoped access to them. A bookmark is a small JSON blob
// of the folder's absolute path and inode; access is only counted, since nothing withholds it
// here, but every start is paired with one stop at every call site.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pondlark::SecurityScopedBookmark {

struct Resolution {
    QString path;
    // The path now holds another file than the one bookmarked.
    bool isStale = false;
};

// None when the path does not exist.
std::optional<QByteArray> create(const QString &path);
// None for data that is no bookmark or whose folder is gone.
std::optional<Resolution> resolve(const QByteArray &data);

// False when the folder cannot be read; nothing is counted then.
bool startAccessing(const QString &path);
void stopAccessing(const QString &path);
// Starts not yet stopped, for the balance checks of tests.
int accessCount(const QString &path);

// Ends the access it started, if it started one, on every way out of a scope.
class ScopedAccess {
public:
    explicit ScopedAccess(QString path) : path_(std::move(path)), started_(startAccessing(path_)) {}
    ~ScopedAccess()
    {
        if (started_)
            stopAccessing(path_);
    }
    ScopedAccess(const ScopedAccess &) = delete;
    ScopedAccess &operator=(const ScopedAccess &) = delete;

private:
    QString path_;
    bool started_;
};

} // namespace pondlark::SecurityScopedBookmark
