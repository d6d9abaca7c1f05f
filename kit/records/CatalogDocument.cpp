// Folder grants: the standard form of their paths and their JSON form.
#include "records/CatalogDocument.h"

#include <filesystem>
#include <system_error>

namespace pondlark {

// Makes the path absolute against the current directory, then normalises its text without
// requiring the folder to exist. With /home/a as current directory, "../b/" becomes "/home/b", and
// an empty path becomes "/home/a".
std::string CatalogFolderAccessGrant::standardizedFolderPath(const std::string &folderPath)
{
    std::filesystem::path path(folderPath);
    if (!path.is_absolute()) {
        // The error code form avoids an exception; if the current directory cannot be read, the
        // path stays relative and is still normalised.
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (!error)
            path = current / path;
    }
    // Purely lexical: symbolic links are kept as the user granted them.
    std::string text = path.lexically_normal().string();
    // Normalising keeps a final separator, so it is removed here. The size check preserves the
    // root "/".
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Returns a changed copy; the identifier, bookmark and both dates stay as they were.
CatalogFolderAccessGrant CatalogFolderAccessGrant::standardized() const
{
    CatalogFolderAccessGrant copy = *this;
    copy.folderPath = standardizedFolderPath(folderPath);
    return copy;
}

// Writes the path exactly as held; call standardized() first if the standard form is wanted.
CatalogJSONValue CatalogFolderAccessGrant::toJSON(const CatalogJSONEncoder &encoder,
                                                  const JSONCodingPath &path) const
{
    JSONObjectWriter writer(encoder, path);
    writer.setUuid("id", id);
    writer.setString("folderPath", folderPath);
    writer.setString("bookmarkDataBase64", bookmarkDataBase64);
    writer.setDate("createdAt", createdAt);
    writer.setDate("modifiedAt", modifiedAt);
    return writer.finish();
}

// All five members are required, and the path is taken as stored without being standardised.
CatalogFolderAccessGrant CatalogFolderAccessGrant::fromJSON(const CatalogJSONValue &value,
                                                            const JSONCodingPath &path,
                                                            const CatalogJSONDecoder &decoder)
{
    const JSONObjectReader reader(value, path, decoder);
    CatalogFolderAccessGrant grant;
    grant.id = reader.requiredUuid("id");
    grant.folderPath = reader.requiredString("folderPath");
    grant.bookmarkDataBase64 = reader.requiredString("bookmarkDataBase64");
    grant.createdAt = reader.requiredDate("createdAt");
    grant.modifiedAt = reader.requiredDate("modifiedAt");
    return grant;
}

} // namespace pondlark
