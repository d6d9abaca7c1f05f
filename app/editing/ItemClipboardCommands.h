// Putting a window's items on the clipboard: their paths as text, or their images with the
// catalog's item identifiers beside them. An original is only promised at copy time and read when
// a pasting program asks for it; the catalog thumbnail stands in for originals that cannot be
// offered. The window's clipboard part: it also follows whether the clipboard carries item
// identifiers, for Paste. Main thread, except the payload building, which runs on a pool thread.
#pragma once

#include "items/BrowserItem.h"
#include "records/Uuid.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

namespace pondlark {

class WindowStatusModel;

// One copied image: bytes put on the clipboard at once (the thumbnail), or an original read only
// when asked for.
struct PasteboardImagePayload {
    Uuid itemID;
    std::optional<QByteArray> data;
    // The MIME name the image is offered under.
    QString typeIdentifier;
    std::optional<QUrl> originalFileURL;
    bool usedPreviewFallback = false;

    friend bool operator==(const PasteboardImagePayload &, const PasteboardImagePayload &) = default;
};

class ItemClipboardCommands : public QObject {
    Q_OBJECT

public:
    using OriginalURL = std::function<std::optional<QUrl>(const BrowserItem &)>;

    // One command copies at most this many images, counted in catalog order.
    static constexpr std::size_t imageCopyLimit = 50;
    // A thumbnail larger than this, as a file or as a range of one, is not used.
    static constexpr qint64 thumbnailByteLimit = qint64(64) << 20;
    // An original larger than this is offered without data.
    static constexpr qint64 originalByteLimit = qint64(512) << 20;

    // willChange runs before the copy state the window's commands read changes.
    ItemClipboardCommands(WindowStatusModel &status, std::function<void()> willChange);
    ~ItemClipboardCommands() override;

    // The paths of the named items, in the order of the item list, one per line.
    void copyPathnames(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items);
    // Starts a copy and returns at once; a copy still running is dropped.
    void copyImages(const QList<Uuid> &itemIDs, const std::vector<BrowserItem> &items, const OriginalURL &originalURL);
    void cancelImageCopy();
    const std::optional<Uuid> &imageCopyID() const { return imageCopyID_; }
    // Whether the clipboard carries item identifiers: a flag kept current as the clipboard
    // changes, never read from it here.
    bool clipboardHoldsItemIDs() const { return clipboardHoldsItemIDs_; }
    void setClipboardHoldsItemIDs(bool holds);
    bool isCopyingImages() const { return imageCopyTask_ != nullptr; }

    // The recorded file of an online original, without looking at the disk.
    static std::optional<QUrl> availableOriginalURL(const BrowserItem &item);
    // In item order; stops early, keeping what it built, once a stop is requested.
    static std::vector<PasteboardImagePayload> makeImagePayloads(const std::vector<BrowserItem> &items,
                                                                 const std::unordered_set<Uuid> &readableIDs,
                                                                 const std::stop_token &stop = {});
    // Puts the payloads on the clipboard unless a newer copy began or the copy was cancelled.
    // candidateCount counts every copyable image asked for, those over the limit included.
    void finishImageCopy(const Uuid &copyID, const std::vector<PasteboardImagePayload> &payloads,
                         std::size_t candidateCount);

    // The catalog thumbnail's bytes: the item's own, else its thumbnail file or the recorded
    // range of it, used only when the range lies inside the file; none when nothing can be read.
    static std::optional<QByteArray> thumbnailBytes(const BrowserItem &item);
    // The whole original, read under scoped access; none when it cannot be read or is too large.
    static std::optional<QByteArray> originalBytes(const QUrl &fileURL);

private:
    void followClipboard();
    void setImageCopy(std::shared_ptr<std::stop_source> task, std::optional<Uuid> copyID);

    WindowStatusModel &status_;
    std::function<void()> willChange_;
    std::shared_ptr<std::stop_source> imageCopyTask_;
    std::optional<Uuid> imageCopyID_;
    bool clipboardHoldsItemIDs_ = false;
};

} // namespace pondlark
