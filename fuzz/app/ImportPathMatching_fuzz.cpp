// Catalog paths come from catalogs made elsewhere (the Mac writes decomposed names): whatever
// they hold, path keys must be stable, a file must match the catalog item that names it in any
// canonically equivalent form, and the exclusion rule must agree with a plain component scan. The
// new item of a found file is the same whether it is made from the file's URL or from the path
// the URL was made from.
//
// Input: UTF-8 text; up to the first U+0000 the catalog package's path, then paths separated by
// line feeds, each made into a catalog item and into a newly found file.
#include "import/CollectedMediaURL.h"
#include "import/ImportPathPartition.h"
#include "items/FolderPaths.h"
#include "items/ImportPathExclusion.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

using namespace pondlark;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    item.title = path.section(u'/', -1);
    item.subtitle = path.section(u'/', 0, -2);
    return item;
}

bool scanSaysBundle(const QString &path)
{
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        const qsizetype dot = component.lastIndexOf(u'.');
        if (dot >= 0 && ImportPathExclusion::excludedBundleExtensions().contains(component.sliced(dot + 1).toLower()))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype separator = input.indexOf(QChar(0));
    const QString package = separator < 0 ? QString() : input.first(separator);
    const QStringList paths = (separator < 0 ? input : input.sliced(separator + 1)).split(u'\n', Qt::SkipEmptyParts);

    const ImportPathExclusion exclusion(package.startsWith(u'/') ? std::optional(QUrl::fromLocalFile(package))
                                                                 : std::nullopt);
    std::vector<BrowserItem> existing;
    std::vector<BrowserItem> found;
    for (const QString &raw : paths) {
        if (!raw.startsWith(u'/') || raw.contains(QChar(0)))
            continue;
        const QString path = standardizedPath(raw);
        // The catalog names the file decomposed, the disk composed.
        existing.push_back(itemAt(path.normalized(QString::NormalizationForm_D)));
        found.push_back(itemAt(path.normalized(QString::NormalizationForm_C)));

        const QString key = ImportPathPartition::pathKey(found.back());
        check(ImportPathPartition::pathKey(itemAt(key)) == key);
        const QStringList candidates = ImportPathPartition::candidatePaths(existing.back());
        check(QSet<QString>(candidates.begin(), candidates.end()).size() == candidates.size());

        CollectedMedia media;
        media.files.push_back({QUrl::fromLocalFile(path), {CatalogTime(1), std::nullopt}});
        media.localPaths.push_back(path);
        BrowserItem fromPath = browserItemForCollectedURL(media, 0);
        const BrowserItem fromURL = browserItemForCollectedURL(media.files[0].url, media.files[0].dates);
        check(*fromPath.fileURL == *fromURL.fileURL &&
              fromPath.fileURL->toString(QUrl::FullyEncoded) == media.files[0].url.toString(QUrl::FullyEncoded) &&
              fromPath.fileURL->fileName() == media.files[0].url.fileName());
        fromPath.id = fromURL.id;
        check(fromPath == fromURL);

        const bool excluded = exclusion.excludesPath(path);
        check(!scanSaysBundle(path) || excluded);
        if (exclusion.catalogPackageURL && excluded && !scanSaysBundle(path))
            check(exclusion.isInsideCatalog(path) ||
                  path.normalized(QString::NormalizationForm_C) ==
                      exclusion.catalogPackageURL->toLocalFile().normalized(QString::NormalizationForm_C));
        if (exclusion.catalogPackageURL)
            check(exclusion.excludesPath(standardizedPath(exclusion.catalogPackageURL->toLocalFile() + QStringLiteral("/x.jpg"))));
    }

    const auto index = ImportPathPartition::existingItemIDsByPath(existing, [] { return false; });
    check(index.has_value());
    const QSet<QString> keys(index->keyBegin(), index->keyEnd());
    const auto partition = ImportPathPartition::make(found, keys, [] { return false; });
    check(partition.has_value());
    // Every found file is a decomposed catalog item's, so none is new.
    check(partition->newElements.empty());
    check(std::int64_t(partition->existingElements.size()) + partition->withinBatchDuplicateCount ==
          std::int64_t(found.size()));
    return 0;
}
