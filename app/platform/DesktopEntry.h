// Desktop entries, the files through which the desktop names its applications and the types of
// file each opens, and the command line of one made into argument lists. The files come from any
// package, so reading them never fails on bad text: what cannot be understood is left out, and a
// command line that cannot be expanded safely is refused.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

struct DesktopEntry {
    // The entry's file, empty for one read from text alone.
    QString filePath;
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    QStringList mimeTypes;
    bool isApplication = false;
    // Hidden or not meant for menus.
    bool isHidden = false;

    // Applications with a command line that are not hidden.
    bool isLaunchable() const { return isApplication && !exec.isEmpty() && !isHidden; }
};

// One command of a launch: the program (as the entry names it) and its arguments.
struct DesktopEntryCommand {
    QString program;
    QStringList arguments;
    friend bool operator==(const DesktopEntryCommand &, const DesktopEntryCommand &) = default;
};

namespace DesktopEntries {

// Entries larger than this are not read.
inline constexpr qsizetype byteLimit = 1 << 20;

// The [Desktop Entry] group of the text; none when it has no such group or is too large.
std::optional<DesktopEntry> parse(const QByteArray &text);
// The file at the path; none when it is no regular file or does not parse.
std::optional<DesktopEntry> read(const QString &path);

// The command line split into words as the desktop's rules quote them; none for an unclosed
// quote. No shell ever sees the words, so characters a shell would take are plain text here.
std::optional<QStringList> splitExec(const QString &exec);
// The commands that open the files: one per file for the single-file codes, one for the list
// codes, the files appended as paths when the line names none. Files go in as absolute paths or
// file URLs, never as anything that reads as a switch. None for an unknown field code, a line
// without a program or a program word with a field code.
std::optional<std::vector<DesktopEntryCommand>> commands(const DesktopEntry &entry, const QList<QUrl> &files);

// The launchable entries of the desktop's application folders that open the MIME type, the
// type's default application first, each desktop file once.
std::vector<DesktopEntry> applicationsFor(const QString &mimeType);

} // namespace DesktopEntries

} // namespace pondlark
