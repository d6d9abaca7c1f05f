// The in-memory item of a window: every grid, list, filter, sort, edit and export works on these
// values. Kind tests, display texts and item equality live here too.
#pragma once

#include "items/BrowserItemMetadata.h"
#include "items/ColorLabel.h"
#include "items/CompactFileURL.h"
#include "items/MetadataSyncStatus.h"
#include "items/PresentationAssetRole.h"
#include "records/CatalogTime.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace pondlark {

// An optional value shared between copies and never changed in place: copying an item (sorting,
// snapshots, undo) then copies one pointer instead of a record of forty-two fields. A new value
// is set by assigning a whole one.
template <class T> class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : value_(std::make_shared<const T>(std::move(value))) {}
    SharedOptional(const std::optional<T> &value)
    {
        if (value)
            value_ = std::make_shared<const T>(*value);
    }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T &operator*() const { return *value_; }
    const T *operator->() const { return value_.get(); }
    void reset() { value_.reset(); }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.value_ == b.value_)
            return true;
        return a.value_ && b.value_ && *a.value_ == *b.value_;
    }

private:
    std::shared_ptr<const T> value_;
};

struct BrowserItemSource {
    enum class Kind { iViewCatalog, folderImport };
    Kind kind = Kind::folderImport;
    QString name; // the iView catalog's name; empty for a folder import

    static BrowserItemSource folderImport() { return {}; }
    static BrowserItemSource iViewCatalog(QString name) { return {Kind::iViewCatalog, std::move(name)}; }
    bool isIViewCatalog() const { return kind == Kind::iViewCatalog; }

    friend bool operator==(const BrowserItemSource &, const BrowserItemSource &) = default;
};

// The extensions, lower case, that make an item a video or a 3D model.
inline constexpr std::array<std::u16string_view, 5> browserVideoExtensions{u"mov", u"mp4", u"m4v", u"avi",
                                                                           u"wmv"};
inline constexpr std::array<std::u16string_view, 5> browserModelExtensions{u"3mf", u"usdz", u"obj", u"stl",
                                                                           u"ply"};

enum class BrowserItemOriginalStatus { available, offline, unknown };
enum class BrowserItemPreviewStatus { importedOriginal, catalogThumbnailPresent, catalogThumbnailMissing };

// "Original found", "Original offline", "Original unknown".
QString displayText(BrowserItemOriginalStatus status);
// "Imported original", "Catalog thumbnail present", "No catalog thumbnail".
QString displayText(BrowserItemPreviewStatus status);
// "Imported file", "Catalog thumb", "No catalog thumb".
QString shortText(BrowserItemPreviewStatus status);

// Stored and display texts both read back; anything else is unknown.
BrowserItemOriginalStatus parseBrowserItemOriginalStatus(const QString &storedValue);
// Long, raw and short texts read back; anything else falls back by the source and the thumbnail.
BrowserItemPreviewStatus parseBrowserItemPreviewStatus(const QString &storedValue,
                                                       const std::optional<QString> &sourceName,
                                                       bool hasCatalogThumbnail);

// The thumbnail is this half-open byte range of its file.
struct BrowserItemByteRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;
    friend bool operator==(const BrowserItemByteRange &, const BrowserItemByteRange &) = default;
};

struct BrowserItem {
    // What a walk over every item of a window reads of each (the id and where its picture comes
    // from) comes first, so that it lies in one or two cache lines instead of three or four.
    Uuid id;
    OptionalFileURL fileURL;
    OptionalFileURL thumbnailFileURL;
    OutOfLineOptional<BrowserItemByteRange> thumbnailByteRange;
    OutOfLineOptional<QUrl> presentationAssetFileURL;
    BrowserItemOriginalStatus originalStatus = BrowserItemOriginalStatus::unknown;
    BrowserItemPreviewStatus previewStatus = BrowserItemPreviewStatus::importedOriginal;
    std::optional<PresentationAssetRole> presentationAssetRole;
    OutOfLineOptional<QByteArray> thumbnailData;
    OutOfLineOptional<Uuid> representedCatalogItemID;
    QString title;
    QString subtitle;
    OptionalText volumeName;
    OptionalText originalRelativePath;
    BrowserItemSource source;
    std::int64_t rating = 0;
    std::optional<ColorLabel> colorLabel;
    OptionalText labelText;
    QStringList keywords;
    QStringList people;
    QStringList categories;
    QStringList catalogSets;
    FlatMap<QString, std::int64_t> catalogSetSortIndexes;
    QStringList hierarchicalKeywords;
    OptionalText sidecarPath;
    MetadataSyncStatus metadataSyncStatus = MetadataSyncStatus::inSync;
    OptionalDouble sidecarLastReadAt;
    OptionalDouble sidecarLastWrittenAt;
    OptionalDouble sidecarModifiedAt;
    OptionalDouble metadataModifiedAt;
    OptionalDouble filesystemCreatedAt;
    OptionalText originalContentSHA256;
    OptionalDouble filesystemModifiedAt;
    std::int64_t rotationDegrees = 0;
    bool isFlippedHorizontally = false;
    bool isFlippedVertically = false;
    SharedOptional<BrowserItemMetadata> metadata;
    OptionalText metadataLoadError;
    // Stored metadata this program could not read, kept byte for byte so that a save writes it
    // back unchanged while metadata stays absent.
    OutOfLineOptional<QByteArray> undecodedMetadataJSON;
    OptionalText notes;

    // Lower-cased extension of fileURL, else of subtitle, else of title; empty when none has one.
    QString fileExtension() const;
    bool hasFileExtension(std::initializer_list<std::u16string_view> lowercaseExtensions) const;
    bool isImage() const;
    bool isVideo() const;
    bool isAudio() const;
    bool is3DModel() const;
    // A video whose own file the player cannot play.
    bool isUnplayableVideo() const;

    QString kindDisplayName() const;
    QString colorLabelDisplayName() const;
    QString rotationText() const;
    QString flipText() const;
    QString dimensionsText() const;
    std::optional<QString> cameraText() const;
    QString statusSummaryText() const;
    QString statusDetailText(bool originalMissing) const;
    // What a card and its tooltip say of the item. A file whose picture cannot be made says so
    // first; then the original's state, but only once a check of the disk has run (the stored
    // state is what a past session saw); none: nothing to say.
    struct CardFacts {
        bool isMissingOriginal = false;
        bool isOriginalChecked = false;
        bool cannotBeShown = false;
    };
    std::optional<QString> cardStatusText(const CardFacts &facts) const;
    // The original's state alone, as the list's Original column and the panel's Original row say
    // it (a card says it after the preview state of an iView item): a picture that cannot be read,
    // else missing, else the stored status. isOriginalChecked takes no part.
    QString originalStateText(const CardFacts &facts) const;

    // Capture date, else metadata creation, file creation, metadata modification, file modification.
    std::optional<CatalogTime> sortDate() const;
    // The original lies in the folder or below it; case and diacritics are folded.
    bool isInFolderTree(const QString &folderPath) const;

    // The path of fileURL, else the metadata's source path, else subtitle.
    QString pathText() const;

    // originalRelativePath takes no part, and metadata compares by its UI signature.
    friend bool operator==(const BrowserItem &, const BrowserItem &);
};

// The path of the folder that holds a file ("/" for a file at the root).
QString folderPathOfFile(const QUrl &fileURL);
// The same for a URL that is present, read from the parts it is held in where it can be: a walk of
// a large catalog's folders then makes no URL for each item.
QString folderPathOfFile(const OptionalFileURL &fileURL);
// Folded in the root locale, lower case, trailing "/" removed while longer than one character:
// the key by which folders match.
QString folderKey(const QString &folderPath);
// The key with a trailing "/", for "lies below" tests.
bool folderKeyIsWithin(const QString &key, const QString &ancestorKey);

} // namespace pondlark
