// The folder of journals set aside is in the program's data folder, where anyone may have put
// anything. The input is one entry found there before a journal is set aside (its name up to the
// first newline, its bytes after) and the note the open writes of the journal (the rest, after a
// second newline). Whatever it holds, the journal is kept whole under a name of its own, nothing
// found there is overwritten but the journal's own note and mark, every journal listed untold is
// told by a sentence naming it with its note or with why the note cannot be read, and once each
// is marked told none is listed.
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
    const qsizetype nameEnd = input.indexOf('\n');
    const QByteArray nameBytes = input.left(nameEnd < 0 ? input.size() : nameEnd);
    const QString name = QFile::decodeName(nameBytes);
    const QByteArray rest = nameEnd < 0 ? QByteArray() : input.mid(nameEnd + 1);
    const qsizetype bytesEnd = rest.indexOf('\n');
    const QByteArray foundBytes = rest.left(bytesEnd < 0 ? rest.size() : bytesEnd);
    const QString note = QString::fromUtf8(bytesEnd < 0 ? QByteArray() : rest.mid(bytesEnd + 1));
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
    if (found && foundPath != kept && name != QFileInfo(kept).fileName() + QStringLiteral(".untold") &&
        name != QFileInfo(kept).fileName() + QStringLiteral(".told") && contents(foundPath) != foundBytes)
        __builtin_trap();

    const OperationJournalStore::UntoldListing listing = store.untold(OriginalOperations::untoldPerOpen);
    bool listsKept = false;
    std::vector<OriginalOperations::UntoldJournal> told;
    for (const OperationJournalStore::Untold &untold : listing.journals) {
        if (QFileInfo(untold.path).path() != store.setAsideFolder() || (untold.note && untold.noteProblem))
            __builtin_trap();
        if (untold.path == kept) {
            listsKept = true;
            if (note.toUtf8().size() <= OperationJournalStore::maximumNoteSize &&
                (untold.note.value_or(QString()) != note || untold.noteProblem))
                __builtin_trap();
        }
        const OriginalOperations::UntoldJournal each{untold, false};
        const QString sentence = each.sentence();
        if (!sentence.contains(untold.path) || (untold.note && !sentence.contains(*untold.note)) ||
            (untold.noteProblem && !sentence.contains(*untold.noteProblem)))
            __builtin_trap();
        told.push_back(each);
    }
    if (!listsKept || listing.more != 0)
        __builtin_trap();
    OriginalOperations(OperationJournalFolders{root.path() + QStringLiteral("/Rename Operations"), folder})
        .markTold(told);
    if (!store.untold(OriginalOperations::untoldPerOpen).journals.empty())
        __builtin_trap();
    return 0;
}
