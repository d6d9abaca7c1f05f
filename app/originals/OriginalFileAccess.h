// Access to the original a media view shows, held for exactly as long as that file is on screen:
// begun when a file starts to be shown, ended once (and only when beginning succeeded) when the
// file changes, when the view is dismantled or when the hold goes. Tests hand in their own layer.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace pondlark {

struct OriginalFileAccessLayer {
    // False when access could not be begun; nothing is to be ended then.
    std::function<bool(const QString &path)> begin;
    std::function<void(const QString &path)> end;

    // The scoped access of the originals' folders.
    static const OriginalFileAccessLayer &standard();
};

class OriginalFileAccessHold {
public:
    explicit OriginalFileAccessHold(const OriginalFileAccessLayer *layer = nullptr);
    ~OriginalFileAccessHold();
    OriginalFileAccessHold(const OriginalFileAccessHold &) = delete;
    OriginalFileAccessHold &operator=(const OriginalFileAccessHold &) = delete;

    // Ends the access of another file shown before, then begins this one's if it is not held yet.
    void show(const QUrl &url);
    // Ends the access held, if any; the file is forgotten.
    void end();

    const QUrl &url() const { return url_; }
    bool isAccessing() const { return isAccessing_; }

private:
    const OriginalFileAccessLayer *layer_;
    QUrl url_;
    bool isAccessing_ = false;
};

} // namespace pondlark
