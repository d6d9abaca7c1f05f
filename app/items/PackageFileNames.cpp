// Package file names.
#include "items/PackageFileNames.h"

namespace pondlark::PackageFileNames {

// Recognises package file names by shape alone, without touching the disk: isSaveInstalledName
// strips the extension and tests both halves of the stem with isUuidText.
bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    const auto *c = reinterpret_cast<const char16_t *>(text.utf16());
    if (c[8] != u'-' || c[13] != u'-' || c[18] != u'-' || c[23] != u'-')
        return false;
    bool hex = true;
    for (qsizetype index = 0; index < 36; ++index) {
        if (index == 8 || index == 13 || index == 18 || index == 23)
            continue;
        // A to F and a to f alike once bit 5 is set.
        const char16_t folded = c[index] | 0x20;
        // Digits are tested unfolded, since setting bit 5 would turn control character 0x10 into
        // "0".
        hex &= (c[index] >= u'0' && c[index] <= u'9') || (folded >= u'a' && folded <= u'f');
    }
    return hex;
}

QStringView withoutExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

bool isSaveInstalledName(QStringView name)
{
    const QStringView stem = withoutExtension(name);
    // 36 + 1 + 36 characters make 73; testing the size first keeps the slices and at(36) in
    // bounds.
    return stem.size() == 73 && isUuidText(stem.left(36)) && stem.at(36) == u'-' && isUuidText(stem.right(36));
}

} // namespace pondlark::PackageFileNames
