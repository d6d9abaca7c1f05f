// The owner token is read from /proc once; a leftover's owner is alive while a process of that id
// runs with that start time, which also tells a reused process id from the writer it once named.
#include "platform/StagingNames.h"

#include "platform/SHA256.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>

#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondlark::StagingNames {
namespace {

// Hexadecimal digits kept of each hash. ownerToken() writes host and boot with no dash between
// them, so both parsers rely on this width to cut them apart.
constexpr qsizetype hashLength = 8;
constexpr qsizetype randomLength = 16;

struct Prefix {
    StagingKind kind;
    QStringView text;
};
// parse() compares the whole text before the token with these, so their order does not matter. The
// replacement kind is absent because its prefix contains the target's name.
constexpr std::array<Prefix, 5> fixedPrefixes{{
    {StagingKind::collectionExport, u".pondlark-export-"},
    {StagingKind::mediaExport, u".pondlark-media-export-"},
    {StagingKind::pdf, u".pondlark-pdf-"},
    {StagingKind::move, u".pondlark-move-"},
    {StagingKind::copy, u".pondlark-copy-"},
}};
constexpr QStringView replacementSuffix = u".pondlark-";

// An unreadable file and an empty first line both give an empty result; identity() treats either
// as no value.
QByteArray firstLine(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(4096).trimmed();
}

// The start time field of /proc/<pid>/stat, the 22nd; none when the process cannot be seen.
std::optional<std::uint64_t> startTimeOf(const QByteArray &statPath)
{
    QFile file(QString::fromLatin1(statPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The command name in parentheses may hold spaces and parentheses of its own.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // The text after the parenthesis begins with field 3, so field 22 is at index 19 and at least
    // 20 fields are needed.
    constexpr qsizetype startField = 22 - 3;
    if (fields.size() <= startField)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t start = fields[startField].toULongLong(&ok);
    return ok ? std::optional(start) : std::nullopt;
}

// When bootKnown is false, the boot hash is that of empty input and a difference from it proves
// nothing; isAbandoned() then keeps the entry.
struct Identity {
    Owner owner;
    bool bootKnown = false;
};

const Identity &identity()
{
    // Built on the first call and kept for the life of the process, so each name it makes carries
    // the same token. Initialisation of a local static is thread-safe.
    static const Identity self = [] {
        Identity made;
        QByteArray machine = firstLine("/etc/machine-id");
        if (machine.isEmpty())
            machine = firstLine("/var/lib/dbus/machine-id");
        if (machine.isEmpty())
            machine = QSysInfo::machineHostName().toUtf8();
        // Processes of another namespace (a container, a sandbox) have ids this one cannot check.
        std::array<char, 128> ns{};
        // readlink adds no terminator and returns -1 on failure, so the length decides what is
        // appended; on failure only the line break is.
        const ssize_t length = ::readlink("/proc/self/ns/pid", ns.data(), ns.size() - 1);
        machine += '\n' + QByteArray(ns.data(), length > 0 ? length : 0);
        made.owner.host = sha256Hex(machine).left(hashLength);
        const QByteArray boot = firstLine("/proc/sys/kernel/random/boot_id");
        made.bootKnown = !boot.isEmpty();
        made.owner.boot = sha256Hex(boot).left(hashLength);
        made.owner.processID = std::uint64_t(::getpid());
        made.owner.startTime = startTimeOf("/proc/self/stat").value_or(0);
        return made;
    }();
    return self;
}

bool isLowerHex(QStringView text, qsizetype minimum, qsizetype maximum)
{
    if (text.size() < minimum || text.size() > maximum)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// A number as this program writes it: no leading zero, so that each owner has one token.
bool isCanonicalHex(QStringView text, qsizetype maximum)
{
    // "0" and "1f" pass, "01f" does not.
    return isLowerHex(text, 1, maximum) && (text.size() == 1 || text.front() != u'0');
}

QString hex(std::uint64_t value)
{
    return QString::number(value, 16);
}

std::vector<QByteArray> entryNames(int folder)
{
    std::vector<QByteArray> names;
    // Opening "." anew gives the listing its own descriptor and read position. closedir closes
    // that one, while the caller's stays open and can be used for the unlink calls that follow.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR *directory = ::fdopendir(listing);
    // The stream takes over the descriptor only on success, so here it must be closed by hand.
    if (directory == nullptr) {
        ::close(listing);
        return names;
    }
    // The names are gathered in full before the callers delete anything, so no entry is removed
    // while readdir is still walking the folder.
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return names;
}

// Removes the folder at the name with all it holds, never following a link.
bool removeTree(int parent, const QByteArray &name)
{
    // A link or a plain file at the name fails to open here, and nothing is removed.
    const int folder = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    for (const QByteArray &child : entryNames(folder)) {
        struct stat status {};
        if (::fstatat(folder, child.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Failures on children are not collected: whatever stays behind makes the final removal of
        // the folder fail, because it is not empty, and that gives the result.
        if (S_ISDIR(status.st_mode))
            removeTree(folder, child);
        else
            ::unlinkat(folder, child.constData(), 0);
    }
    ::close(folder);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

const Owner &current()
{
    return identity().owner;
}

QString ownerToken(const Owner &owner)
{
    return owner.host + owner.boot + u'-' + hex(owner.processID) + u'-' + hex(owner.startTime);
}

std::optional<Owner> parseOwnerToken(QStringView text)
{
    const qsizetype startDash = text.lastIndexOf(u'-');
    // At most 16 digits fit 64 bits, so the conversions further down cannot overflow and need no
    // check of their own.
    if (startDash < 0 || !isCanonicalHex(text.sliced(startDash + 1), 16))
        return std::nullopt;
    const qsizetype processDash = text.first(startDash).lastIndexOf(u'-');
    // The dash must stand at index 16, right after both hashes. This test comes first because the
    // slices after it are valid only once the dash is known to exist.
    if (processDash != 2 * hashLength || !isCanonicalHex(text.sliced(processDash + 1, startDash - processDash - 1), 8) ||
        !isLowerHex(text.first(processDash), 2 * hashLength, 2 * hashLength))
        return std::nullopt;
    Owner owner;
    owner.host = text.first(hashLength).toString();
    owner.boot = text.sliced(hashLength, hashLength).toString();
    owner.processID = text.sliced(processDash + 1, startDash - processDash - 1).toULongLong(nullptr, 16);
    owner.startTime = text.sliced(startDash + 1).toULongLong(nullptr, 16);
    return owner;
}

QString make(StagingKind kind, QStringView targetName)
{
    QString prefix;
    // For the target "a.jpg" the prefix is ".a.jpg.pondlark-".
    if (kind == StagingKind::replacement) {
        prefix = u'.' + targetName.toString() + replacementSuffix.toString();
    } else {
        for (const Prefix &fixed : fixedPrefixes) {
            if (fixed.kind == kind)
                prefix = fixed.text.toString();
        }
    }
    // Padded with zeros to the fixed width parse() demands: the value 0x1f becomes fourteen zeros
    // and "1f".
    return prefix + ownerToken(current()) + u'-' +
           QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), int(randomLength), 16, QChar(u'0'));
}

std::optional<Parsed> parse(QStringView name)
{
    // From the end: "<owner token>-<random>", the token holding two dashes itself.
    const qsizetype randomDash = name.lastIndexOf(u'-');
    if (randomDash < 0 || !isLowerHex(name.sliced(randomDash + 1), randomLength, randomLength))
        return std::nullopt;
    const qsizetype startDash = name.first(randomDash).lastIndexOf(u'-');
    const qsizetype processDash = startDash < 0 ? -1 : name.first(startDash).lastIndexOf(u'-');
    // Leaves room for both hashes before the dash, so that tokenStart cannot be negative.
    if (processDash < 2 * hashLength)
        return std::nullopt;
    // In a name starting with the 14 characters ".pondlark-pdf-", the process dash is at index 30
    // and the token starts at 30 - 16 = 14.
    const qsizetype tokenStart = processDash - 2 * hashLength;
    const std::optional<Owner> owner = parseOwnerToken(name.sliced(tokenStart, randomDash - tokenStart));
    if (!owner)
        return std::nullopt;
    const QStringView head = name.first(tokenStart);
    for (const Prefix &fixed : fixedPrefixes) {
        if (head == fixed.text)
            return Parsed{fixed.kind, *owner, {}};
    }
    // The size test demands at least one character of target name between the dot and the suffix;
    // ".a.jpg.pondlark-" has 16 characters and yields the 5 of "a.jpg".
    if (head.startsWith(u'.') && head.endsWith(replacementSuffix) && head.size() > 1 + replacementSuffix.size())
        return Parsed{StagingKind::replacement, *owner,
                      head.sliced(1, head.size() - 1 - replacementSuffix.size()).toString()};
    return std::nullopt;
}

// Narrows step by step from host to boot to process, since a process id means something only
// within the same host and boot. Where the evidence is not enough the answer is false, which keeps
// the entry.
bool isAbandoned(const Owner &owner)
{
    const Identity &self = identity();
    if (owner.host != self.owner.host)
        return false;
    // No process outlives a reboot, so another boot settles it, provided this process could read
    // its own boot.
    if (owner.boot != self.owner.boot)
        return self.bootKnown;
    // The id is this process's own, so a different start time belongs to an earlier process that
    // had the same number.
    if (owner.processID == self.owner.processID)
        return owner.startTime != self.owner.startTime;
    // A token may hold up to 0xffffffff, which would turn negative as a pid_t. kill() takes zero
    // and negative values as process groups, not as one process.
    if (owner.processID == 0 || owner.processID > std::uint64_t(INT_MAX))
        return false;
    const auto process = static_cast<pid_t>(owner.processID);
    if (const std::optional<std::uint64_t> start =
            startTimeOf("/proc/" + QByteArray::number(process) + "/stat")) {
        // A start time this process could not read for itself cannot be compared.
        return owner.startTime != 0 && *start != owner.startTime;
    }
    // Reached when no start time could be read. Signal 0 only probes; a failure other than ESRCH,
    // such as EPERM, means that the process exists.
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

// The descriptor stays the caller's to close.
int removeAbandoned(int folder, const std::optional<QString> &replacedName)
{
    int removed = 0;
    for (const QByteArray &name : entryNames(folder)) {
        if (!name.startsWith('.'))
            continue;
        const std::optional<Parsed> parsed = parse(QFile::decodeName(name));
        if (!parsed ||
            (replacedName && (parsed->kind != StagingKind::replacement || parsed->replacedName != *replacedName)) ||
            !isAbandoned(parsed->owner))
            continue;
        struct stat status {};
        // The link itself is examined, not its target, so a link is neither a folder nor a regular
        // file below and stays.
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The only kind staged as a folder; the others must be regular files.
        if (parsed->kind == StagingKind::collectionExport) {
            if (S_ISDIR(status.st_mode) && removeTree(folder, name))
                ++removed;
        } else if (S_ISREG(status.st_mode) && ::unlinkat(folder, name.constData(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

int removeAbandoned(const QString &folder, const std::optional<QString> &replacedName)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    const int removed = removeAbandoned(descriptor, replacedName);
    ::close(descriptor);
    return removed;
}

} // namespace pondlark::StagingNames
