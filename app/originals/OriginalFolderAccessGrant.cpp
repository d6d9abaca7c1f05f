// Folder grants: made from a folder and its bookmark, cleaned, named, decoded, and read and written
// through their catalog library twin.
#include "originals/OriginalFolderAccessGrant.h"

#include "items/BrowserText.h"
#include "items/FolderPaths.h"
#include "presentations/PresentationRecordConversions.h"

#include <QFileInfo>

#include <algorithm>

namespace pondlark {

namespace {

// "=" is left out on purpose: isStrictBase64 strips the padding itself, so any "=" that still
// reaches this test makes the text invalid.
bool isBase64Letter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           (character >= '0' && character <= '9') || character == '+' || character == '/';
}

bool isStrictBase64(const QByteArray &text)
{
    // An empty text passes here and in the loops below, so an empty bookmark counts as valid.
    if (text.size() % 4 != 0)
        return false;
    qsizetype letters = text.size();
    // At most two "=" are taken off the end: "QQ==" leaves 2 letters to test, while "Q===" leaves
    // "Q=", whose "=" the loop below refuses. The letters > 0 test comes first so that an empty
    // text is never indexed at -1.
    while (letters > 0 && text.size() - letters < 2 && text[letters - 1] == '=')
        --letters;
    for (qsizetype index = 0; index < letters; ++index) {
        if (!isBase64Letter(text[index]))
            return false;
    }
    return true;
}

} // namespace

OriginalFolderAccessGrant OriginalFolderAccessGrant::made(const QUrl &folderURL, const QByteArray &bookmarkData,
                                                          CatalogTime date)
{
    // The values follow the order in which the fields are declared. Path and bookmark are both
    // strings, so swapping them would still compile.
    return {Uuid::random(), standardizedPath(folderURL), QString::fromLatin1(bookmarkData.toBase64()), date, date};
}

OriginalFolderAccessGrant OriginalFolderAccessGrant::standardized() const
{
    OriginalFolderAccessGrant copy = *this;
    copy.folderPath = standardizedPath(folderPath);
    return copy;
}

QString OriginalFolderAccessGrant::displayName() const
{
    // Standardizing comes first because fileName() is what follows the last "/", which is nothing
    // for "/photos/". The root has no name even then, so it shows as its path.
    const QString name = QFileInfo(standardizedPath(folderPath)).fileName();
    return name.isEmpty() ? folderPath : name;
}

std::optional<QByteArray> OriginalFolderAccessGrant::bookmarkData() const
{
    const QByteArray text = bookmarkDataBase64.toLatin1();
    // toLatin1 turns characters beyond Latin-1 into "?", which the alphabet test refuses.
    if (!isStrictBase64(text))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // An empty stored text gives an engaged optional holding no bytes, which callers must tell
    // apart from none.
    return decoded.decoded;
}

CatalogJSONValue OriginalFolderAccessGrant::toJSON(const CatalogJSONEncoder &encoder,
                                                   const JSONCodingPath &path) const
{
    return catalogFolderAccessGrant(*this).toJSON(encoder, path);
}

OriginalFolderAccessGrant OriginalFolderAccessGrant::fromJSON(const CatalogJSONValue &value,
                                                              const JSONCodingPath &path,
                                                              const CatalogJSONDecoder &decoder)
{
    return originalFolderAccessGrant(CatalogFolderAccessGrant::fromJSON(value, path, decoder));
}

std::vector<OriginalFolderAccessGrant> mergedFolderAccessGrants(std::vector<OriginalFolderAccessGrant> stored,
                                                                std::vector<OriginalFolderAccessGrant> added)
{
    // Grants are merged one at a time into the growing list, so two new grants for one folder
    // collapse as well: the second finds the first already appended, and its bookmark wins.
    for (OriginalFolderAccessGrant &grant : added) {
        // Letter case tells two folders apart on Linux; only the Unicode form of a name does not.
        const QString key = identityPath(grant.folderPath);
        const auto known = std::find_if(stored.begin(), stored.end(), [&](const OriginalFolderAccessGrant &kept) {
            return identityPath(kept.folderPath) == key;
        });
        if (known == stored.end()) {
            stored.push_back(std::move(grant));
        } else {
            known->bookmarkDataBase64 = std::move(grant.bookmarkDataBase64);
            // The new date is taken even when it is older than the stored one.
            known->modifiedAt = grant.modifiedAt;
        }
    }
    // This must precede the sort, which compares the paths as they stand. It also cleans stored
    // grants that no new one touched.
    for (OriginalFolderAccessGrant &grant : stored)
        grant = grant.standardized();
    // Stable, so grants whose paths compare as equal keep their merged order.
    std::stable_sort(stored.begin(), stored.end(), [](const auto &left, const auto &right) {
        return naturalCompare(left.folderPath, right.folderPath) < 0;
    });
    return stored;
}

} // namespace pondlark
