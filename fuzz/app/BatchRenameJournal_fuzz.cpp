// A rename journal is read back from the program's data folder, where anything may have been left:
// any bytes must decode or fail with the journal's own error, and what decodes must write and read
// back as itself.
#include "maintenance/BatchRenameJournal.h"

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
        // The writer writes version 2 and the date in its own precision; the rest must survive.
        const BatchRenameJournal again = BatchRenameJournal::decoded(written.encoded());
        if (again.moves != journal.moves || again.references != journal.references ||
            again.catalogURL != journal.catalogURL || again.kind != journal.kind ||
            again.catalogIdentity != journal.catalogIdentity)
            __builtin_trap();
    } catch (const BatchRenameError &error) {
        if (error.errorCase() != BatchRenameError::Case::invalidJournal)
            __builtin_trap();
    }
    return 0;
}
