// Fact lines of a compared image and the comparison state built from the browser's items.
#include "comparison/ImageComparisonDetails.h"

#include "items/BrowserText.h"

#include <QFileInfo>

namespace pondlark {

namespace {

// A value counts when something is left after trimming, but is shown as recorded.
std::optional<QString> recorded(const std::optional<QString> &value)
{
    return trimmedOrAbsent(value) ? value : std::nullopt;
}

} // namespace

QString ImageComparisonDetails::filenameOf(const BrowserItem &item)
{
    // An item with a file URL returns here even if the URL yields an empty name; the later sources
    // stand in for a missing URL, not for an empty name.
    if (item.fileURL)
        return item.fileURL->fileName();
    if (item.metadata && item.metadata->sourcePath)
        return QFileInfo(*item.metadata->sourcePath).fileName();
    return item.title;
}

ImageComparisonDetails::ImageComparisonDetails(const BrowserItem &item)
{
    // Points into the item, so it is used only within this constructor; every fact below has to
    // cope with it being null.
    const BrowserItemMetadata *metadata = item.metadata ? &*item.metadata : nullptr;
    filename = filenameOf(item);

    // A missing side reads as 0 and fails the test, so both sides must be recorded and at least 1:
    // 1920 and 1080 give "1920 × 1080 px", while 1920 without a height gives the fallback text.
    if (metadata && metadata->pixelWidth.value_or(0) >= 1 && metadata->pixelHeight.value_or(0) >= 1)
        dimensions = QString::number(*metadata->pixelWidth) + QStringLiteral(" \u00D7 ") +
                     QString::number(*metadata->pixelHeight) + QStringLiteral(" px");
    else
        dimensions = QStringLiteral("Original dimensions not recorded");

    const auto generatorValue = metadata ? recorded(metadata->aiGenerator) : std::nullopt;
    generator = generatorValue.value_or(QStringLiteral("Generator not recorded"));
    const auto promptValue = metadata ? recorded(metadata->aiPrompt) : std::nullopt;
    prompt = promptValue.value_or(QStringLiteral("Prompt not recorded"));
    // No placeholder here, unlike the generator and prompt: an unrecorded source stays absent.
    source = metadata ? recorded(metadata->aiMetadataSource) : std::nullopt;
}

std::optional<ImageComparisonState> imageComparisonState(const std::vector<BrowserItem> &items,
                                                         const std::unordered_set<Uuid> &selectedItemIDs,
                                                         const std::optional<Uuid> &referenceItemID)
{
    std::vector<Uuid> imageIDs;
    imageIDs.reserve(items.size());
    // Other kinds of item are skipped, and the images keep the order they have in items.
    for (const BrowserItem &item : items)
        if (item.isImage())
            imageIDs.push_back(item.representedCatalogItemID.value_or(item.id));
    return ImageComparisonState::make(imageIDs, selectedItemIDs, referenceItemID);
}

} // namespace pondlark
