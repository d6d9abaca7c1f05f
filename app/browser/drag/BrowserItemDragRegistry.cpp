// The drag-out registry of the browser.
#include "browser/drag/BrowserItemDragRegistry.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "items/FolderPaths.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <memory>

namespace pondlark {
namespace {

// Prepares what a drag out of the browser offers and recognizes the same files when they are
// dropped back. A drag picks one file per item, registers the files' paths with their item IDs,
// and returns data whose providers do the costly work when asked. One payload is kept for the
// whole process: each new drag replaces it, and it expires after payloadLifetime. Thumbnails are
// registered under paths that may not exist yet, so naming a file and writing it must agree on the
// file name.
std::optional<BrowserItemDragRegistry::DragPayload> &storedPayload()
{
    static std::optional<BrowserItemDragRegistry::DragPayload> payload;
    return payload;
}

// A null pointer means that no folder was installed and the shared one is used.
DragImageFolder *&installedFolder()
{
    static DragImageFolder *folder = nullptr;
    return folder;
}

DragImageFolder &dragImageFolder()
{
    if (DragImageFolder *folder = installedFolder())
        return *folder;
    return DragImageFolder::shared();
}

bool fileExists(const QUrl &url)
{
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

std::optional<QByteArray> thumbnailBytes(const BrowserItem &item)
{
    // Bytes already in memory win over the thumbnail file, and the byte range applies to the file
    // alone.
    if (item.thumbnailData)
        return *item.thumbnailData;
    if (!item.thumbnailFileURL || !item.thumbnailFileURL->isLocalFile())
        return std::nullopt;
    QFile file;
    if (!RegularFile::openInto(item.thumbnailFileURL->toLocalFile(), file))
        return std::nullopt;
    if (!item.thumbnailByteRange)
        return file.readAll();
    const BrowserItemByteRange range = *item.thumbnailByteRange;
    // The range is half open: 100 to 150 reads 50 bytes from offset 100. A reversed range is
    // refused here, before its negative length could reach read.
    if (range.lowerBound < 0 || range.upperBound < range.lowerBound || !file.seek(range.lowerBound))
        return std::nullopt;
    QByteArray bytes = file.read(range.upperBound - range.lowerBound);
    // read gives an empty array both for a failure and for an empty range; the error state tells
    // them apart.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The files of one drag. An original or presentation asset is named at once; a catalog thumbnail
// is only named, at the path it will have, and written when a receiver first asks for the files,
// so that starting a drag of many items writes nothing.
class DragFiles {
public:
    struct File {
        Uuid itemID;
        QUrl url;
        // The item whose thumbnail is still to be written to url.
        std::optional<BrowserItem> thumbnailOf;
    };

    // The order of choice is that of dragFileURL: available original, presentation asset,
    // thumbnail. Keep the two in step, or an item will drag out as a different file depending on
    // the path taken.
    void add(const BrowserItem &item)
    {
        if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available && fileExists(*item.fileURL)) {
            files_.push_back({item.id, QUrl::fromLocalFile(standardizedPath(*item.fileURL)), std::nullopt});
            return;
        }
        if (item.presentationAssetFileURL && fileExists(*item.presentationAssetFileURL)) {
            files_.push_back({item.id, QUrl::fromLocalFile(standardizedPath(*item.presentationAssetFileURL)), std::nullopt});
            return;
        }
        // An item with no thumbnail to read gets no file, though its ID can still travel with the
        // drag.
        if (!item.thumbnailData && !(item.thumbnailFileURL && item.thumbnailFileURL->isLocalFile()))
            return;
        const QString path = QDir(dragImageFolder().path()).filePath(BrowserItemDragRegistry::dragImageFileName(item));
        // Keeps a copy of the whole item, because the thumbnail may be written long after the
        // caller's items have changed or gone.
        files_.push_back({item.id, QUrl::fromLocalFile(path), item});
    }

    const std::vector<File> &named() const { return files_; }

    // The files as a receiver gets them, in item order: a thumbnail that cannot be read or
    // written is left out, as if it had never been offered.
    const QList<QUrl> &written()
    {
        // The first call settles the list. The file list and the first file's content both ask for
        // it, and neither may write the thumbnails again.
        if (written_)
            return *written_;
        QList<QUrl> urls;
        for (File &file : files_) {
            if (file.thumbnailOf) {
                // Taking the item out of the entry marks the thumbnail as dealt with, whether or
                // not the write below succeeds.
                const BrowserItem item = *std::exchange(file.thumbnailOf, std::nullopt);
                const std::optional<QByteArray> bytes = thumbnailBytes(item);
                const std::optional<QString> path =
                    bytes ? dragImageFolder().write(BrowserItemDragRegistry::dragImageFileName(item), *bytes)
                          : std::nullopt;
                if (!path) {
                    file.url = QUrl();
                    continue;
                }
                file.url = QUrl::fromLocalFile(*path);
            }
            if (file.url.isEmpty())
                continue;
            urls.append(file.url);
        }
        written_ = std::move(urls);
        return *written_;
    }

private:
    std::vector<File> files_;
    std::optional<QList<QUrl>> written_;
};

} // namespace

// Gives the item's file at once, writing a thumbnail to the drag folder before it returns.
// DragFiles makes the same choice but puts the write off.
std::optional<QUrl> BrowserItemDragRegistry::dragFileURL(const BrowserItem &item)
{
    if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available &&
        fileExists(*item.fileURL))
        return QUrl::fromLocalFile(standardizedPath(*item.fileURL));
    if (item.presentationAssetFileURL && fileExists(*item.presentationAssetFileURL))
        return QUrl::fromLocalFile(standardizedPath(*item.presentationAssetFileURL));
    const std::optional<QByteArray> bytes = thumbnailBytes(item);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> written = dragImageFolder().write(dragImageFileName(item), *bytes);
    if (!written)
        return std::nullopt;
    return QUrl::fromLocalFile(*written);
}

QString BrowserItemDragRegistry::dragImageFileName(const BrowserItem &item)
{
    // Takes the last part of a title that looks like a path, ignoring trailing slashes:
    // "trip/IMG_1.jpg" gives "IMG_1.jpg", and in the end "IMG-1-catalog-thumbnail.jpg".
    QString name = item.title.section(u'/', -1, -1, QString::SectionSkipEmpty);
    // A dot in first place does not start an extension, so ".scan" keeps its letters instead of
    // becoming empty.
    if (const auto dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    QStringList pieces;
    QString piece;
    // Goes by whole code points, since a character outside the basic plane would otherwise arrive
    // as two surrogates and be taken for separators.
    for (const char32_t character : name.toUcs4()) {
        // Letters, marks and digits of any script, as the system's alphanumeric set has them.
        if (QChar::isLetterOrNumber(character) || QChar::isMark(character)) {
            piece += QString::fromUcs4(&character, 1);
        } else if (!piece.isEmpty()) {
            // A run of other characters ends one piece only, so "a -- b" becomes "a-b" and no
            // hyphen leads the name.
            pieces.append(std::exchange(piece, QString()));
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    QString joined = pieces.join(u'-');
    // A title made only of punctuation leaves no pieces; the item's ID then names the file.
    if (joined.isEmpty())
        joined = QString::fromLatin1(item.id.uuidString());
    return joined + QStringLiteral("-catalog-thumbnail.jpg");
}

QString BrowserItemDragRegistry::contentTypeIdentifier(const QUrl &fileURL)
{
    static const QMimeDatabase database;
    const QString path = fileURL.toLocalFile();
    if (QFileInfo(path).suffix().isEmpty())
        return QStringLiteral("application/octet-stream");
    // Goes by the extension alone and does not open the file, which matters because a thumbnail's
    // path is asked about before the file is written.
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

void BrowserItemDragRegistry::registerDrag(const std::vector<Uuid> &itemIDs,
                                           const std::map<Uuid, QUrl> &fileURLByItemID, Clock::time_point now)
{
    DragPayload payload;
    // Paths are standardized here and again in itemIDs; the lookup of a dropped file depends on
    // both sides doing it.
    for (const auto &[id, url] : fileURLByItemID)
        payload.filePathToItemID[standardizedPath(url)] = id;
    payload.itemIDs = itemIDs;
    payload.createdAt = now;
    storedPayload() = std::move(payload);
}

std::optional<BrowserItemDragRegistry::DragPayload>
BrowserItemDragRegistry::currentPayload(Clock::time_point now)
{
    auto &payload = storedPayload();
    // Expiry is noticed on reading, without a timer. A payload exactly as old as the lifetime
    // still counts.
    if (payload && now - payload->createdAt > payloadLifetime)
        payload.reset();
    return payload;
}

void BrowserItemDragRegistry::clearPayload()
{
    storedPayload().reset();
}

// Translates dropped files back to items in the order of the drop. Files that the current drag did
// not register are passed over, and an expired or cleared payload gives an empty list.
std::vector<Uuid> BrowserItemDragRegistry::itemIDs(const QList<QUrl> &droppedURLs,
                                                   const std::unordered_set<Uuid> &knownItemIDs,
                                                   Clock::time_point now)
{
    const std::optional<DragPayload> payload = currentPayload(now);
    if (!payload)
        return {};
    std::vector<Uuid> result;
    std::unordered_set<Uuid> added;
    for (const QUrl &url : droppedURLs) {
        if (!url.isLocalFile())
            continue;
        const auto found = payload->filePathToItemID.find(standardizedPath(url));
        // The insert comes last so that only known items are recorded as added; it fails for a
        // repeat, so a file dropped twice gives its ID once.
        if (found != payload->filePathToItemID.end() && knownItemIDs.contains(found->second) &&
            added.insert(found->second).second)
            result.push_back(found->second);
    }
    return result;
}

QList<QUrl> BrowserItemDragRegistry::dragImageFileURLs(const std::vector<BrowserItem> &items)
{
    QList<QUrl> urls;
    for (const BrowserItem &item : items) {
        if (auto url = dragFileURL(item))
            urls.append(*url);
    }
    return urls;
}

void BrowserItemDragRegistry::registerFilenames(const QList<QUrl> &urls, LazyMimeData &data)
{
    // With no files the format is left unset, so that receivers are not offered an empty list.
    if (!urls.isEmpty())
        data.setFileURLs(urls);
}

namespace {

// Registers the drag under the files' final paths and makes its data; the thumbnails among the
// files are written when a receiver first asks for the file list or the first file's content.
LazyMimeData *makeLazyDragData(const std::vector<Uuid> &itemIDs, const std::shared_ptr<DragFiles> &files,
                               BrowserItemDragRegistry::Clock::time_point now)
{
    std::map<Uuid, QUrl> fileURLByItemID;
    // Registers the promised paths before anything is written. emplace keeps the first file when
    // an ID comes twice.
    for (const DragFiles::File &file : files->named())
        fileURLByItemID.emplace(file.itemID, file.url);
    BrowserItemDragRegistry::registerDrag(itemIDs, fileURLByItemID, now);
    auto *data = new LazyMimeData;
    data->setProvider(itemIDsMimeType(), [itemIDs] { return std::optional(itemIDsPasteboardData(itemIDs)); });
    data->setProvider(QStringLiteral("text/plain"),
                      [itemIDs] { return std::optional(itemIDsPasteboardText(itemIDs).toUtf8()); });
    // A drag without files still carries the item IDs and their text.
    if (files->named().empty())
        return data;
    // The providers share ownership of files, so it lives as long as the drag data needs it and a
    // single write serves them all.
    data->setProvider(QStringLiteral("text/uri-list"), [files]() -> std::optional<QByteArray> {
        const QList<QUrl> &written = files->written();
        if (written.isEmpty())
            return std::nullopt;
        return uriListBytes(written);
    });
    // Only the first file travels as content too; the others as names in the list.
    const QUrl first = files->named().front().url;
    const QString contentType = BrowserItemDragRegistry::contentTypeIdentifier(first);
    // An existing format is not replaced: if the first file is a .txt, text/plain stays the text
    // of the item IDs.
    if (!data->hasFormat(contentType)) {
        data->setProvider(contentType, [files, first]() -> std::optional<QByteArray> {
            const QList<QUrl> &written = files->written();
            // If the first file could not be written, the front of the list is another file, whose
            // content may not be of the type promised here.
            if (written.isEmpty() || written.front() != first)
                return std::nullopt;
            return RegularFile::readWhole(first.toLocalFile());
        });
    }
    return data;
}

} // namespace

// The IDs are offered as given, even those for which items holds no entry or no file can be found.
LazyMimeData *BrowserItemDragRegistry::makePasteboardItems(const std::vector<Uuid> &itemIDs,
                                                           const std::vector<BrowserItem> &items,
                                                           Clock::time_point now)
{
    auto files = std::make_shared<DragFiles>();
    for (const BrowserItem &item : items)
        files->add(item);
    return makeLazyDragData(itemIDs, files, now);
}

LazyMimeData *BrowserItemDragRegistry::makeItemProviders(const BrowserItem &item,
                                                         const std::vector<BrowserItem> &displayedItems,
                                                         const std::unordered_set<Uuid> &selectedItemIDs,
                                                         const std::function<void()> &selectItem,
                                                         Clock::time_point now)
{
    std::vector<BrowserItem> dragged;
    // Dragging a selected item takes the whole selection along, in displayed order and without
    // items that are not displayed. Dragging an unselected one selects it first and takes it
    // alone.
    if (selectedItemIDs.contains(item.id)) {
        for (const BrowserItem &displayed : displayedItems) {
            if (selectedItemIDs.contains(displayed.id))
                dragged.push_back(displayed);
        }
    } else {
        if (selectItem)
            selectItem();
        dragged.push_back(item);
    }
    std::vector<Uuid> ids;
    ids.reserve(dragged.size());
    for (const BrowserItem &each : dragged)
        ids.push_back(each.id);

    // One file per ID: a repeated ID keeps its first file, and files follow the dragged order.
    auto files = std::make_shared<DragFiles>();
    std::unordered_set<Uuid> named;
    for (const BrowserItem &each : dragged) {
        if (named.insert(each.id).second)
            files->add(each);
    }
    LazyMimeData *data = makeLazyDragData(ids, files, now);
    data->setProperty("suggestedName", dragged.size() == 1 ? dragged.front().title
                                                           : QString::number(dragged.size()) +
                                                                 QStringLiteral(" selected items"));
    return data;
}

// The folder is not owned. It must outlive its use by pending drags, because the folder is looked
// up again when a thumbnail is written; null goes back to the shared folder.
void BrowserItemDragRegistry::setDragImageFolder(DragImageFolder *folder)
{
    installedFolder() = folder;
}

} // namespace pondlark
