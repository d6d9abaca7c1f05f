// A content region over real controllers with fake hosted views and recorded operations, for the
// region's tests and its screenshots.
#pragma once

#include "app/items/ItemFixtures.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "document/CatalogDocumentController.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowControllers.h"
#include "window/MainBrowserContentRegion.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace pondlark::testing {

// What a fake item view or editor was last handed.
struct HostedViewRecord {
    ContentChildKind kind = ContentChildKind::collectionGrid;
    // Counts since the newest view was made, because each fake clears the record in its
    // constructor.
    int applyCount = 0;
    // Items of a grid or list, or rows of an editor. Zero can mean an empty list as well as none
    // handed over.
    std::size_t itemCount = 0;
    bool providesIndex = false;
    std::optional<std::int64_t> scrollTargetSerial;
    // Stays empty until an item view is applied; an editor never fills it. The same goes for the
    // other optionals except the thumbnail size.
    std::optional<bool> canSort;
    std::optional<double> thumbnailSize;
    std::optional<double> gridPadding;
    std::optional<double> visibleAnchorUpdateInterval;
    // Tells that a set was handed over, not that it has members.
    bool hasMissingOriginals = false;
    bool originalsChecked = false;
    bool usesHelperAppAvailability = false;
    bool isInteractive = true;
    std::size_t accessibleCount = 0;
    std::size_t unreadableCount = 0;
};

// Draws nothing and notes what it is given. All fakes of a fixture write to the same record, so it
// describes the newest one.
class FakeItemView : public ContentItemView {
public:
    FakeItemView(ContentChildKind kind, QWidget *parent, HostedViewRecord &record) : ContentItemView(parent), record_(record)
    {
        // Clears what an earlier view left, so a test that sees applyCount at 1 knows the view is
        // new and was applied once.
        record_ = {};
        record_.kind = kind;
    }
    // Keeps only counts, flags and plain values, so the record stays valid after the inputs are
    // gone.
    void apply(const ContentItemViewInputs &in, const ContentViewCallbacks &) override
    {
        ++record_.applyCount;
        record_.kind = in.kind;
        record_.itemCount = in.snapshot ? in.snapshot->items.size() : 0;
        record_.providesIndex = in.providesIndex;
        record_.scrollTargetSerial = in.scrollTargetSerial;
        record_.canSort = in.canSort;
        record_.thumbnailSize = in.thumbnailSize;
        record_.gridPadding = in.gridPadding;
        record_.visibleAnchorUpdateInterval = in.visibleAnchorUpdateInterval;
        record_.hasMissingOriginals = in.missingOriginalItemIDs != nullptr;
        record_.originalsChecked = in.originalsChecked;
        record_.usesHelperAppAvailability = in.usesHelperAppAvailability;
        record_.isInteractive = in.isInteractive;
        record_.accessibleCount = in.originalAccessibleItemIDs ? in.originalAccessibleItemIDs->size() : 0;
        record_.unreadableCount = in.unreadableImageItemIDs ? in.unreadableImageItemIDs->size() : 0;
    }

private:
    // Belongs to the fixture and has to outlive the view.
    HostedViewRecord &record_;
};

// The counterpart for the presentation editors. It fills only the fields an editor has inputs for
// and keeps the kind it was made with.
class FakeEditor : public PresentationEditorView {
public:
    FakeEditor(ContentChildKind kind, QWidget *parent, HostedViewRecord &record) : PresentationEditorView(parent), record_(record)
    {
        record_ = {};
        record_.kind = kind;
    }
    void apply(const PresentationEditorInputs &in, const ContentViewCallbacks &) override
    {
        ++record_.applyCount;
        record_.itemCount = in.rows ? in.rows->size() : 0;
        record_.thumbnailSize = in.thumbnailSize;
        record_.isInteractive = in.isInteractive;
    }

private:
    HostedViewRecord &record_;
};

// Keeps the complete inputs rather than a summary. Making a new preview does not clear them,
// unlike the record of the other fakes.
class FakePreview : public PreviewCenterHost {
public:
    FakePreview(QWidget *parent, std::optional<PreviewCenterInputs> &last) : PreviewCenterHost(parent), last_(last) {}
    void apply(const PreviewCenterInputs &in) override { last_ = in; }

private:
    std::optional<PreviewCenterInputs> &last_;
};

// The callbacks capture the fixture's address, so it has to stay where it was made. Member order
// matters too: the region comes last and is destroyed first, while the controllers and defaults it
// was built on still exist.
struct ContentRegionFixture {
    // Comes before the defaults, whose file lies in it, so tests never touch the user's own
    // settings.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    MainWindowControllers controllers;
    // One line per operation, in the order they ran, such as "delete:3 mode 1". Tests compare
    // these lines.
    QStringList calls;
    HostedViewRecord hosted;
    std::optional<PreviewCenterInputs> preview;
    // This and the next two members are the answers the operations give. They are read at the time
    // of the call, so a test may change them after the region is built.
    bool removesFromView = false;
    bool canRename = false;
    std::optional<SelectedSyncReview> review;
    std::vector<QString> sheets;
    std::unique_ptr<MainBrowserContentRegion> region;

    ContentRegionFixture()
    {
        MainBrowserContentViewFactory views;
        views.makeItemView = [this](ContentChildKind kind, QWidget *parent) -> ContentItemView * {
            // The parent widget takes ownership of the fake.
            return new FakeItemView(kind, parent, hosted);
        };
        views.makePresentationEditor = [this](ContentChildKind kind, QWidget *parent) -> PresentationEditorView * {
            return new FakeEditor(kind, parent, hosted);
        };
        views.makePreviewCenter = [this](QWidget *parent) -> PreviewCenterHost * { return new FakePreview(parent, preview); };
        // Stands in for the sheet by accepting and closing at once, so the whole exchange is over
        // when the call returns.
        views.presentSelectedSyncSheet = [this](const SelectedSyncReview &shown, auto apply, auto dismissed) {
            // A review set by a test has to hold a QString; any other type makes the cast throw.
            sheets.push_back(std::any_cast<QString>(shown));
            // Apply runs before its result is appended, so whatever it records itself comes before
            // this line. A result of true reads "apply:1".
            calls << QStringLiteral("apply:%1").arg(apply(SelectedSyncFields{}));
            dismissed();
        };
        region = std::make_unique<MainBrowserContentRegion>(controllers, operations(), std::move(views), defaults);
        region->resize(900, 600);
    }

    // Starts from operations that do nothing and replaces those the tests watch, so one without a
    // recorder leaves no trace.
    ContentRegionOperations operations()
    {
        ContentRegionOperations ops = ContentRegionOperations::inert();
        // Records how many ids were passed, not which.
        const auto ids = [](const QList<Uuid> &list) { return QString::number(list.size()); };
        ops.removeItemsFromView = [this, ids](const QList<Uuid> &list, const QString &path) {
            // Removing two items gives "removeItemsFromView:2:" followed by the path.
            calls << QStringLiteral("removeItemsFromView:") + ids(list) + QLatin1Char(':') + path;
            return removesFromView;
        };
        ops.resolveOriginalPaths = [this, ids](const QList<Uuid> &list) { calls << QStringLiteral("resolve:") + ids(list); };
        ops.revealItemsInFinder = [this, ids](const QList<Uuid> &list, const std::vector<BrowserItem> &items) {
            calls << QStringLiteral("reveal:") + ids(list) + QStringLiteral(" of %1").arg(items.size());
        };
        ops.deleteSelectedItems = [this, ids](const QList<Uuid> &list, int mode) {
            calls << QStringLiteral("delete:") + ids(list) + QStringLiteral(" mode %1").arg(mode);
        };
        ops.chooseApplicationAndOpen = [this](const std::vector<BrowserItem> &items) {
            calls << QStringLiteral("chooseApplication:%1").arg(items.size());
        };
        ops.removeEntries = [this, ids](const QList<Uuid> &list) { calls << QStringLiteral("removeEntries:") + ids(list); };
        ops.removeSelectedItemsFromPresentation = [this, ids](const QList<Uuid> &list) {
            calls << QStringLiteral("removeFromPresentation:") + ids(list);
        };
        ops.rotateSelected = [this](int degrees) { calls << QStringLiteral("rotate:%1").arg(degrees); };
        ops.flipSelected = [this](bool horizontal) { calls << QStringLiteral("flip:%1").arg(horizontal); };
        ops.setRating = [this](int rating) { calls << QStringLiteral("rating:%1").arg(rating); };
        ops.reviewForSelection = [this] { return review; };
        ops.applySelectedMetadataSync = [this](const SelectedSyncReview &, const SelectedSyncFields &) {
            calls << QStringLiteral("sync");
            return true;
        };
        ops.canRenameOriginals = [this] { return canRename; };
        ops.renameOriginals = [this] { calls << QStringLiteral("rename"); };
        ops.importMedia = [this](const QList<QUrl> &urls) { calls << QStringLiteral("import:%1").arg(urls.size()); };
        ops.grantOriginalAccess = [this](const std::optional<QUrl> &) { calls << QStringLiteral("grant"); };
        return ops;
    }

    CatalogBrowserModel &browser() { return controllers.browser(); }
    // Asks for the session on each call, so it follows the document if its session is replaced.
    CatalogDocumentSession &session() { return *controllers.document().session(); }
    QString status() { return controllers.status().statusText(); }

    // Makes photo-0 up to photo-(count - 1) and hands them over as the session's items. A second
    // call starts again at photo-0 instead of continuing the numbering.
    std::vector<BrowserItem> addItems(int count)
    {
        std::vector<BrowserItem> items;
        for (int index = 0; index < count; ++index) {
            BrowserItem item = itemAt(QStringLiteral("/nowhere/photo-%1.jpg").arg(index));
            item.title = QStringLiteral("photo-%1").arg(index);
            items.push_back(item);
        }
        session().setItems(items);
        return items;
    }

    // The turns a change takes to reach the region, and the follow-ups it causes.
    void settle()
    {
        // The number of rounds is fixed and nothing is waited for, so work on other threads or
        // timers may still be open afterwards.
        for (int round = 0; round < 6; ++round)
            QCoreApplication::processEvents();
    }
};

} // namespace pondlark::testing
