// The folder of journals set aside is in the program's data folder, where anyone may have put
// anything. The input is one entry found there before a journal is set aside (its name up to the
// first newline, its bytes after), the note the open writes of the journal (after a second
// newline, up to a NUL), and, after the NUL, what is then put at the journal's note or told mark:
// a byte choosing which and whether as bytes or as a link to the entry found, then the bytes.
// Whatever it holds, the journal is kept whole under a name of its own, nothing found there is
// overwritten but the journal's own note and mark and nothing is written through a link, every
// journal listed untold is told by a sentence naming it with its note, or with why the note cannot
// be read and what the journal itself names, a journal is left out only for a told mark that
// names it, and once each is marked told none is listed.
#include "maintenance/FileOperationError.h"
#include "maintenance/OperationJournalStore.h"
#include "maintenance/OriginalOperations.h"
#include "maintenance/WriteRotationRecords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace pondlark;

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        __builtin_trap();
    return file.readAll();
}

QByteArray lineAt(const QByteArray &bytes, qsizetype &from, char end)
{
    const qsizetype at = bytes.indexOf(end, from);
    const QByteArray line = bytes.mid(from, at < 0 ? -1 : at - from);
    from = at < 0 ? bytes.size() : at + 1;
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/Rotation Operations");
    QDir(folder).removeRecursively();
    const OperationJournalStore store(folder, writeRotationJournalPrefix);
    store.createFolder();
    QDir().mkpath(store.setAsideFolder());

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype at = 0;
    const QByteArray nameBytes = lineAt(input, at, '\n');
    const QString name = QFile::decodeName(nameBytes);
    const QByteArray foundBytes = lineAt(input, at, '\n');
    const QString note = QString::fromUtf8(lineAt(input, at, '\0'));
    const bool tampers = at < input.size();
    const char how = tampers ? input[at] : 0;
    const QByteArray tampering = input.mid(at + 1);
    // A name the file system can hold.
    const bool found = !name.isEmpty() && !nameBytes.contains('\0') && !name.contains(u'/') && name != u'.' &&
                       name != QStringLiteral("..") && QFile::encodeName(name) == nameBytes &&
                       nameBytes.size() < 200;
    const QString foundPath = store.setAsideFolder() + u'/' + name;
    if (found)
        put(foundPath, foundBytes);

    const QString journal = store.journalPath(*Uuid::parse("0000000A-0000-4000-8000-000000000000"));
    put(journal, "{");
    const QString kept = store.setAside(journal, note);
    if (QFileInfo::exists(journal) || contents(kept) != "{" ||
        QFileInfo(kept).path() != store.setAsideFolder())
        __builtin_trap();
    const bool foundIsOwn = found && (foundPath == kept || name == QFileInfo(kept).fileName() + QStringLiteral(".untold") ||
                                      name == QFileInfo(kept).fileName() + QStringLiteral(".told"));
    if (found && !foundIsOwn && contents(foundPath) != foundBytes)
        __builtin_trap();

    // The note or the mark of the journal replaced by another's, damaged, or made a link.
    const QString tampered = kept + ((how & 1) ? QStringLiteral(".told") : QStringLiteral(".untold"));
    if (tampers) {
        QFile::remove(tampered);
        if ((how & 2) && found)
            QFile::link(foundPath, tampered);
        else
            put(tampered, tampering);
    }
    const QString identity = OperationJournalStore::identityAt(kept).value_or(QString());
    // The one mark that may silence it: a regular file naming the journal.
    const bool mayBeMarked = tampers && (how & 1) && !(how & 2 && found) && tampering.contains(identity.toLatin1());

    const OperationJournalStore::UntoldListing listing = store.untold(OriginalOperations::untoldPerOpen);
    bool listsKept = false;
    std::vector<OriginalOperations::UntoldJournal> told;
    for (const OperationJournalStore::Untold &untold : listing.journals) {
        if (QFileInfo(untold.path).path() != store.setAsideFolder() || (untold.note && untold.noteProblem) ||
            (untold.noteNamesJournal && !untold.note))
            __builtin_trap();
        if (untold.path == kept) {
            listsKept = true;
            if (untold.identity != identity)
                __builtin_trap();
            const bool noteAsWritten = !tampers || (how & 1);
            if (noteAsWritten && !note.isEmpty() && note.toUtf8().size() <= OperationJournalStore::maximumNoteSize &&
                (untold.note.value_or(QString()) != note || untold.noteProblem || !untold.noteNamesJournal))
                __builtin_trap();
            // A note put in place of its own is taken as the journal's only when it names it.
            if (!noteAsWritten && untold.noteNamesJournal && !tampering.contains(identity.toLatin1()))
                __builtin_trap();
        }
        const OriginalOperations::UntoldJournal each = OriginalOperations::UntoldJournal::read(untold, false, store);
        const QString sentence = each.sentence();
        if (!sentence.contains(untold.path) || (untold.note && !sentence.contains(*untold.note)) ||
            (untold.noteProblem && !sentence.contains(*untold.noteProblem)) ||
            each.journalNames.has_value() == untold.noteNamesJournal ||
            (each.journalNames && !sentence.contains(*each.journalNames)))
            __builtin_trap();
        told.push_back(each);
    }
    if ((!listsKept && !mayBeMarked) || listing.more != 0)
        __builtin_trap();
    try {
        OriginalOperations(OperationJournalFolders{root.path() + QStringLiteral("/Rename Operations"), folder})
            .markTold(told);
    } catch (const FileOperationError &) {
        // A mark that cannot be written (a name another program made too long to take one) leaves
        // the journal to be told again, never silenced.
        if (!told.empty() && store.untold(OriginalOperations::untoldPerOpen).journals.empty())
            __builtin_trap();
        return 0;
    }
    if (!store.untold(OriginalOperations::untoldPerOpen).journals.empty())
        __builtin_trap();
    // Nothing was written through the link put at the note or the mark.
    if (found && !foundIsOwn && contents(foundPath) != foundBytes)
        __builtin_trap();
    return 0;
}
