// A collection export names its copies from what the catalog and the file system hold and from a
// template the user types: planning must take any text, fail only with its own message, and never
// give two copies names that collide in one folder or a name that its own check refuses. The media
// export names its files from the same texts, and never with a character that check refuses.
#include "export/CollectionExportPlan.h"
#include "export/MediaExportPlan.h"
#include "items/NameCharacters.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    // The first line is the template (none when empty), then one title or file name per line;
    // a line starting with "/" is a file location that does not exist.
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split(u'\n');
    if (lines.size() > 200)
        return 0;
    CollectionExportRequest request;
    request.destination = QStringLiteral("/nonexistent-pondlark-fuzz-destination");
    request.name = QStringLiteral("Export");
    if (!lines.front().isEmpty())
        request.templateText = lines.front();
    request.padding = 1 + int(size % 12);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = lines[index];
        if (lines[index].startsWith(u'/'))
            item.fileURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent-pondlark-fuzz") + lines[index]);
        request.source.items.push_back(std::move(item));
    }
    std::vector<MediaExportNaming::Input> inputs;
    for (qsizetype index = 1; index < lines.size(); ++index)
        inputs.push_back({lines[index], lines[index], QStringLiteral("jpg")});
    for (const MediaExportNamingStyle style :
         {MediaExportNamingStyle::originalFilename, MediaExportNamingStyle::sequenceAndTitle}) {
        for (const QString &name : MediaExportNaming::baseNames(inputs, style)) {
            if (name.isEmpty() || holdsForbiddenNameCharacter(name) || name.contains(u'/') || name.contains(u':'))
                __builtin_trap();
        }
    }
    try {
        validateCollectionExportName(lines.front());
    } catch (const CollectionExportFailure &) {
    }
    try {
        const CollectionExportPreflight plan = validateCollectionExport(request);
        QSet<QString> keys;
        for (const CollectionExportFile &file : plan.files) {
            validateCollectionExportName(file.exportedName);
            if (!file.issue)
                __builtin_trap(); // nothing here exists
            const QString key = MediaExportNaming::comparisonKey(file.exportedName);
            if (keys.contains(key))
                __builtin_trap();
            keys.insert(key);
        }
    } catch (const CollectionExportFailure &) {
    }
    return 0;
}
