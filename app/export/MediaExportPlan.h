// A media export before anything is written: what happens to each chosen item, and the clean,
// unique name each written file gets in the destination folder.
#pragma once

#include "export/ExportImageConversion.h"
#include "records/Uuid.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace pondlark {

struct BrowserItem;

enum class MediaExportMode { originals, converted };
enum class MediaExportNamingStyle { originalFilename, sequenceAndTitle };
enum class MediaExportKind { image, movie, audio, pdf, model3D, other };

QString rawValue(MediaExportMode mode);
QString rawValue(MediaExportNamingStyle style);
std::optional<MediaExportNamingStyle> namingStyleFromRawValue(const QString &text);

MediaExportKind mediaExportKindForItem(const BrowserItem &item);
// "3 items: 2 images, 1 movie"; "0 items" for none.
QString mediaExportSummaryText(const std::vector<MediaExportKind> &kinds);

struct MediaExportMetadataFields {
    std::optional<int> rating;
    QStringList keywords;
    std::optional<QString> title;
    std::optional<QString> notes;
    friend bool operator==(const MediaExportMetadataFields &, const MediaExportMetadataFields &) = default;

    static MediaExportMetadataFields forItem(const BrowserItem &item);
    // Exiv2 keys to values, as the conversion writes them over the original's IPTC values.
    QVariantMap iptcProperties() const;
};

struct MediaExportEntry {
    Uuid itemID;
    std::optional<QString> sourcePath;
    QString originalFilename;
    QString title;
    MediaExportKind kind = MediaExportKind::other;
    int rotationDegrees = 0;
    bool flippedHorizontally = false;
    bool flippedVertically = false;
    MediaExportMetadataFields fields;
    friend bool operator==(const MediaExportEntry &, const MediaExportEntry &) = default;

    static MediaExportEntry forItem(const BrowserItem &item);
};

struct MediaExportOptions {
    MediaExportMode mode = MediaExportMode::originals;
    ExportImageConversion conversion;
    bool includesMetadata = true;
    MediaExportNamingStyle naming = MediaExportNamingStyle::originalFilename;
    friend bool operator==(const MediaExportOptions &, const MediaExportOptions &) = default;
};

struct MediaExportAction {
    enum class Case { copyUnchanged, unavailable, copy, convert };
    Case kind = Case::copy;
    QString reason; // only for copyUnchanged and unavailable
    friend bool operator==(const MediaExportAction &, const MediaExportAction &) = default;
};

struct MediaExportPlannedFile {
    MediaExportEntry entry;
    MediaExportAction action;
    QString fileName; // empty for an unavailable original
};

struct MediaExportPlan {
    MediaExportOptions options;
    QString destination;
    std::vector<MediaExportPlannedFile> files;

    // Reads the file system; stops early (keeping the entries examined) once a stop is requested.
    static MediaExportPlan build(const std::vector<MediaExportEntry> &entries, const MediaExportOptions &options,
                                 const QString &destination, std::stop_token stop = {});
    // None when the original can be exported, else why not.
    static std::optional<QString> unavailableReason(const std::optional<QString> &path);

    int unavailableCount() const;
    int copiedUnchangedCount() const;
};

namespace MediaExportNaming {

struct Input {
    QString originalFilename;
    QString title;
    QString fileExtension; // without the dot, possibly empty
    friend bool operator==(const Input &, const Input &) = default;
};

// (stem, extension): "archive.tar.gz" gives ("archive.tar", "gz"); ".hidden" has no extension.
std::pair<QString, QString> splitExtension(const QString &name);
QString sanitizedComponent(const QString &text);
QStringList baseNames(const std::vector<Input> &inputs, MediaExportNamingStyle style);
// "stem.ext", or "stem n.ext" for a number from 2 on; the stem gives way so that the name fits
// in NAME_MAX bytes.
QString numberedName(const QString &stem, qint64 number, const QString &extension);
// The key by which two names collide in a folder: canonical composition, lower case.
QString comparisonKey(const QString &name);
// The first free name for the base; its key is added to usedKeys.
QString uniqueName(const Input &input, const QString &base, QSet<QString> &usedKeys);

} // namespace MediaExportNaming

} // namespace pondlark
