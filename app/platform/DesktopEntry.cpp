// Desktop entries read by the desktop's own rules for values, quoting and field codes.
#include "platform/DesktopEntry.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <set>

namespace pondlark::DesktopEntries {

namespace {

// The escapes of a string value: \s \n \t \r and \\; any other backslash stays as it is.
QString unescapedValue(QStringView value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value[index];
        if (character != u'\\' || index + 1 == value.size()) {
            text += character;
            continue;
        }
        const QChar next = value[++index];
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else
            text += QString(u'\\') + next;
    }
    return text;
}

// A list value: parts split at ";" (an escaped "\;" stays in its part), empty parts dropped.
QStringList listValue(QStringView value)
{
    QStringList parts;
    QString part;
    for (qsizetype index = 0; index < value.size(); ++index) {
        const QChar character = value[index];
        if (character == u'\\' && index + 1 < value.size() && value[index + 1] == u';') {
            part += u';';
            ++index;
        } else if (character == u';') {
            if (!part.trimmed().isEmpty())
                parts.append(unescapedValue(part.trimmed()));
            part.clear();
        } else {
            part += character;
        }
    }
    if (!part.trimmed().isEmpty())
        parts.append(unescapedValue(part.trimmed()));
    return parts;
}

bool isTrue(QStringView value)
{
    return value.trimmed() == u"true";
}

// A file named by the entry's command line: only absolute local paths, so that no name reads as
// a switch of the program.
std::optional<QString> absolutePathOf(const QUrl &file)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const QString path = file.toLocalFile();
    if (!path.startsWith(u'/'))
        return std::nullopt;
    return path;
}

struct Expansion {
    QStringList words;
    bool usesSingleFile = false;
    bool usesFileList = false;
};

// One word with its field codes replaced, for the file of a per-file command (none: the codes of
// a single file give nothing). None for an unknown code.
std::optional<QStringList> expandedWord(const QString &word, const DesktopEntry &entry, const QList<QUrl> &files,
                                        const std::optional<QUrl> &file, Expansion &seen)
{
    if (word == u"%F" || word == u"%U") {
        seen.usesFileList = true;
        QStringList all;
        for (const QUrl &each : files) {
            const std::optional<QString> path = absolutePathOf(each);
            if (!path)
                return std::nullopt;
            all.append(word == u"%F" ? *path : QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded));
        }
        return all;
    }
    if (word == u"%i")
        return entry.icon.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--icon"), entry.icon};
    QString text;
    bool dropsWord = false;
    for (qsizetype index = 0; index < word.size(); ++index) {
        if (word[index] != u'%') {
            text += word[index];
            continue;
        }
        if (index + 1 == word.size())
            return std::nullopt;
        const QChar code = word[++index];
        switch (code.unicode()) {
        case u'%':
            text += u'%';
            break;
        case u'f':
        case u'u': {
            seen.usesSingleFile = true;
            if (!file) {
                dropsWord = true;
                break;
            }
            const std::optional<QString> path = absolutePathOf(*file);
            if (!path)
                return std::nullopt;
            text += code == u'f' ? *path : QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded);
            break;
        }
        case u'c':
            text += entry.name;
            break;
        case u'k':
            text += entry.filePath;
            break;
        // Deprecated codes, given nothing.
        case u'd':
        case u'D':
        case u'n':
        case u'N':
        case u'v':
        case u'm':
            break;
        default:
            return std::nullopt;
        }
    }
    // A word made only of codes that gave nothing is left out; an empty quoted word stays.
    if (dropsWord || (text.isEmpty() && !word.isEmpty()))
        return QStringList{};
    return QStringList{text};
}

std::optional<Expansion> expandedLine(const QStringList &words, const DesktopEntry &entry, const QList<QUrl> &files,
                                      const std::optional<QUrl> &file)
{
    Expansion expansion;
    for (const QString &word : words) {
        std::optional<QStringList> expanded = expandedWord(word, entry, files, file, expansion);
        if (!expanded)
            return std::nullopt;
        expansion.words.append(*expanded);
    }
    return expansion;
}

std::optional<DesktopEntryCommand> commandOf(const QStringList &words)
{
    if (words.isEmpty() || words.front().isEmpty())
        return std::nullopt;
    return DesktopEntryCommand{words.front(), words.mid(1)};
}

// The desktop file ID of a file below an applications folder: its relative path, "/" as "-".
QString desktopFileID(const QString &folder, const QString &filePath)
{
    return QDir(folder).relativeFilePath(filePath).replace(u'/', u'-');
}

QStringList defaultDesktopFileIDs(const QString &mimeType)
{
    QStringList files;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files.append(folder + QStringLiteral("/mimeapps.list"));
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        files.append(folder + QStringLiteral("/mimeapps.list"));
    QStringList ids;
    for (const QString &path : files) {
        const std::optional<QByteArray> bytes = RegularFile::readWhole(path);
        if (!bytes || bytes->size() > byteLimit)
            continue;
        bool inDefaults = false;
        for (const QByteArray &rawLine : bytes->split('\n')) {
            const QString line = QString::fromUtf8(rawLine).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == u"[Default Applications]";
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (!inDefaults || equals <= 0 || line.left(equals).trimmed() != mimeType)
                continue;
            for (const QString &id : listValue(QStringView(line).mid(equals + 1)))
                if (!ids.contains(id))
                    ids.append(id);
        }
    }
    return ids;
}

} // namespace

std::optional<DesktopEntry> parse(const QByteArray &text)
{
    if (text.size() > byteLimit)
        return std::nullopt;
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first such group counts; a later one of the same name is ignored.
            inMainGroup = line == u"[Desktop Entry]" && !sawMainGroup;
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QStringView value = QStringView(line).mid(equals + 1).trimmed();
        if (key == u"Name")
            entry.name = unescapedValue(value);
        else if (key == u"Exec")
            entry.exec = unescapedValue(value);
        else if (key == u"TryExec")
            entry.tryExec = unescapedValue(value);
        else if (key == u"Icon")
            entry.icon = unescapedValue(value);
        else if (key == u"MimeType")
            entry.mimeTypes = listValue(value);
        else if (key == u"Type")
            entry.isApplication = value == u"Application";
        else if (key == u"Hidden" || key == u"NoDisplay")
            entry.isHidden = entry.isHidden || isTrue(value);
    }
    if (!sawMainGroup)
        return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> read(const QString &path)
{
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->size() > byteLimit)
        return std::nullopt;
    const std::optional<QByteArray> bytes = file->read(0, file->size());
    if (!bytes)
        return std::nullopt;
    std::optional<DesktopEntry> entry = parse(*bytes);
    if (entry)
        entry->filePath = path;
    return entry;
}

std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype index = 0; index < exec.size(); ++index) {
        const QChar character = exec[index];
        if (quoted) {
            if (character == u'"') {
                quoted = false;
            } else if (character == u'\\' && index + 1 < exec.size() &&
                       QStringView(u"\"`$\\").contains(exec[index + 1])) {
                word += exec[++index];
            } else {
                word += character;
            }
            continue;
        }
        if (character == u' ' || character == u'\t' || character == u'\n') {
            if (inWord)
                words.append(std::exchange(word, QString()));
            inWord = false;
        } else if (character == u'"') {
            quoted = true;
            inWord = true;
        } else {
            word += character;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);
    return words;
}

std::optional<std::vector<DesktopEntryCommand>> commands(const DesktopEntry &entry, const QList<QUrl> &files)
{
    const std::optional<QStringList> words = splitExec(entry.exec);
    // The program is named as it is: a field code there could make a file the program.
    if (!words || words->isEmpty() || words->front().contains(u'%'))
        return std::nullopt;
    for (const QUrl &file : files) {
        if (!absolutePathOf(file))
            return std::nullopt;
    }
    const std::optional<Expansion> once = expandedLine(*words, entry, files, std::nullopt);
    if (!once)
        return std::nullopt;
    std::vector<DesktopEntryCommand> made;
    if (once->usesSingleFile && !once->usesFileList && !files.isEmpty()) {
        for (const QUrl &file : files) {
            const std::optional<Expansion> each = expandedLine(*words, entry, files, file);
            std::optional<DesktopEntryCommand> command = each ? commandOf(each->words) : std::nullopt;
            if (!command)
                return std::nullopt;
            made.push_back(std::move(*command));
        }
        return made;
    }
    QStringList all = once->words;
    if (!once->usesSingleFile && !once->usesFileList) {
        for (const QUrl &file : files)
            all.append(*absolutePathOf(file));
    }
    std::optional<DesktopEntryCommand> command = commandOf(all);
    if (!command)
        return std::nullopt;
    made.push_back(std::move(*command));
    return made;
}

std::vector<DesktopEntry> applicationsFor(const QString &mimeType)
{
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeType);
    auto opens = [&](const DesktopEntry &entry) {
        for (const QString &name : entry.mimeTypes) {
            if (name == mimeType || (type.isValid() && name != u"application/octet-stream" && type.inherits(name)))
                return true;
        }
        return false;
    };
    // Earlier folders shadow later ones under the same desktop file ID.
    std::set<QString> seenIDs;
    std::vector<std::pair<QString, DesktopEntry>> found;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator walk(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            const QString id = desktopFileID(folder, path);
            if (!seenIDs.insert(id).second)
                continue;
            std::optional<DesktopEntry> entry = read(path);
            if (entry && entry->isLaunchable() && opens(*entry))
                found.emplace_back(id, std::move(*entry));
        }
    }
    std::vector<DesktopEntry> ordered;
    for (const QString &id : defaultDesktopFileIDs(mimeType)) {
        for (auto &[foundID, entry] : found) {
            if (foundID == id && !entry.filePath.isEmpty()) {
                ordered.push_back(entry);
                entry.filePath.clear();
            }
        }
    }
    for (auto &[foundID, entry] : found) {
        if (!entry.filePath.isEmpty())
            ordered.push_back(std::move(entry));
    }
    return ordered;
}

} // namespace pondlark::DesktopEntries
