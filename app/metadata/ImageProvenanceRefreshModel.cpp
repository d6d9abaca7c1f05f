// The identity check before and after the read keeps a rewrite in the middle from pairing the
// old file's fingerprint with the new file's metadata.
#include "metadata/ImageProvenanceRefreshModel.h"

#include "metadata/BrowserItemMetadataLoading.h"
#include "metadata/C2PAProvenanceService.h"
#include "metadata/SourceAttributedAssessment.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedBookmark.h"

#include <exception>

namespace pondlark::ImageProvenanceRefreshModel {
namespace {

std::optional<BrowserItemMetadata> loadProvenanceMetadata(const QUrl &url, const QString &fingerprint,
                                                          const std::optional<BrowserItemMetadata> &current)
{
    BrowserItemMetadata read = scanEmbeddedMetadata(url.toLocalFile());
    AIProvenanceImport empty;
    empty.version = 1;
    AIProvenanceImport import = read.provenanceImport.value_or(std::move(empty));
    BrowserItemMetadata base = current.value_or(std::move(read));
    sourceAttributedAssessment(base, import, fingerprint.toStdString(), std::nullopt);
    return base;
}

} // namespace

BrowserItem readProvenance(const BrowserItem &item, const std::function<bool()> &isCancelled)
{
    if (!item.fileURL || (isCancelled && isCancelled()))
        return item;
    if (!item.isImage())
        return item;
    const QUrl url = *item.fileURL;
    const QString path = url.toLocalFile();
    const SecurityScopedBookmark::ScopedAccess access(path);
    if (isCancelled && isCancelled())
        return item;
    const std::optional<QString> identity = C2PAProvenanceService::provenanceFileVersionKey(url);
    // The fingerprint opens the file as a regular file: anything else is not read further.
    const std::optional<QString> fingerprint = C2PAProvenanceService::provenanceQuickFingerprint(url);
    if (!identity || !fingerprint || !RegularFile::open(path))
        return item;
    std::optional<BrowserItemMetadata> metadata;
    try {
        std::optional<BrowserItemMetadata> current;
        if (item.metadata)
            current = *item.metadata;
        metadata = loadProvenanceMetadata(url, *fingerprint, current);
    } catch (const std::exception &) {
        return item;
    }
    if (isCancelled && isCancelled())
        return item;
    if (C2PAProvenanceService::provenanceFileVersionKey(url) != identity)
        return item;
    BrowserItem result = item;
    result.metadata = std::move(*metadata);
    return result;
}

} // namespace pondlark::ImageProvenanceRefreshModel
