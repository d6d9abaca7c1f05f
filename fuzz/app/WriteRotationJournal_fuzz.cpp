// A rotation journal is read back from the program's data folder, where anything may have been
// left: any bytes must decode or fail with the journal's own error, and what decodes must write
// and read back as itself, and the engine's record of it must hold its files and its catalog.
#include "maintenance/OperationJournal.h"
#include "maintenance/WriteRotationRecords.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const WriteRotationJournal journal = WriteRotationJournal::decoded(bytes);
        if (journal.version != 1)
            __builtin_trap();
        const WriteRotationJournal again = WriteRotationJournal::decoded(journal.encoded());
        if (again.entries != journal.entries || again.catalogURL != journal.catalogURL ||
            again.backupFolders != journal.backupFolders || again.operationID != journal.operationID ||
            again.catalogIdentity != journal.catalogIdentity || again.settled != journal.settled ||
            again.undoes != journal.undoes || again.waitsForFiles != journal.waitsForFiles)
            __builtin_trap();
        // The engine's one record of it names every file the journal may touch and its catalog.
        const OperationJournal record = OperationJournal::of({}, journal);
        if (!record.files.empty() && !record.touchesAny(record.files))
            __builtin_trap();
        if (record.catalog.isKnown() && !record.catalog.isSameAs(record.catalog))
            __builtin_trap();
    } catch (const WriteRotationError &error) {
        if (error.kind() != WriteRotationError::Case::invalidJournal)
            __builtin_trap();
    }
    return 0;
}
