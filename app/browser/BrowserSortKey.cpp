// Titles of the browser's sort orders.
#include "browser/BrowserSortKey.h"

namespace pondlark {

// Shown text only: the texts a key is stored by are in StoredTexts<BrowserSortKey>, so a title can
// be reworded here without touching stored values. The switch names all 25 enumerators and has no
// default, which lets a compiler that checks switches over enums warn when a new key has no title.
QString displayTitle(BrowserSortKey key)
{
    switch (key) {
    // Title and stored text differ here: this key is stored as "manual" but shown as "Catalog
    // Order".
    case BrowserSortKey::manual:
        return QStringLiteral("Catalog Order");
    case BrowserSortKey::random:
        return QStringLiteral("Random");
    case BrowserSortKey::fileName:
        return QStringLiteral("File Name");
    case BrowserSortKey::date:
        return QStringLiteral("Date");
    case BrowserSortKey::captureDate:
        return QStringLiteral("Capture Date");
    case BrowserSortKey::createdDate:
        return QStringLiteral("Created Date");
    case BrowserSortKey::modifiedDate:
        return QStringLiteral("Modified Date");
    case BrowserSortKey::fileSize:
        return QStringLiteral("File Size");
    case BrowserSortKey::dimensions:
        return QStringLiteral("Dimensions");
    // The title drops the "pixel" of the stored text, so "pixelWidth" is shown as "Width";
    // pixelHeight does the same.
    case BrowserSortKey::pixelWidth:
        return QStringLiteral("Width");
    case BrowserSortKey::pixelHeight:
        return QStringLiteral("Height");
    case BrowserSortKey::rating:
        return QStringLiteral("Rating");
    case BrowserSortKey::label:
        return QStringLiteral("Label");
    case BrowserSortKey::fileType:
        return QStringLiteral("File Type");
    case BrowserSortKey::path:
        return QStringLiteral("Path");
    case BrowserSortKey::volume:
        return QStringLiteral("Volume");
    case BrowserSortKey::originalStatus:
        return QStringLiteral("Original Status");
    case BrowserSortKey::catalogSet:
        return QStringLiteral("Catalog Set");
    case BrowserSortKey::keyword:
        return QStringLiteral("Keyword");
    case BrowserSortKey::people:
        return QStringLiteral("People");
    case BrowserSortKey::place:
        return QStringLiteral("Place");
    case BrowserSortKey::creator:
        return QStringLiteral("Creator");
    case BrowserSortKey::camera:
        return QStringLiteral("Camera");
    case BrowserSortKey::software:
        return QStringLiteral("Software");
    case BrowserSortKey::aiGenerator:
        return QStringLiteral("AI Generator");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // caller then gets a null QString, for which isEmpty() is true.
    return {};
}

} // namespace pondlark
