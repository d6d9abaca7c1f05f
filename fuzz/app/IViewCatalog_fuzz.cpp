// An iView catalog is outside input in a binary format: whatever its bytes, the estimate and the
// parse end with a result or the parser's own error, every thumbnail range lies inside the file,
// the notes stay within their cap and the texts within their bounds, and the records become
// items, with every text whole. The dataset oracle must answer as the decoder does.
#include "document/CatalogDocumentOpening.h"
#include "legacy/IViewCatalogParser.h"
#include "legacy/IViewDatasetTextOracle.h"
#include "legacy/IViewImporter.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkText(const std::optional<QString> &text, qsizetype bound)
{
    check(!text || text->size() <= bound);
}

// No reading lets an unpaired surrogate through: a name holding one is no name on any disk.
void checkWhole(const std::optional<QString> &text)
{
    check(!text || text->isValidUtf16());
}

void checkWhole(const QStringList &texts)
{
    for (const QString &text : texts)
        check(text.isValidUtf16());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const IViewCatalogParser parser(bytes, size % 2 == 0 ? std::optional<std::int64_t>(0) : std::nullopt);

    detail::IViewCatalogParserSteps::DatasetTextOracle oracle(bytes, bytes.size());
    for (std::int64_t start = 0; start + 1 < bytes.size() && start < 256; start += 7) {
        const std::int64_t end = std::min<std::int64_t>(bytes.size(), start + 1 + (start * 13) % 40);
        check(oracle.decodes(start, end) ==
              detail::IViewCatalogParserSteps::decodeDatasetText(QByteArrayView(bytes).sliced(start, end - start)).has_value());
    }

    IViewCatalogParseResult result;
    try {
        (void)parser.estimatedRecordCount();
        std::int64_t reported = 0;
        result = parser.parse([&](const IViewCatalogParseProgress &progress) {
            check(progress.recordsRead >= reported);
            reported = progress.recordsRead;
        });
    } catch (const IViewCatalogParserError &) {
        return 0;
    }
    check(result.diagnostics.size() <= IViewCatalogParser::maximumDiagnostics);
    check(result.records.size() <= IViewCatalogParser::maximumRecords);
    IViewImportTally tally;
    std::int64_t position = 0;
    for (const IViewCatalogRecord &record : result.records) {
        if (const auto &range = record.embeddedThumbnailRange)
            check(range->lowerBound >= 0 && range->lowerBound < range->upperBound &&
                  range->upperBound <= static_cast<std::int64_t>(size));
        if (record.embeddedThumbnail)
            check(record.embeddedThumbnail->size() <= static_cast<qsizetype>(size));
        // Path texts come from one length byte or a field of at most 255 bytes, names of a field.
        checkText(record.hfsPath, 255);
        checkText(record.filename, 512);
        checkText(record.title, 8192);
        checkText(record.caption, 8192);
        for (const auto *text : {&record.hfsPath, &record.posixPath, &record.filename, &record.shortFilename,
                                 &record.volumeName, &record.title, &record.headline, &record.caption,
                                 &record.creator, &record.copyright, &record.location, &record.city, &record.state,
                                 &record.country, &record.credit, &record.captionWriter})
            checkWhole(*text);
        for (const auto *texts : {&record.keywords, &record.people, &record.categories, &record.catalogSets,
                                  &record.hierarchicalKeywords})
            checkWhole(*texts);
        check(!record.rating || (*record.rating >= 1 && *record.rating <= 5));
        check(!record.labelIndex || (*record.labelIndex >= 0 && *record.labelIndex <= 9));
        (void)CatalogDocumentOpening::makeIViewItem(record, tally, position++,
                                                    QUrl::fromLocalFile(QStringLiteral("/nonexistent/fuzz.ivc")));
    }
    check(tally.recordCount == static_cast<std::int64_t>(result.records.size()));
    return 0;
}
