// Entries, a loader without decoding and recorded callbacks for the presentation editor tests.
#pragma once

#include "grid/MediaGridThumbnailLoading.h"
#include "presentations/PresentationBrowserItem.h"
#include "presentations/views/PresentationGridCellDelegate.h"
#include "presentations/views/PresentationGridReorderView.h"
#include "presentations/views/PresentationListReorderView.h"
#include "presentations/views/PresentationReorderCollectionView.h"
#include "presentations/views/PresentationReorderTableView.h"
#include "support/WaitUntil.h"
#include "thumbnails/ThumbnailImageLoader.h"
#include "thumbnails/ThumbnailViewportPriority.h"
#include "window/MainBrowserContentViews.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark::testing {

// Answers from its memory only: every request gets image when one is set. Loads are counted and
// never answered, so no test depends on a decode.
class FakeThumbnailLoader final : public MediaGridThumbnailLoading {
public:
    // While unset, every cached lookup misses; once set, every request gets this same picture,
    // whatever its item or size.
    std::optional<QImage> image;
    mutable int loads = 0;

    std::optional<QImage> cachedImage(const ThumbnailImageRequest &, bool) const override { return image; }
    // The completion is dropped uncalled and the stop token ignored, so a caller stays in its
    // loading state for good.
    void loadImage(const ThumbnailImageRequest &, ThumbnailImageLoadPriority, std::stop_token,
                   Completion) override
    {
        ++loads;
    }
};

// Passing the same itemID twice gives two entries for one item: their entry ids still differ,
// because slideshowItem.id is random each time.
inline PresentationBrowserItem entryOf(const QString &fileName, std::optional<Uuid> itemID = std::nullopt)
{
    PresentationBrowserItem entry;
    entry.slideshowItem.id = Uuid::random();
    entry.slideshowItem.itemID = itemID.value_or(Uuid::random());
    // Both ids must match, as the entry refers to its item by this value.
    entry.item.id = entry.slideshowItem.itemID;
    entry.item.title = fileName;
    entry.item.subtitle = QStringLiteral("/photos/") + fileName;
    return entry;
}

inline std::vector<PresentationBrowserItem> entriesNamed(int count,
                                                         const QString &extension = QStringLiteral("jpg"))
{
    std::vector<PresentationBrowserItem> entries;
    // A count of 2 gives item0.jpg and item1.jpg; zero or less gives an empty list.
    for (int i = 0; i < count; ++i)
        entries.push_back(entryOf(QStringLiteral("item%1.%2").arg(i).arg(extension)));
    return entries;
}

// What the bindings and commands received.
struct RecordedCallbacks {
    // Shared by the five selection callbacks. Scroll target writes have their own counter and
    // visible anchors are not counted.
    int bindingWrites = 0;
    std::optional<std::unordered_set<Uuid>> selectedEntryIDs;
    // The outer optional is empty until the callback runs; an inner empty one means it ran and
    // cleared the value. The anchor and the scroll target work the same way.
    std::optional<std::optional<Uuid>> selectedEntryID;
    std::optional<std::optional<Uuid>> anchor;
    std::optional<std::unordered_set<Uuid>> selectedItemIDs;
    std::optional<std::optional<Uuid>> scrollTarget;
    int scrollTargetWrites = 0;
    std::vector<Uuid> visibleAnchors;
    std::vector<std::pair<QString, ContentViewCallbacks::IDs>> commands;
    std::vector<BrowserItem> previews;

    // The callbacks hold a pointer to this record, so it must stay in place while they can still
    // be called. Calling this again adds to the same record and resets nothing.
    ContentViewCallbacks make()
    {
        ContentViewCallbacks cb;
        cb.setSelectedEntryIDs = [this](std::unordered_set<Uuid> ids) {
            ++bindingWrites;
            selectedEntryIDs = ids;
        };
        cb.setSelectedEntryID = [this](std::optional<Uuid> id) {
            ++bindingWrites;
            selectedEntryID = id;
        };
        cb.setSelectionAnchorEntryID = [this](std::optional<Uuid> id) {
            ++bindingWrites;
            anchor = id;
        };
        cb.setSelectedItemIDs = [this](std::unordered_set<Uuid> ids) {
            ++bindingWrites;
            selectedItemIDs = ids;
        };
        // Only the call is counted; the id is not kept.
        cb.setSelectedItemID = [this](std::optional<Uuid>) { ++bindingWrites; };
        cb.setScrollTargetEntryID = [this](std::optional<Uuid> id) {
            ++scrollTargetWrites;
            scrollTarget = id;
        };
        // Reports without an id are left out, so the list holds only real anchors, in the order
        // they came.
        cb.setVisibleAnchorEntryID = [this](std::optional<Uuid> id) {
            if (id)
                visibleAnchors.push_back(*id);
        };
        // The name is kept as a bare pointer, which is enough for string literals; it becomes a
        // QString when the command is recorded.
        const auto record = [this](const char *name) {
            return [this, name](const ContentViewCallbacks::IDs &ids) { commands.push_back({name, ids}); };
        };
        cb.onOpenItems = record("open");
        cb.onRevealItemsInFinder = record("reveal");
        cb.onCopyPathnames = record("copyPathnames");
        cb.onCopyImages = record("copyImages");
        cb.onRemoveItemsFromSlideshow = record("removeFromPresentation");
        cb.onRemoveItemsFromCatalog = record("removeFromCatalog");
        cb.onMoveItemsToTrash = record("trash");
        cb.onOpenItemsWithOtherApplication = record("openWithOther");
        cb.onOpenItemsWithHelperApp = [this](const ContentViewCallbacks::IDs &ids,
                                             const HelperApplication &app) {
            commands.push_back({QStringLiteral("helper:") + app.name, ids});
        };
        cb.onMoveEntries = [this](PresentationOrderMove move, const ContentViewCallbacks::IDs &ids) {
            commands.push_back({orderMoveTitle(move), ids});
        };
        cb.onSetShowsFileNames = [this](bool shows) {
            commands.push_back({shows ? QStringLiteral("showNames") : QStringLiteral("hideNames"), {}});
        };
        cb.onOpenPreview = [this](const BrowserItem &item) { previews.push_back(item); };
        return cb;
    }
};

// A menu as text: one title per entry, "-" for a separator, "(off)" after a disabled entry, and
// a submenu's entries indented under it.
inline QStringList menuTitles(const QMenu &menu, const QString &indent = {})
{
    QStringList titles;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            titles << indent + QStringLiteral("-");
            continue;
        }
        titles << indent + action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        // Each level adds two spaces: an entry "Move" with a submenu entry "Up" gives "Move" and
        // then "  Up".
        if (action->menu())
            titles << menuTitles(*action->menu(), indent + QStringLiteral("  "));
    }
    return titles;
}

// Searches depth first, so a submenu's entries come before the next entry of its parent, and the
// first match wins. The text must match exactly, disabled entries are found too, and the menu
// keeps ownership of the result.
inline QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction *found = actionTitled(*action->menu(), title))
                return found;
    }
    return nullptr;
}

// The decoding behind a preheat: records what it was asked for, fails for the chosen items and,
// while held, waits in its first decode until released.
struct PreheatDecoder {
    // Guards decoded, failing and held, since decoding runs on a different thread from the test.
    // Tests that touch those fields directly must lock it too.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QUuid> decoded;
    QSet<QUuid> failing;
    // Set it before the decode that should block. That wait has no timeout, so each hold needs a
    // release().
    bool held = false;

    std::optional<QImage> decode(const ThumbnailImageRequest &request)
    {
        std::unique_lock lock(mutex);
        // Recorded before the wait, so waitForDecodes(1) can return while this decode is still
        // held and the test can act in between.
        decoded.push_back(request.id);
        changed.notify_all();
        // Waiting gives up the mutex, which lets the test read the record or call release()
        // meanwhile.
        changed.wait(lock, [this] { return !held; });
        // Checked after the wait, so an item marked as failing during the hold still fails. Failed
        // requests stay in decoded and count as attempts.
        if (failing.contains(request.id))
            return std::nullopt;
        return QImage(4, 4, QImage::Format_RGB32);
    }
    std::vector<QUuid> decodedNow()
    {
        std::lock_guard lock(mutex);
        // Returns a copy made under the lock, so the caller can go through it while decoding
        // continues.
        return decoded;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
    bool waitForDecodes(std::size_t count)
    {
        std::unique_lock lock(mutex);
        // Counts everything in decoded, not just new arrivals, so it returns at once if enough are
        // there already, and false on timeout.
        return changed.wait_for(lock, testing::eventTimeout, [&] { return decoded.size() >= count; });
    }
};

// Entries carry Uuid and requests QUuid; this converts the 16 bytes in order so the two can be
// compared.
inline QUuid requestIDOf(const Uuid &id)
{
    return QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char *>(id.bytes().data()), 16));
}

// A shown grid or list editor over the rows, its inputs and recorded callbacks.
template <class View> struct ShownEditor {
    // Declaration order matters: the preheat loader uses the decoder and viewport, and the view
    // uses both loaders, so each is built after what it needs and destroyed before it.
    std::shared_ptr<FakeThumbnailLoader> loader = std::make_shared<FakeThumbnailLoader>();
    PreheatDecoder decoder;
    ThumbnailViewportPriority viewport;
    ThumbnailImageLoader preheatLoader{
        1, viewport, [this](const ThumbnailImageRequest &request) { return decoder.decode(request); }};
    View view{nullptr, loader, &preheatLoader};
    RecordedCallbacks recorded;
    std::vector<PresentationBrowserItem> rows;
    std::unordered_set<Uuid> selected;
    std::unordered_set<Uuid> selectedItems;
    PresentationEditorInputs inputs;

    ShownEditor(std::vector<PresentationBrowserItem> entries, QSize size, ContentChildKind kind)
    {
        rows = std::move(entries);
        inputs.kind = kind;
        inputs.thumbnailSize = 120;
        view.resize(size);
        view.show();
        apply();
    }
    void apply()
    {
        // The inputs point at this editor's own containers. After changing rows or a selection, a
        // test calls apply() again to hand the change to the view.
        inputs.rows = &rows;
        inputs.selectedEntryIDs = &selected;
        inputs.selectedCatalogItemIDs = &selectedItems;
        view.apply(inputs, recorded.make());
    }
    // Waits for the queued pass after the last update or scroll.
    void settle()
    {
        // The spy only sees signals sent after it is created, so call this right after the update
        // or scroll, before the event loop runs. If the pass has already happened, the wait times
        // out.
        QSignalSpy settled(&view, &PresentationReorderEditor::visibleAreaSettled);
        // A failure here leaves only settle(); the calling test goes on.
        ASSERT_TRUE(settled.wait(testing::eventTimeoutMilliseconds));
    }
    std::vector<int> selectedRows()
    {
        std::vector<int> made;
        for (const QModelIndex &index : view.itemView()->selectionModel()->selectedIndexes())
            made.push_back(index.row());
        // The selection model promises no row order, so sorting lets tests compare with a plain
        // list.
        std::sort(made.begin(), made.end());
        return made;
    }
};

struct GridEditor : ShownEditor<PresentationGridReorderView> {
    explicit GridEditor(std::vector<PresentationBrowserItem> entries, QSize size = {800, 600})
        : ShownEditor(std::move(entries), size, ContentChildKind::gridEditor)
    {
    }
    PresentationReorderCollectionView &grid() { return *view.collectionView(); }
    QRect cellRect(int row)
    {
        grid().layOutNow();
        const int inset = PresentationGridCellDelegate::cellInset;
        // Takes the inset off all four sides: with an inset of 5, a 100 wide cell gives 90. The
        // rectangle is in viewport coordinates, so a row scrolled off above has a negative top.
        return grid().visualRect(view.model().index(row)).adjusted(inset, inset, -inset, -inset);
    }
    QRect rectOf(int row) { return cellRect(row); }
};

struct ListEditor : ShownEditor<PresentationListReorderView> {
    explicit ListEditor(std::vector<PresentationBrowserItem> entries, QSize size = {800, 600})
        : ShownEditor(std::move(entries), size, ContentChildKind::listEditor)
    {
    }
    PresentationReorderTableView &table() { return *view.tableView(); }
    QRect rowRect(int row)
    {
        table().layOutNow();
        return table().visualRect(view.model().index(row));
    }
    // Same name as in GridEditor, so code written for either editor can ask for a row's rectangle;
    // here it is the full row without an inset.
    QRect rectOf(int row) { return rowRect(row); }
};

} // namespace pondlark::testing
