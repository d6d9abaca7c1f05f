// The folder "Drag Images" in the program's own caches where dragged items without a usable file
// get their catalog thumbnail written, so that other programs receive a real file.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace pondlark {

class DragImageFolder {
public:
    static constexpr char folderName[] = "Drag Images";
    // Files left by earlier drags are removed once they are this old.
    static constexpr std::chrono::hours maximumFileAge{24};

    // The folder of that name inside the given parent folder (made as needed).
    explicit DragImageFolder(QString parentFolder);

    // In the program's caches folder (inside a test host, that of the process).
    static DragImageFolder &shared();

    QString path() const;

    // Writes the bytes under the name, replacing a file of that name, and returns the file's
    // path; none when the folder is not ours and private or the write fails. The folder is
    // checked on every write: it must be a real folder (no link), owned by this user, mode 0700.
    std::optional<QString> write(const QString &fileName, const QByteArray &bytes);

    // Removes regular files last changed before now minus the age; returns how many went.
    int removeFilesOlderThan(std::chrono::seconds age);

private:
    // A descriptor of the checked folder, or -1.
    int openCheckedFolder() const;

    QString parentFolder_;
    bool cleaned_ = false;
};

} // namespace pondlark
