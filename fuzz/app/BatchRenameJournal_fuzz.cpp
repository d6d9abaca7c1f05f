// A rename journal is read back from the program's data folder, where anything may have been left:
// any bytes must decode or fail with the journal's own error, and what decodes must write and read
// back as itself, and the engine's record of it must hold its files and its catalog.
#include "maintenance/BatchRenameJournal.h"

#include "legacy/PondlarkCatalogSnapshot.h"
#include "maintenance/OperationJournal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const BatchRenameJournal journal = BatchRenameJournal::decoded(bytes);
        if (journal.moves.empty() || (journal.version != 1 && journal.version != 2))
            __builtin_trap();
        BatchRenameJournal written = journal;
        // The writer writes version 2 and the date in its own precision; the rest must survive,
        // in the one pretty form that the general printer gives.
        const QByteArray text = written.encoded();
        if (prettyCatalogJSON(parseCatalogJSON(text.toStdString()), true) != text.toStdString())
            __builtin_trap();
        BatchRenameJournal again;
        try {
            again = BatchRenameJournal::decoded(text);
        } catch (const BatchRenameError &) {
            __builtin_trap();
        }
        if (again.moves != journal.moves || again.references != journal.references ||
            again.catalogURL != journal.catalogURL || again.kind != journal.kind ||
            again.catalogIdentity != journal.catalogIdentity)
            __builtin_trap();
        // The engine's one record of it names every file the journal may touch and its catalog.
        const OperationJournal record = OperationJournal::of({}, journal);
        if (!record.files.empty() && !record.touchesAny(record.files))
            __builtin_trap();
        if (record.catalog.isKnown() && !record.catalog.isSameAs(record.catalog))
            __builtin_trap();
    } catch (const BatchRenameError &error) {
        if (error.errorCase() != BatchRenameError::Case::invalidJournal)
            __builtin_trap();
    }
    return 0;
}
