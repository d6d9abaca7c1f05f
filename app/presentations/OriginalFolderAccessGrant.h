// A remembered access grant to a folder of originals: the folder and its bookmark, as a catalog
// keeps it between sessions.
#pragma once

#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QString>

namespace pondlark {

struct OriginalFolderAccessGrant {
    Uuid id;
    QString folderPath;
    // The bookmark of the folder in standard Base64.
    QString bookmarkDataBase64;
    CatalogTime createdAt = 0;
    CatalogTime modifiedAt = 0;

    friend bool operator==(const OriginalFolderAccessGrant &, const OriginalFolderAccessGrant &) = default;
};

} // namespace pondlark
