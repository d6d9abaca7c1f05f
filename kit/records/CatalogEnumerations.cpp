// Stored and display texts of the item statuses, the JSON form of an item's source, and file
// stamps of catalog databases.
#include "records/CatalogEnumerations.h"

#include <sys/stat.h>

namespace pondlark {

namespace {

// These two keys serve both the stored kind text and the JSON case names, so changing one affects
// both forms.
constexpr std::string_view folderImportKey = "folderImport";
constexpr std::string_view iViewCatalogKey = "iViewCatalog";

} // namespace

std::string_view CatalogItemSource::storedKind() const
{
    return kind == Kind::iViewCatalog ? iViewCatalogKey : folderImportKey;
}

// Any text other than the iView key, even an unfamiliar one, gives a folder import, and the name
// is then ignored. An iView source without a name gets the placeholder text.
CatalogItemSource CatalogItemSource::fromStoredKind(std::string_view kind,
                                                    const std::optional<std::string> &name)
{
    if (kind == iViewCatalogKey)
        return iViewCatalog(name.value_or("Saved iView catalog"));
    return folderImport();
}

// The case name is the single key and its payload an object: {"iViewCatalog": {"_0": "Trips"}}
// with a name, {"folderImport": {}} without one.
CatalogJSONValue CatalogItemSource::toJSON() const
{
    CatalogJSONObject payload;
    if (kind == Kind::iViewCatalog)
        payload.emplace("_0", CatalogJSONValue::string(name));
    CatalogJSONObject object;
    object.emplace(std::string(storedKind()), CatalogJSONValue::object(std::move(payload)));
    return CatalogJSONValue::object(std::move(object));
}

// Reads the form toJSON() writes and is stricter than fromStoredKind(): an unknown kind is an
// error here, not a folder import.
CatalogItemSource CatalogItemSource::fromJSON(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const CatalogJSONObject &object = json::decodeObject(value, path);
    // Keys other than the two case names are ignored, so only these count towards "exactly one".
    const auto folder = object.find(folderImportKey);
    const auto iView = object.find(iViewCatalogKey);
    const bool hasFolder = folder != object.end();
    const bool hasIView = iView != object.end();
    // Equal flags mean neither or both case names are present, and both situations are rejected.
    if (hasFolder == hasIView) {
        throw CatalogDecodingError(CatalogDecodingError::Case::typeMismatch, path,
                                   "Invalid number of keys found, expected one.");
    }
    JSONCodingPath casePath = path;
    if (hasIView) {
        casePath.emplace_back(iViewCatalogKey);
        const JSONObjectReader payload(iView->second, std::move(casePath), CatalogJSONDecoder::catalog());
        return iViewCatalog(payload.requiredString("_0"));
    }
    casePath.emplace_back(folderImportKey);
    // The result is dropped; the call is there to check that the payload is an object, although a
    // folder import takes nothing from it.
    json::decodeObject(folder->second, casePath);
    return folderImport();
}

// These sentences are also accepted as stored values by parseCatalogPreviewStatus(), so rewording
// one changes what can be read back.
std::string_view displayText(CatalogPreviewStatus status)
{
    switch (status) {
    case CatalogPreviewStatus::importedOriginal:
        return "Imported original";
    case CatalogPreviewStatus::catalogThumbnailPresent:
        return "Catalog thumbnail present";
    case CatalogPreviewStatus::catalogThumbnailMissing:
        return "No catalog thumbnail";
    }
    // Reached only by a value outside the enumerators; the result is then an empty view.
    return {};
}

std::string_view shortLabel(CatalogPreviewStatus status)
{
    switch (status) {
    case CatalogPreviewStatus::importedOriginal:
        return "Imported file";
    case CatalogPreviewStatus::catalogThumbnailPresent:
        return "Catalog thumb";
    case CatalogPreviewStatus::catalogThumbnailMissing:
        return "No catalog thumb";
    }
    return {};
}

std::string_view displayText(CatalogOriginalStatus status)
{
    switch (status) {
    case CatalogOriginalStatus::available:
        return "Original found";
    case CatalogOriginalStatus::offline:
        return "Original offline";
    case CatalogOriginalStatus::unknown:
        return "Original unknown";
    }
    return {};
}

// Tries the stored text, the display text and the short label of each status, so "Catalog thumb"
// gives catalogThumbnailPresent. The match is exact, including case. Text that fits none is
// replaced by a status worked out from the item.
CatalogPreviewStatus parseCatalogPreviewStatus(std::string_view storedValue, const CatalogItemSource &source,
                                               bool hasCatalogThumbnail)
{
    for (const auto &[status, stored] : StoredTexts<CatalogPreviewStatus>::table) {
        if (storedValue == stored || storedValue == displayText(status) || storedValue == shortLabel(status))
            return status;
    }
    // The source decides before the thumbnail flag: a folder import is an imported original
    // whether or not a thumbnail exists.
    if (source.kind == CatalogItemSource::Kind::folderImport)
        return CatalogPreviewStatus::importedOriginal;
    return hasCatalogThumbnail ? CatalogPreviewStatus::catalogThumbnailPresent
                               : CatalogPreviewStatus::catalogThumbnailMissing;
}

// Accepts stored or display text; these statuses have no short label. Anything else becomes
// unknown, as there is nothing to infer the status from.
CatalogOriginalStatus parseCatalogOriginalStatus(std::string_view storedValue)
{
    for (const auto &[status, stored] : StoredTexts<CatalogOriginalStatus>::table) {
        if (storedValue == stored || storedValue == displayText(status))
            return status;
    }
    return CatalogOriginalStatus::unknown;
}

std::optional<CatalogFileStamp> CatalogFileStamp::ofFile(const std::filesystem::path &file)
{
    struct stat attributes {};
    // Any failure gives no stamp, so a missing file and an unreadable folder look the same to the
    // caller. Links are followed, so the stamp describes the target.
    if (::stat(file.c_str(), &attributes) != 0)
        return std::nullopt;
    // Joins whole seconds and nanoseconds into one number: 10 s and 500000000 ns give 10.5. For
    // present-day times a double cannot hold single nanoseconds, so very close changes can share a
    // time; the size helps tell them apart.
    const CatalogTime modified = static_cast<double>(attributes.st_mtim.tv_sec) +
                                 static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9;
    return CatalogFileStamp{modified, static_cast<std::int64_t>(attributes.st_size)};
}

// Stamps the one database file inside the package folder; changes to other files there do not show
// in it.
std::optional<CatalogFileStamp> CatalogFileStamp::ofDatabase(const std::filesystem::path &package)
{
    return ofFile(package / "catalog.sqlite");
}

} // namespace pondlark
