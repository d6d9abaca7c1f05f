/*
 * Turns a file's general values into its two dates, and reads those values itself for local file
 * URLs only.
 */
#include "originals/FilesystemDateValues.h"

#include "platform/FileValues.h"
#include "platform/SecurityScopedBookmark.h"

namespace pondlark {

FilesystemDateValues FilesystemDateValues::fromFileValues(const FileValues &values)
{
    return {values.createdAt, values.modifiedAt};
}

FilesystemDateValues readFilesystemDateValues(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return {};
    const QString path = fileURL.toLocalFile();
    // Named so that the access lasts until the values are read; a temporary would end first.
    const SecurityScopedBookmark::ScopedAccess access(path);
    return FilesystemDateValues::fromFileValues(readFileValues(path));
}

} // namespace pondlark
