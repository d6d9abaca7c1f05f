// A sidebar view over a small catalog, with every action recorded as one line of text, and the
// clicks, drags and drops a user makes on its rows.
#pragma once

#include "sidebar/SidebarView.h"

#include "app/items/ItemFixtures.h"
#include "platform/UserDefaults.h"
#include "sidebar/SidebarRowDelegate.h"
#include "support/Gate.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitUntil.h"

#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace pondlark::testing {

// Only the count reaches the log, not the ids themselves, and there is no singular form: one id
// gives "1 items". Expected lines must be spelled the same way.
inline QString described(const std::vector<Uuid> &ids)
{
    return QString::number(static_cast<qlonglong>(ids.size())) + QStringLiteral(" items");
}

// Keeps the first eight characters of the UUID text, enough to tell presentations apart in a log
// line; two ids that share those characters would log alike.
inline QString shortID(const Uuid &id)
{
    return QString::fromStdString(id.uuidString()).left(8);
}

// Every member of the actions, each appending its name and arguments to the log.
inline SidebarViewActions recordingActions(std::vector<QString> &log)
{
    // The closures hold a reference to the log, so the log must outlive the returned actions and
    // whatever copies are made of them.
    SidebarViewActions a;
    // Each action captures this closure by value. It holds nothing but the reference to the log,
    // so it stays usable after this function has returned.
    const auto note = [&log](QString line) { log.push_back(std::move(line)); };
    a.setIncludesItemsInSubfolders = [note](bool on) { note(QStringLiteral("setIncludesItemsInSubfolders %1").arg(on)); };
    a.setActiveFacet = [note](const SidebarFacet &f) { note(QStringLiteral("setActiveFacet ") + f.description()); };
    // Records whether an id was passed, not which one, so clearing the active presentation reads
    // "setActiveSlideshowID none".
    a.setActiveSlideshowID = [note](const std::optional<Uuid> &id) {
        note(QStringLiteral("setActiveSlideshowID ") + (id ? QStringLiteral("some") : QStringLiteral("none")));
    };
    a.setDisabledFileTypes = [note](const QSet<QString> &types) {
        // A QSet has no stable order, so the types are sorted before they are joined. An empty set
        // gives "[]", and JPEG with PNG gives "[JPEG,PNG]".
        QStringList sorted(types.cbegin(), types.cend());
        sorted.sort();
        note(QStringLiteral("setDisabledFileTypes [") + sorted.join(QLatin1Char(',')) + QLatin1Char(']'));
    };
    a.setCollapsedSectionsPayload = [note](const QString &p) { note(QStringLiteral("setCollapsedSectionsPayload ") + p); };
    a.onExportFacetCatalog = [note](const SidebarFacet &f) { note(QStringLiteral("onExportFacetCatalog ") + f.description()); };
    a.onCreateCatalogSet = [note] { note(QStringLiteral("onCreateCatalogSet")); };
    // Makes an action for the callbacks that take one string. The name is kept as a bare pointer,
    // which is fine for string literals but not for a temporary buffer.
    const auto text = [note](const char *name) {
        return [note, name](const QString &value) { note(QString::fromLatin1(name) + QLatin1Char(' ') + value); };
    };
    a.onCreateChildCatalogSet = text("onCreateChildCatalogSet");
    a.onRenameCatalogSet = text("onRenameCatalogSet");
    a.onDeleteCatalogSet = text("onDeleteCatalogSet");
    a.onCreateSlideshowFromCatalogSet = text("onCreateSlideshowFromCatalogSet");
    a.onAddSelectedToCatalogSet = text("onAddSelectedToCatalogSet");
    a.onRemoveSelectedFromCatalogSet = text("onRemoveSelectedFromCatalogSet");
    a.onSyncFolder = text("onSyncFolder");
    a.onResetFolderPath = text("onResetFolderPath");
    a.onStopFolderSync = text("onStopFolderSync");
    a.onToggleFolderWatch = text("onToggleFolderWatch");
    a.onCreateFolder = text("onCreateFolder");
    a.onRenameFolder = text("onRenameFolder");
    a.onPasteItemsIntoFolder = text("onPasteItemsIntoFolder");
    a.onRemoveFolderFromCatalog = text("onRemoveFolderFromCatalog");
    a.onMoveFolderToTrash = text("onMoveFolderToTrash");
    // Makes an action for dropped items: the number of ids, then the target. It returns true, so
    // from the view's side every such drop succeeded.
    const auto drop = [note](const char *name) {
        return [note, name](const std::vector<Uuid> &ids, const QString &value) {
            note(QString::fromLatin1(name) + QLatin1Char(' ') + described(ids) + QLatin1Char(' ') + value);
            return true;
        };
    };
    a.onAssignItemIDsToCatalogSet = drop("onAssignItemIDsToCatalogSet");
    a.onMoveItemIDsToFolder = drop("onMoveItemIDsToFolder");
    a.onCopyItemIDsToFolder = drop("onCopyItemIDsToFolder");
    a.onAssignItemIDsToLabel = drop("onAssignItemIDsToLabel");
    // Two names need telling apart, so an arrow runs from the moved set to its new parent, as in
    // "Other -> Trips".
    a.onMoveCatalogSet = [note](const QString &set, const QString &parent) {
        note(QStringLiteral("onMoveCatalogSet ") + set + QStringLiteral(" -> ") + parent);
        return true;
    };
    // Works like the item drops, but logs how many URLs arrived rather than their paths, so one
    // file dropped on Trips ends in "1 files Trips".
    const auto files = [note](const char *name) {
        return [note, name](const QList<QUrl> &urls, const QString &value) {
            note(QString::fromLatin1(name) + QLatin1Char(' ') + QString::number(urls.size()) + QStringLiteral(" files ") +
                 value);
            return true;
        };
    };
    a.onImportFileURLsToCatalogSet = files("onImportFileURLsToCatalogSet");
    a.onImportFileURLsToLabel = files("onImportFileURLsToLabel");
    a.onToggleExcludedFacet = [note](const SidebarFacet &f) { note(QStringLiteral("onToggleExcludedFacet ") + f.description()); };
    // Presentations, named by their identifiers' first eight digits.
    a.onCreateSlideshowFromSelection = [note] { note(QStringLiteral("onCreateSlideshowFromSelection")); };
    a.onCreateSlideshowFromVisibleItems = [note] { note(QStringLiteral("onCreateSlideshowFromVisibleItems")); };
    const auto presentation = [note](const char *name) {
        return [note, name](const Uuid &id) { note(QString::fromLatin1(name) + QLatin1Char(' ') + shortID(id)); };
    };
    a.onSelectSlideshow = presentation("onSelectSlideshow");
    a.onPlaySlideshow = presentation("onPlaySlideshow");
    a.onReplaceSlideshowWithSelection = presentation("onReplaceSlideshowWithSelection");
    a.onReplaceSlideshowWithVisibleItems = presentation("onReplaceSlideshowWithVisibleItems");
    a.onDuplicateSlideshow = presentation("onDuplicateSlideshow");
    a.onRenameSlideshow = presentation("onRenameSlideshow");
    a.onSetSlideshowGroupPath = presentation("onSetSlideshowGroupPath");
    a.onCreateCatalogSetFromSlideshow = presentation("onCreateCatalogSetFromSlideshow");
    a.onExportSlideshowCatalog = presentation("onExportSlideshowCatalog");
    a.onCopySlideshowOrderAsText = presentation("onCopySlideshowOrderAsText");
    a.onExportSlideshowOrderList = presentation("onExportSlideshowOrderList");
    a.onExportSlideshowAsPowerPoint = presentation("onExportSlideshowAsPowerPoint");
    a.onRemoveSlideshow = presentation("onRemoveSlideshow");
    // Every layout other than matrix is logged as linear.
    a.onConvertSlideshowLayout = [note](const Uuid &id, SavedSlideshowLayout layout) {
        note(QStringLiteral("onConvertSlideshowLayout ") + shortID(id) +
             (layout == SavedSlideshowLayout::matrix ? QStringLiteral(" matrix") : QStringLiteral(" linear")));
    };
    a.onAddItemIDsToSlideshow = [note](const std::vector<Uuid> &ids, const Uuid &id) {
        note(QStringLiteral("onAddItemIDsToSlideshow ") + described(ids) + QLatin1Char(' ') + shortID(id));
        return true;
    };
    return a;
}

// A one-thread pool whose thread the test holds, so that builds start only when it says.
class HeldBuilds {
public:
    // With a single thread, one waiting task is enough to keep every later build in the queue.
    HeldBuilds() { pool.setMaxThreadCount(1); }
    // The gate is opened before the wait. A test that stops at a failed assertion while holding
    // the builds would otherwise hang here for good.
    ~HeldBuilds()
    {
        if (gate)
            gate->open();
        pool.waitForDone();
    }
    void hold()
    {
        // A new gate for each hold, so builds can be held again after a release. Release first:
        // once replaced, the earlier gate can no longer be opened from here.
        gate = std::make_shared<Gate>();
        // The task keeps its own share of the gate, which therefore lives as long as something
        // waits on it, even when the member has moved on to another gate.
        pool.start([gate = gate] { gate->wait(); });
    }
    void release()
    {
        // Without an earlier hold there is no gate, and the call does nothing.
        if (gate)
            gate->open();
    }

    QThreadPool pool;
    std::shared_ptr<Gate> gate;
};

// Tests change the plain members below and then push; nothing reaches a view until then. The
// recorded actions do not write back to these members, so a test that needs the effect of an
// action must set the member itself.
class SidebarViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file lies in the test's own temporary directory, so no stored state leaks
        // from one test into another.
        settings = std::make_unique<UserDefaults>(QString::fromStdString((directory.path() / "settings.ini").string()));
        actions = recordingActions(log);
        items = {itemAt(QStringLiteral("/p/2024/a.jpg")), itemAt(QStringLiteral("/p/2024/b.png")),
                 itemAt(QStringLiteral("/p/2024/raw/c.jpg")), itemAt(QStringLiteral("/p/2025/d.jpg"))};
        // Only the first item carries a label, a keyword and a set; the other three differ just by
        // path and type.
        items[0].colorLabel = ColorLabel::red;
        items[0].keywords = {QStringLiteral("Sea")};
        items[0].catalogSets = {QStringLiteral("Trips")};
        folderPaths = {QStringLiteral("/p"), QStringLiteral("/p/2024"), QStringLiteral("/p/2024/raw"),
                       QStringLiteral("/p/2025")};
        setPaths = {QStringLiteral("Trips")};
        // Made last, since the view is handed the settings created above.
        view = makeView();
    }

    // A second view made here shares the settings and the build pool with the first, which is how
    // a test gets two windows.
    std::unique_ptr<SidebarView> makeView()
    {
        auto made = std::make_unique<SidebarView>(settings.get(), &builds.pool);
        made->resize(320, 1400);
        // The drops are events built by hand with no real drag behind them, so the view is told
        // that they began in this process.
        made->dragStartedInThisProcess = [](const QDropEvent &) { return true; };
        return made;
    }

    // Items, set paths, folder paths, excluded facets and presentations are passed by address. A
    // change to those members is therefore visible through earlier inputs too, even before the
    // next push.
    SidebarViewInputs inputs() const
    {
        SidebarViewInputs in;
        in.items = &items;
        in.catalogSetPaths = &setPaths;
        in.catalogFolderPaths = &folderPaths;
        in.missingOriginalItemIDs = missing;
        in.sidebarRevision = revision;
        in.catalogSessionID = session;
        in.catalogIdentityKey = identity;
        in.facetsDeferred = deferred;
        // Taken from the same set as the ids, so the count and the ids cannot disagree.
        in.selectedItemCount = static_cast<std::int64_t>(selected.size());
        in.selectedItemIDs = selected;
        in.selectedImageFolderPath = selectedFolder;
        in.activeFacet = activeFacet;
        in.disabledFileTypes = disabledFileTypes;
        in.excludedFacets = &excluded;
        in.collapsedSectionsPayload = payload;
        in.savedSlideshows = &presentations;
        in.activeSlideshowID = activeSlideshow;
        return in;
    }

    void push(SidebarView &target) { target.show(inputs(), actions); }
    void push() { push(*view); }
    bool fresh(SidebarView &target) const
    {
        // Sections are built on the pool's thread, so the state has to be waited for. The result
        // is false when the wait gives up.
        return waitUntil([&] { return target.displayState() == SidebarSectionsDisplayState::fresh; });
    }
    // Handed the inputs, on screen, and with its first sections applied.
    void open(SidebarView &target)
    {
        push(target);
        // The view's own show takes inputs and actions and hides the one without arguments, hence
        // the qualified call.
        target.QWidget::show();
        // A failed assertion leaves this helper only; the calling test carries on and reports its
        // own failures after it.
        ASSERT_TRUE(fresh(target));
        // Fresh sections do not yet mean a laid-out list. Clicks and drops are aimed at row
        // rectangles, so the first row must have one.
        ASSERT_TRUE(waitUntil([&] { return !target.list()->visualRect(target.rowModel().index(0)).isEmpty(); }));
    }
    void open() { open(*view); }

    // The list row showing the title, of the given kind; -1 when none does.
    int rowTitled(const QString &title, SidebarListRowKind kind, const SidebarView *target = nullptr) const
    {
        const SidebarRowModel &model = (target ? *target : *view).rowModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            // Kind and title must both match, because a header and a row may show the same text.
            // The comparison is exact, including case.
            if (model.listRow(row).kind == kind && model.data(model.index(row), Qt::DisplayRole).toString() == title)
                return row;
        }
        return -1;
    }
    int folderRow(const QString &path) const { return view->rowModel().rowOfFolder(path); }

    // Visible here means present in the model, in row order; rows scrolled out of the viewport are
    // listed as well.
    QStringList visibleFolders() const
    {
        QStringList paths;
        const SidebarRowModel &model = view->rowModel();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.listRow(row).kind == SidebarListRowKind::folder)
                paths << model.data(model.index(row), SidebarFolderPathRole).toString();
        }
        return paths;
    }

    QRect rowRect(int row) const
    {
        const QModelIndex index = view->rowModel().index(row);
        // Scrolling comes first so that the rectangle lies within the viewport. It may move the
        // list, so a rectangle taken earlier for another row can be out of date after this call.
        view->list()->scrollTo(index);
        return view->list()->visualRect(index);
    }

    QPoint pointOf(int row, SidebarRowPart part) const
    {
        const QRect rect = rowRect(row);
        // The delegate works out the parts from the row's current rectangle, so clicks follow its
        // layout. A part that the row lacks is an empty rectangle, whose centre is no useful
        // target.
        const SidebarRowParts parts = view->rowDelegate().parts(view->rowModel(), row, rect);
        switch (part) {
        case SidebarRowPart::headerToggle:
            return parts.headerToggle.center();
        case SidebarRowPart::headerPlus:
            return parts.headerPlus.center();
        case SidebarRowPart::disclosure:
            return parts.disclosure.center();
        case SidebarRowPart::eye:
            return parts.eye.center();
        case SidebarRowPart::marker:
            return parts.marker.center();
        // A click on the row as a whole also ends up here and lands on the title, clear of the eye
        // and the disclosure.
        default:
            return parts.title.center();
        }
    }

    void click(int row, SidebarRowPart part = SidebarRowPart::row)
    {
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, pointOf(row, part));
    }

    void doubleClick(int row)
    {
        const QPoint point = pointOf(row, SidebarRowPart::row);
        // A plain click goes first, as in a real double-click, so the row's single-click action
        // runs and is logged too.
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, point);
    }

    // A drag coming in over the list, which the application then sends its moves to.
    void enterDrag(QMimeData &data, const QPoint &point)
    {
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->list()->viewport(), &enter);
    }

    // A drop of the data on the row, with the keys held.
    bool drop(int row, QMimeData &data, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF point = rowRect(row).center();
        // The order is that of a real drag: enter, move, then drop. The keys are held for the move
        // and the drop, not for the enter.
        enterDrag(data, point.toPoint());
        QDragMoveEvent move(point.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view->list()->viewport(), &move);
        QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(view->list()->viewport(), &dropped);
        return dropped.isAccepted();
    }

    // Empties the log in place, so the actions' reference stays good and the next call returns
    // only what was logged since.
    std::vector<QString> takeLog() { return std::exchange(log, {}); }

    // Members are destroyed from the last to the first: the view goes before the pool and settings
    // it was given, and the directory goes after the settings stored in it.
    TemporaryDirectory directory;
    std::unique_ptr<UserDefaults> settings;
    HeldBuilds builds;
    std::vector<QString> log;
    SidebarViewActions actions;
    std::vector<BrowserItem> items;
    QStringList setPaths;
    QStringList folderPaths;
    std::shared_ptr<const std::unordered_set<Uuid>> missing = std::make_shared<const std::unordered_set<Uuid>>();
    // Tests raise this to announce changed catalog content, which calls for new sections.
    std::int64_t revision = 1;
    Uuid session = Uuid::random();
    // Empty stands for a catalog without a stored identity, for which no folder state is saved.
    std::optional<QString> identity;
    bool deferred = false;
    std::unordered_set<Uuid> selected;
    std::optional<QString> selectedFolder;
    SidebarFacet activeFacet = SidebarFacet::of(SidebarFacet::Kind::catalog);
    QSet<QString> disabledFileTypes;
    SidebarFacetSet excluded;
    // One section starts collapsed, so expected payloads contain it: collapsing the labels gives
    // "dateFinder,labels".
    QString payload = QStringLiteral("dateFinder");
    std::vector<SavedSlideshow> presentations;
    std::optional<Uuid> activeSlideshow;
    std::unique_ptr<SidebarView> view;
};

} // namespace pondlark::testing
