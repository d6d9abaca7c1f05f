// A rotation journal is read back from the program's data folder, where anything may have been
// left: any bytes must decode or fail with the journal's own error, and what decodes must write
// and read back as itself.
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
            again.catalogIdentity != journal.catalogIdentity)
            __builtin_trap();
    } catch (const WriteRotationError &error) {
        if (error.kind() != WriteRotationError::Case::invalidJournal)
            __builtin_trap();
    }
    return 0;
}
