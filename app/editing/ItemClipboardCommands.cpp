// Copy Pathname and Copy Image over the application's clipboard.
#include "editing/ItemClipboardCommands.h"

#include "browser/WindowStatusModel.h"
#include "browser/drag/ItemPasteboardFormats.h"
#include "items/FolderPaths.h"
#include "platform/ContentTypes.h"
#include "platform/LazyMimeData.h"
#include "platform/MainThread.h"
#include "platform/RegularFile.h"
#include "platform/SecurityScopedBookmark.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <unordered_set>

namespace pondlark {

namespace {

// Suffix for status texts: nothing for 1, "s" for any other count, including 0.
QString plural(std::size_t count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Judges by the file name's extension alone and never opens the file.
std::optional<QString> imageTypeOfOriginal(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // The dot must follow at least one character of the last path component. In "/a/b.jpg" the
    // slash is at 2 and the dot at 4, so "jpg" is looked up; "/a/.jpg" has its dot at 3 and is
    // refused, as are "/a.b/c" and names with no dot.
    if (dot <= slash + 1)
        return std::nullopt;
    const std::optional<ContentType> type =
        ContentTypes::forExtension(path.mid(dot + 1), ContentTypes::Conformance::data);
    if (!type || !type->identifier.startsWith(QLatin1String("image/")))
        return std::nullopt;
    return type->identifier;
}

// Whether the application holds the clipboard with this very data: the desktop may refuse it, or
// a clipboard manager may take it over at once.
bool clipboardHolds(const QClipboard &clipboard, const QMimeData *data)
{
    return clipboard.ownsClipboard() || clipboard.mimeData() == data;
}

bool mimeDataHoldsItemIDs(const QMimeData *data)
{
    return !copiedItemIDs(data).empty();
}

// One flag for the process, read when the clipboard changes (and once at first use), so that
// enabling Paste never waits on the clipboard's owner and a new window knows what an older one
// copied.
class ItemClipboardFlag : public QObject {
public:
    // Returns null when there is no GUI application. The application owns the flag, and the
    // QPointer clears itself when the flag is destroyed, so no dangling pointer is handed out.
    static ItemClipboardFlag *shared()
    {
        static QPointer<ItemClipboardFlag> flag;
        if (!flag && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            flag = new ItemClipboardFlag(QCoreApplication::instance());
        return flag.data();
    }
    bool holdsItemIDs() const { return holds_; }

private:
    // Reads the clipboard once for what was copied earlier, then again at each change. Readers of
    // holdsItemIDs get the stored answer.
    explicit ItemClipboardFlag(QObject *parent) : QObject(parent)
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        holds_ = mimeDataHoldsItemIDs(clipboard->mimeData());
        connect(clipboard, &QClipboard::dataChanged, this,
                [this, clipboard] { holds_ = mimeDataHoldsItemIDs(clipboard->mimeData()); });
    }
    bool holds_ = false;
};

} // namespace

// willChange must be ready to be called at once: following the clipboard can already change the
// state during construction.
ItemClipboardCommands::ItemClipboardCommands(WindowStatusModel &status, std::function<void()> willChange)
    : status_(status), willChange_(std::move(willChange))
{
    followClipboard();
}

void ItemClipboardCommands::followClipboard()
{
    // Fetched before connecting below, because creating the flag makes its own connection, which
    // has to come first.
    ItemClipboardFlag *flag = ItemClipboardFlag::shared();
    if (!flag)
        return;
    setClipboardHoldsItemIDs(flag->holdsItemIDs());
    // After the flag's own update of the same change, which was connected first.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this, flag] { setClipboardHoldsItemIDs(flag->holdsItemIDs()); });
}

// willChange_ runs while the old value is still in place, and not at all when the value stays the
// same.
void ItemClipboardCommands::setClipboardHoldsItemIDs(bool holds)
{
    if (clipboardHoldsItemIDs_ == holds)
        return;
    willChange_();
    clipboardHoldsItemIDs_ = holds;
}

// Asks a running copy to stop but does not wait for it. The worker has its own copies of the items
// and holds this object through a QPointer.
ItemClipboardCommands::~ItemClipboardCommands()
{
    if (imageCopyTask_)
        imageCopyTask_->request_stop();
}

// Lines follow the order of items, not of itemIDs, and blank paths are left out. Three chosen
// items with one lacking a path give two lines and "Copied 2 pathnames".
void ItemClipboardCommands::copyPathnames(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items)
{
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    QStringList texts;
    for (const BrowserItem &item : items) {
        if (!wanted.contains(item.id))
            continue;
        const QString text = item.pathText().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    if (texts.isEmpty()) {
        status_.setStatusText(QStringLiteral("No pathname available"));
        return;
    }
    QGuiApplication::clipboard()->setText(texts.join(u'\n'));
    status_.setStatusText(QStringLiteral("Copied %1 pathname%2").arg(texts.size()).arg(plural(texts.size())));
}

// Works in three steps: candidates are chosen here, payloads are built on a pool thread, and
// finishImageCopy puts them on the clipboard back on the main thread.
void ItemClipboardCommands::copyImages(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items,
                                       const OriginalURL &originalURL)
{
    const std::unordered_set<Uuid> wanted(itemIDs.begin(), itemIDs.end());
    std::vector<BrowserItem> candidates;
    for (const BrowserItem &item : items) {
        if (wanted.contains(item.id) && item.isImage())
            candidates.push_back(item);
    }
    if (candidates.empty()) {
        status_.setStatusText(QStringLiteral("No copyable images selected"));
        return;
    }
    // Comes after the empty check, so choosing no images leaves a copy already under way
    // undisturbed.
    cancelImageCopy();
    // Marks this copy, so that finishImageCopy can tell its result from that of an earlier,
    // replaced one.
    const Uuid copyID = Uuid::random();
    // Taken before the list is cut to the limit, so the images beyond it are counted as skipped in
    // the final status.
    const std::size_t candidateCount = candidates.size();
    if (candidateCount > imageCopyLimit) {
        candidates.resize(imageCopyLimit);
        status_.setStatusText(
            QStringLiteral("Copying first %1 of %2 images...").arg(imageCopyLimit).arg(candidateCount));
    } else {
        status_.setStatusText(QStringLiteral("Copying %1 image%2...").arg(candidateCount).arg(plural(candidateCount)));
    }
    // The originalURL callback is called here and not on the pool thread; the worker receives just
    // the resulting IDs.
    std::unordered_set<Uuid> readableIDs;
    for (const BrowserItem &item : candidates) {
        if (originalURL(item))
            readableIDs.insert(item.id);
    }
    auto task = std::make_shared<std::stop_source>();
    setImageCopy(task, copyID);
    QPointer<ItemClipboardCommands> receiver(this);
    // The pool's thread reads only its own copies of the items and the thumbnail files.
    (void)QtConcurrent::run([receiver, copyID, candidateCount, stop = task->get_token(),
                             candidates = std::move(candidates), readableIDs = std::move(readableIDs)] {
        std::vector<PasteboardImagePayload> payloads = makeImagePayloads(candidates, readableIDs, stop);
        postToMainThread(receiver, [copyID, candidateCount, payloads = std::move(payloads)](
                                       ItemClipboardCommands &commands) {
            commands.finishImageCopy(copyID, payloads, candidateCount);
        });
    });
}

// Clearing the ID is what makes a late result harmless, since the worker may finish before it
// notices the stop. With nothing under way, willChange_ is not called.
void ItemClipboardCommands::cancelImageCopy()
{
    if (imageCopyTask_)
        imageCopyTask_->request_stop();
    if (imageCopyTask_ || imageCopyID_)
        setImageCopy(nullptr, std::nullopt);
}

// The stop source and the ID change together, after willChange_ has run.
void ItemClipboardCommands::setImageCopy(std::shared_ptr<std::stop_source> task, std::optional<Uuid> copyID)
{
    willChange_();
    imageCopyTask_ = std::move(task);
    imageCopyID_ = copyID;
}

std::optional<QUrl> ItemClipboardCommands::availableOriginalURL(const BrowserItem &item)
{
    if (item.fileURL && item.originalStatus == BrowserItemOriginalStatus::available)
        return QUrl(*item.fileURL);
    return std::nullopt;
}

// Prefers the original and falls back to the thumbnail; an item with neither gives no payload, so
// the result can be shorter than items. Runs on the pool thread and uses no state of the object.
std::vector<PasteboardImagePayload> ItemClipboardCommands::makeImagePayloads(const std::vector<BrowserItem> &items,
                                                                             const std::unordered_set<Uuid> &readableIDs,
                                                                             const std::stop_token &stop)
{
    std::vector<PasteboardImagePayload> payloads;
    for (const BrowserItem &item : items) {
        // Stopping leaves a partial list. It is still posted, and the ID check in finishImageCopy
        // discards it.
        if (stop.stop_requested())
            break;
        if (item.fileURL && readableIDs.contains(item.id)) {
            const QUrl standardized = standardizedFileURL(*item.fileURL);
            // A readable original whose extension is not an image type falls through to the
            // thumbnail below. One that qualifies carries its URL without bytes, so the file is
            // not read here.
            if (std::optional<QString> type = imageTypeOfOriginal(standardized)) {
                payloads.push_back({item.id, std::nullopt, *type, standardized, false});
                continue;
            }
        }
        std::optional<QByteArray> bytes = thumbnailBytes(item);
        if (!bytes)
            continue;
        // Catalog thumbnails are JPEG.
        payloads.push_back({item.id, std::move(*bytes), QStringLiteral("image/jpeg"), std::nullopt, true});
    }
    return payloads;
}

// Uses bytes already in memory first, then the thumbnail file, either whole or the slice given by
// the byte range.
std::optional<QByteArray> ItemClipboardCommands::thumbnailBytes(const BrowserItem &item)
{
    if (item.thumbnailData && !item.thumbnailData->isEmpty())
        return *item.thumbnailData;
    if (!item.thumbnailFileURL)
        return std::nullopt;
    const std::optional<RegularFile> file = RegularFile::open(QUrl(*item.thumbnailFileURL).toLocalFile());
    if (!file)
        return std::nullopt;
    qint64 offset = 0;
    qint64 length = file->size();
    if (item.thumbnailByteRange) {
        const BrowserItemByteRange &range = *item.thumbnailByteRange;
        // The range is half open and must lie within the file: 100 to 300 reads 200 bytes from
        // offset 100. An upper bound equal to the file size is allowed; equal bounds are not.
        if (range.lowerBound < 0 || range.lowerBound >= range.upperBound || range.upperBound > file->size())
            return std::nullopt;
        offset = range.lowerBound;
        length = range.upperBound - range.lowerBound;
    }
    // Covers the whole-file case too, where an empty file gives length 0. The limit is checked
    // before reading, to bound the memory used.
    if (length <= 0 || length > thumbnailByteLimit)
        return std::nullopt;
    std::optional<QByteArray> bytes = file->read(offset, length);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> ItemClipboardCommands::originalBytes(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    // Must stay in scope until the read below has finished, as access to the path lasts as long as
    // this object.
    const SecurityScopedBookmark::ScopedAccess access(path);
    const std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->size() > originalByteLimit)
        return std::nullopt;
    return file->read(0, file->size());
}

void ItemClipboardCommands::finishImageCopy(const Uuid &copyID, const std::vector<PasteboardImagePayload> &payloads,
                                            std::size_t candidateCount)
{
    // A cancelled copy has left no ID and a replaced one has left another, so neither can
    // overwrite the clipboard or the status.
    if (imageCopyID_ != copyID)
        return;
    // Cleared before the outcome is known, so each return below leaves no copy marked as running.
    setImageCopy(nullptr, std::nullopt);
    if (payloads.empty()) {
        status_.setStatusText(QStringLiteral("No image data available to copy"));
        return;
    }
    // The desktop's clipboard carries one item, so the first image's data stands for them all;
    // the identifiers name every payload, and the originals travel as files too.
    auto *data = new LazyMimeData;
    // Exists because of the empty check above. An original is given as a provider that holds its
    // own copy of the URL, since payloads may be gone when the data is asked for.
    const PasteboardImagePayload &first = payloads.front();
    if (first.data) {
        data->setBytes(first.typeIdentifier, *first.data);
    } else if (first.originalFileURL) {
        data->setProvider(first.typeIdentifier, [url = *first.originalFileURL] { return originalBytes(url); });
    }
    std::vector<Uuid> ids;
    ids.reserve(payloads.size());
    QList<QUrl> originals;
    for (const PasteboardImagePayload &payload : payloads) {
        ids.push_back(payload.itemID);
        if (payload.originalFileURL)
            originals.append(*payload.originalFileURL);
    }
    data->setBytes(itemIDsMimeType(), itemIDsPasteboardData(ids));
    if (!originals.isEmpty())
        data->setFileURLs(originals);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of data, so it must not be deleted here. The check that
    // follows compares the pointer without reading through it.
    clipboard->setMimeData(data);
    if (!clipboardHolds(*clipboard, data)) {
        status_.setStatusText(QStringLiteral("Could not copy image%1").arg(plural(payloads.size())));
        return;
    }
    QString text = QStringLiteral("Copied %1 image%2").arg(payloads.size()).arg(plural(payloads.size()));
    // With 5 candidates, 3 payloads and 1 of those from a thumbnail, the text reads "Copied 3
    // images; skipped 2; 1 preview fallback".
    if (candidateCount > payloads.size())
        text += QStringLiteral("; skipped %1").arg(candidateCount - payloads.size());
    std::size_t fallbacks = 0;
    for (const PasteboardImagePayload &payload : payloads)
        fallbacks += payload.usedPreviewFallback ? 1 : 0;
    if (fallbacks > 0)
        text += QStringLiteral("; %1 preview fallback%2").arg(fallbacks).arg(plural(fallbacks));
    status_.setStatusText(text);
}

} // namespace pondlark
