// A remembered access grant to a folder of originals: the folder and its bookmark, as a catalog
// keeps it between sessions.
#pragma once

#include "records/CatalogJSON.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark {

struct OriginalFolderAccessGrant {
    Uuid id;
    QString folderPath;
    // The bookmark of the folder in standard Base64.
    QString bookmarkDataBase64;
    CatalogTime createdAt = 0;
    CatalogTime modifiedAt = 0;

    // A new grant under a new identifier: the folder's standardized path, the bookmark in Base64
    // without line breaks, both dates the given one.
    static OriginalFolderAccessGrant made(const QUrl &folderURL, const QByteArray &bookmarkData, CatalogTime date);

    // The folder path cleaned as a path (never read as a URL): ".", ".." and a trailing "/" gone.
    OriginalFolderAccessGrant standardized() const;
    // The folder's last path component, else the whole path.
    QString displayName() const;
    // The bookmark; none unless the text is strict Base64: the standard alphabet, "=" only as the
    // padding at the end, a length that is a multiple of four, no white space.
    std::optional<QByteArray> bookmarkData() const;

    // All five keys are written and all five are required.
    CatalogJSONValue toJSON(const CatalogJSONEncoder &encoder, const JSONCodingPath &path = {}) const;
    static OriginalFolderAccessGrant fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path,
                                              const CatalogJSONDecoder &decoder);

    friend bool operator==(const OriginalFolderAccessGrant &, const OriginalFolderAccessGrant &) = default;
};

// The stored grants with the new ones merged in: a new grant for a folder already granted takes
// over its bookmark and modification date and keeps the stored identifier and creation date; any
// other is appended. Folders are told apart by their path after NFC, as Linux file systems keep
// letter case apart; every path comes out standardized, the list in natural order of paths.
std::vector<OriginalFolderAccessGrant> mergedFolderAccessGrants(std::vector<OriginalFolderAccessGrant> stored,
                                                                std::vector<OriginalFolderAccessGrant> added);

} // namespace pondlark
