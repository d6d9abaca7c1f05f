// The catalog window: columns and dividers, shared settings, shortcuts, closing, and its
// command-actions record.
#include "shell/MainWindow.h"

#include "appearance/AppPalette.h"
#include "browser/BrowserMetadataDateFormat.h"
#include "browser/BrowserViewMode.h"
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "diagnostics/PerformanceDiagnostics.h"
#include "document/CatalogDocumentController.h"
#include "editing/CatalogEditController.h"
#include "editing/CatalogEditFields.h"
#include "editing/CatalogEditRemoval.h"
#include "editing/CatalogUndoCoordinator.h"
#include "editing/EditContext.h"
#include "editing/ItemClipboardCommands.h"
#include "grid/BrowserRowContentViews.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "grid/SplitResizeHandle.h"
#include "maintenance/CatalogMaintenanceFolderSync.h"
#include "maintenance/CatalogMaintenanceParts.h"
#include "maintenance/views/SelectedMetadataSyncDialog.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"
#include "settings/HelperApplication.h"
#include "settings/views/MailingListSignupCoordinator.h"
#include "settings/views/UpdateCheckCoordinator.h"
#include "shell/CatalogWindowCoordinator.h"
#include "shell/CommandRouter.h"
#include "shell/ExternalOpenCoordinator.h"
#include "shell/MainWindowControllers.h"
#include "shell/MainWindowItemRemoval.h"
#include "shell/MainWindowPanelRegions.h"
#include "shell/PondlarkCommandActions.h"
#include "shell/QuitRequests.h"
#include "shell/WindowCloseDecision.h"
#include "sidebar/SmartResultsProgress.h"
#include "slideshow/SlideshowLibraryController.h"
#include "slideshow/SlideshowOptionsView.h"
#include "window/CatalogWindowChromeHost.h"
#include "window/ContentRegionOperations.h"
#include "window/MainBrowserContentRegion.h"
#include "window/MainWindowLayout.h"
#include "window/WindowCommandActionsHost.h"
#include "window/WindowCommandHandlers.h"
#include "window/WindowDocumentCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace pondlark {

// Assembles one catalog window from a sidebar, a browser column and an inspector, and connects it
// to its controllers, settings and commands. The settings store is the shared state: toggles and
// setters write to it, and applyLayout and applyContentSettings read it back, so a change made in
// another window arrives by the same path. Keys pass through a filter to performKey, and commands
// posted to the dispatcher are claimed in offerPendingCommand and run by the document controller.
// The first showEvent puts the window into service; disappear, reached from closeEvent or the
// destructor, stops its work once.
MainWindow::MainWindow(QWidget *parent) : MainWindow(Context{}, parent) {}

namespace {

const QString sidebarVisibleKey = QStringLiteral("pondlarkNavigationSidebarVisible");
const QString inspectorVisibleKey = QStringLiteral("pondlarkMetadataInspectorVisible");
const QString sidebarWidthKey = QStringLiteral("leftSidebarWidth");
const QString inspectorWidthKey = QStringLiteral("metadataInspectorWidth");
const QString showsFileNamesKey = QStringLiteral("showsFileNames");
const QString includesSubfoldersKey = QStringLiteral("includesItemsInSubfolders");
const QString thumbnailSizeKey = QStringLiteral("thumbnailSize");
const QString spacebarModesKey = QStringLiteral("pondlarkSpacebarViewModes");

QWidget *column(QWidget *parent, const QString &name)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAutoFillBackground(true);
    return widget;
}

// Bundles what the removal functions need from the window. isWorking and session are read once, at
// the call, while currentSession looks again each time it is asked, so that a removal can tell
// whether the catalog changed after it began. The functions hold the window weakly: once it is
// gone they give no session, report 0 and drop the status text.
MainWindowItemRemoval itemRemoval(MainWindow &window)
{
    MainWindowControllers &controllers = window.controllers();
    MainWindowItemRemoval removal;
    removal.isWorking = controllers.status().isWorking();
    removal.session = controllers.document().session();
    QPointer<MainWindow> weak(&window);
    removal.currentSession = [weak]() -> std::shared_ptr<CatalogDocumentSession> {
        return weak ? weak->controllers().document().session() : nullptr;
    };
    removal.removeItemsWithUndo = [weak](const std::vector<std::size_t> &indexes, const QString &actionName,
                                         bool registersUndo) -> std::int64_t {
        return weak ? weak->controllers().edit().context().removeItemsWithUndo(indexes, actionName,
                                                                               registersUndo)
                    : 0;
    };
    removal.setStatusText = [weak](const QString &text) {
        if (weak)
            weak->controllers().status().setStatusText(text);
    };
    return removal;
}

} // namespace

// The order matters: the columns come first because the content region is inserted beside the
// status line, and the command host needs the publication object made above it. The host must
// exist before any signal connected here fires, since schedulePublish uses it without a check. The
// first layout waits for the panel regions, and the dispatcher is connected last, when the window
// can already perform a command.
MainWindow::MainWindow(Context context, QWidget *parent)
    : QMainWindow(parent), context_(std::move(context)), controllers_(std::make_unique<MainWindowControllers>()),
      closeCoordinator_(std::make_shared<CatalogWindowCoordinator>())
{
    setWindowTitle(QStringLiteral("Pondlark"));
    resize(defaultWidth, defaultHeight);
    publication_ = new CommandActionsPublication(this);
    // The edit controller's coordinator takes the manager once the window first shows.
    undoManager_ = new UndoManager(this);
    buildColumns();
    buildContentRegion();
    // The Edit menu's titles follow the manager's steps.
    connect(undoManager_, &UndoManager::changed, this, [this] { schedulePublish(); });

    CatalogDocumentController &document = controllers_->document();
    document.setWindow(this);
    document.setWindowOpener(context_.opener);

    WindowCommandActionsHost::WindowHandlers handlers;
    handlers.setShowsFileNames = [this](bool shows) { setShowsFileNames(shows); };
    handlers.setIncludesItemsInSubfolders = [this](bool includes) { setIncludesItemsInSubfolders(includes); };
    handlers.showSlideshowOptions = [this] { showSlideshowOptions(); };
    handlers.toggleMetadataInspector = [this] { toggleMetadataInspector(); };
    handlers.toggleSidePanels = [this] { toggleSidePanels(); };
    handlers.removeMissingItems = [this] { removeMissingItems(); };
    handlers.removeItemsInsideCatalogPackage = [this] { removeItemsInsideCatalogPackage(); };
    commandActionsHost_ =
        new WindowCommandActionsHost(*controllers_, *publication_,
                                     WindowDocumentCommands::forController(document, controllers_->maintenance().renames()),
                                     std::move(handlers), commandWindowState(), this);
    commandActionsHost_->setUndoManager(undoManager_);
    chromeHost_ = new CatalogWindowChromeHost(*this, document, *closeCoordinator_);
    WindowStatusModel &status = controllers_->status();
    // The label is kept up to date even while it is hidden, because emptyStateText answers from
    // it.
    connect(&status, &WindowStatusModel::changed, this, [this] {
        statusLine_->setText(controllers_->status().statusText());
        schedulePublish();
    });
    // Announced before the change: the record and the close rules are renewed on the next turn.
    connect(&document, &CatalogDocumentController::objectWillChange, this, [this] { schedulePublish(); });
    connect(&document, &CatalogDocumentController::sessionInstalled, this, [this] {
        // The close rules name the new session before anything can ask them; the controller's
        // browser reset empties the undo steps of another catalog.
        chromeHost_->evaluateNow();
        schedulePublish();
    });
    // A termination has nobody to answer the question a close during an open asks: the open is
    // stopped first, so that the quit that follows finds nothing to wait for.
    connect(&QuitController::shared(), &QuitController::terminationRequested, this,
            [&document] { document.opening().stopOpening(); });
    statusLine_->setText(status.statusText());

    publishCommandActions();

    MainWindowKeyTargets targets;
    targets.ownedWindow = [this]() -> QWidget * { return this; };
    targets.isSearchEditorFocused = [this] { return isSearchEditorFocused_; };
    targets.hasSelection = [this] { return controllers_->browser().selection().hasSelection(); };
    targets.isMediaView = [this] { return controllers_->browser().viewMode() == BrowserViewMode::media; };
    // The handler member is looked up at each key, not copied, so the one set further down, or a
    // later replacement, takes effect without a new filter. With none set, the key counts as not
    // handled.
    targets.slideshowKeyHandler = [this](QKeyEvent *event) {
        return slideshowKeyHandler_ && slideshowKeyHandler_(event);
    };
    targets.perform = [this](const MainWindowKeyDecision &decision) {
        if (keyPerformer_)
            keyPerformer_(decision);
        else
            performKey(decision);
    };
    keyFilter_ = new MainWindowKeyFilter(std::move(targets), this);
    // While a show runs on a second display this window is the presenter's, and its keys
    // drive the show first.
    setSlideshowKeyHandler([this](QKeyEvent *event) {
        return controllers_->slideshow().slideshowPresenter.offerPresenterWindowKey(*event);
    });

    followSettings();
    installPanelRegions(*this);
    // The status bar shows the status line from now on.
    statusLine_->hide();
    applyLayout();

    if (context_.dispatcher)
        // Direct: each posting is claimed before the next one can replace it.
        connect(context_.dispatcher, &PondlarkWindowCommandDispatcher::pendingCommandChanged, this,
                &MainWindow::offerPendingCommand, Qt::DirectConnection);
}

// disappear does nothing if a close has already run it. The central widget is deleted by hand
// because C++ destroys the members, controllers_ among them, before the QWidget base deletes its
// children; left to the base, the widgets inside it would outlive the controllers they refer to.
MainWindow::~MainWindow()
{
    disappear();
    // The regions read the controllers until they go: they go first.
    delete takeCentralWidget();
}

UserDefaults &MainWindow::defaults() const
{
    return context_.defaults ? *context_.defaults : UserDefaults::shared();
}

// Lays out, in order, sidebar, handle, browser, handle and inspector. Only the browser column has
// a stretch factor, and applyLayout fixes the widths of the other two, so the browser takes
// whatever width is left. The toolbar and status bar slots start as empty layouts above and below
// the status line.
void MainWindow::buildColumns()
{
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("mainWindowRoot"));
    // The window's content takes the keyboard focus when it appears, and back after a search.
    root->setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebarColumn_ = column(root, QStringLiteral("sidebarColumn"));
    sidebarHandle_ = new SplitResizeHandle(root);
    sidebarHandle_->setToolTip(QStringLiteral("Drag the divider to resize the navigator"));
    browserColumn_ = column(root, QStringLiteral("browserColumn"));
    browserColumn_->setMinimumWidth(static_cast<int>(MainWindowPanelLayout::browserMinimumWidth));
    inspectorHandle_ = new SplitResizeHandle(root);
    inspectorHandle_->setToolTip(QStringLiteral("Drag the divider left or right to resize the metadata inspector"));
    inspectorColumn_ = column(root, QStringLiteral("inspectorColumn"));

    auto *browser = new QVBoxLayout(browserColumn_);
    browser->setContentsMargins(0, 0, 0, 0);
    browser->setSpacing(0);
    toolbarSlot_ = new QVBoxLayout;
    browser->addLayout(toolbarSlot_);
    statusLine_ = new QLabel(browserColumn_);
    statusLine_->setAlignment(Qt::AlignCenter);
    statusLine_->setForegroundRole(QPalette::PlaceholderText);
    browser->addWidget(statusLine_, 1);
    statusBarSlot_ = new QVBoxLayout;
    browser->addLayout(statusBarSlot_);

    row->addWidget(sidebarColumn_);
    row->addWidget(sidebarHandle_);
    row->addWidget(browserColumn_, 1);
    row->addWidget(inspectorHandle_);
    row->addWidget(inspectorColumn_);
    setCentralWidget(root);

    for (const bool isSidebar : {true, false}) {
        SplitResizeHandle *handle = isSidebar ? sidebarHandle_ : inspectorHandle_;
        // During a drag the width lives only in the window: it overrides the stored one in
        // panelWidths, and nothing is saved until commitPanelWidth runs. Other windows therefore
        // do not follow each step of the drag.
        handle->setOnWidthChange([this, isSidebar](double width) {
            (isSidebar ? liveSidebarWidth_ : liveInspectorWidth_) = width;
            applyLayout();
        });
        handle->setOnWidthCommit([this, isSidebar](double width) { commitPanelWidth(isSidebar, width); });
    }
    applyColors();
}

// Fills gaps in the given view factory, then places the region. A factory without makeItemView is
// replaced as a whole, so any other makers it carried are dropped; one that has it keeps its
// makers, and only a missing progress cover or sync sheet is added. The browser column's layout
// and the status line from buildColumns must exist by now.
void MainWindow::buildContentRegion()
{
    // A window given no views of its own hosts the standard ones.
    MainBrowserContentViewFactory views = context_.contentViews;
    if (!views.makeItemView)
        views = standardBrowserContentViews();
    if (!views.makeSmartResultsProgressCover)
        views.makeSmartResultsProgressCover = [browser = &controllers_->browser()](QWidget *parent) -> QWidget * {
            return SmartResultsProgressCover::following(*browser, parent);
        };
    if (!views.presentSelectedSyncSheet)
        views.presentSelectedSyncSheet = [window = QPointer<MainWindow>(this)](
                                             const SelectedSyncReview &shown,
                                             std::function<bool(const SelectedSyncFields &)> apply,
                                             std::function<void()> dismissed) {
            // any_cast on a pointer gives null for another type instead of throwing. If the review
            // is not of the expected type, or the window has gone, the sheet is reported dismissed
            // straight away, so that the caller is not left waiting for a sheet that never opens.
            const auto *review = std::any_cast<SelectedMetadataSync::Review>(&shown);
            if (window && review)
                presentSelectedMetadataSyncDialog(window, *review, std::move(apply), std::move(dismissed));
            else if (dismissed)
                dismissed();
        };
    contentRegion_ = new MainBrowserContentRegion(*controllers_, ContentRegionOperations::forControllers(*controllers_),
                                                  std::move(views), defaults(), browserColumn_);
    // Between the toolbar and the status line, taking the column's height.
    auto *column = static_cast<QVBoxLayout *>(browserColumn_->layout());
    column->insertWidget(column->indexOf(statusLine_), contentRegion_, 1);
    column->setStretchFactor(statusLine_, 0);
    applyContentSettings();
    connect(&UserDefaultsChanges::shared(), &UserDefaultsChanges::changed, this, [this] { applyContentSettings(); });
    if (context_.defaults)
        contentSettingsObservation_ = context_.defaults->observeChanges([this] { applyContentSettings(); });
}

// Composes the whole settings record anew on every change instead of patching it, so the scroll
// anchor, which lives in the window and not in the store, has to be copied in each time. The
// callbacks go the other way: a changed file-name or field setting is stored by the window and
// comes back here through the settings' change notice. They hold the window weakly and do nothing
// once it has gone.
void MainWindow::applyContentSettings()
{
    MainBrowserContentRegion::Settings settings;
    settings.thumbnailSize = static_cast<int>(std::clamp(defaults().doubleValue(thumbnailSizeKey, 160),
                                                         double(minimumThumbnailSize), double(maximumThumbnailSize)));
    settings.showsFileNames = defaults().boolValue(showsFileNamesKey, true);
    settings.visibleMetadataFields = decodedMetadataFieldList(defaults().stringValue(
        QString::fromUtf8(visibleMetadataFieldsSettingsKey.data(),
                          static_cast<qsizetype>(visibleMetadataFieldsSettingsKey.size()))));
    settings.metadataDateFormat = BrowserMetadataDateFormat::stored(defaults());
    settings.helperApps = HelperApplication::effectiveList(
        defaults().stringValue(HelperApplication::defaultsKey).value_or(QStringLiteral("[]")));
    settings.browserScrollAnchorItemID = browserScrollAnchorItemID_;
    QPointer<MainWindow> weak(this);
    settings.setShowsFileNames = [weak](bool shows) {
        if (weak)
            weak->setShowsFileNames(shows);
    };
    settings.setVisibleBrowserMetadataFields = [weak](const std::vector<BrowserMetadataField> &fields) {
        if (weak)
            weak->setVisibleBrowserMetadataFields(fields);
    };
    settings.setBrowserScrollAnchorItemID = [weak](std::optional<Uuid> id) {
        if (weak)
            weak->setBrowserScrollAnchorItemID(std::move(id));
    };
    contentRegion_->setSettings(std::move(settings));
}

void MainWindow::applyColors()
{
    // The colours are resolved against the application's palette, not the columns' own, whose
    // Window role an earlier pass of this method has already replaced.
    const QPalette base = QApplication::palette(this);
    const auto paint = [&base](QWidget *widget, const AppPaletteColor &color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color.resolve(base));
        widget->setPalette(palette);
    };
    paint(sidebarColumn_, SidebarBackgroundColor());
    paint(inspectorColumn_, SidebarBackgroundColor());
    paint(browserColumn_, BrowserBackgroundColor());
}

// applyColors sets palettes on the three columns only, not on the window itself, so the palette
// events it causes go to the columns and do not lead back here.
void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void MainWindow::followSettings()
{
    // Every window sees a change made in any of them: the layout and the minimum size follow.
    connect(&UserDefaultsChanges::shared(), &UserDefaultsChanges::changed, this, [this] { applyLayout(); });
    if (context_.defaults)
        settingsObservation_ = context_.defaults->observeChanges([this] { applyLayout(); });
}

bool MainWindow::isNavigationSidebarVisible() const
{
    return defaults().boolValue(sidebarVisibleKey, true);
}

bool MainWindow::isMetadataVisible() const
{
    return defaults().boolValue(inspectorVisibleKey, true);
}

void MainWindow::setAvailableWidthForTesting(std::optional<double> width)
{
    availableWidthOverride_ = width;
    applyLayout();
}

double MainWindow::availableWidth() const
{
    if (availableWidthOverride_)
        return *availableWidthOverride_;
    const QScreen *visible = screen() ? screen() : QGuiApplication::primaryScreen();
    return visible ? visible->availableGeometry().width() : MainWindowPanelLayout::unbounded;
}

// Before the window is visible the central widget's width does not yet reflect a real layout, so
// the available width stands in; showEvent applies the layout again.
double MainWindow::contentWidth() const
{
    if (centralWidget() && isVisible())
        return centralWidget()->width();
    return availableWidth();
}

// Each live width overrides its own side only. While the sidebar is dragged to 300, the result is
// 300 together with the inspector's stored width as resolved for the screen.
MainWindowPanelWidths MainWindow::panelWidths() const
{
    const MainWindowPanelWidths resolved =
        MainWindowPanelLayout::resolvedWidths(MainWindowPanelSettings::read(defaults()), availableWidth());
    return {liveSidebarWidth_.value_or(resolved.sidebar), liveInspectorWidth_.value_or(resolved.inspector)};
}

// Brings columns, handles, limits and command state in line with the settings. It reads everything
// afresh and sets absolute values, so it can be repeated as often as wanted; drags, settings
// changes and showEvent all rely on that. layoutApplied is sent last, when the widgets already
// have their new state.
void MainWindow::applyLayout()
{
    // Counts the window's recompositions.
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (diagnostics.isEnabled())
        diagnostics.record(QStringLiteral("render.root"), std::nullopt, PerformanceDiagnostics::currentUptime(), 0.02);
    const MainWindowPanelSettings settings = MainWindowPanelSettings::read(defaults());
    const MainWindowPanelWidths widths = panelWidths();
    sidebarColumn_->setVisible(settings.isNavigationSidebarVisible);
    sidebarHandle_->setVisible(settings.isNavigationSidebarVisible);
    inspectorColumn_->setVisible(settings.isMetadataVisible);
    inspectorHandle_->setVisible(settings.isMetadataVisible);
    sidebarColumn_->setFixedWidth(static_cast<int>(widths.sidebar));
    inspectorColumn_->setFixedWidth(static_cast<int>(widths.inspector));

    const double content = contentWidth();
    sidebarHandle_->configure(SplitResizeHandle::Side::trailing, widths.sidebar,
                              MainWindowPanelLayout::sidebarMinimumWidth,
                              MainWindowPanelLayout::maximumSidebarWidth(content, settings.isMetadataVisible,
                                                                         widths.inspector),
                              MainWindowPanelLayout::snapStep);
    inspectorHandle_->configure(SplitResizeHandle::Side::leading, widths.inspector,
                                MainWindowPanelLayout::inspectorMinimumWidth,
                                MainWindowPanelLayout::maximumInspectorWidth(
                                    content, settings.isNavigationSidebarVisible, widths.sidebar),
                                MainWindowPanelLayout::snapStep);

    // The minimum comes from the stored widths, not the live ones, so it stays put during a drag
    // and moves once the width is committed.
    const double minimumWidth =
        mainWindowMinimumWidth(settings.isNavigationSidebarVisible, settings.isMetadataVisible,
                               settings.leftSidebarWidth, settings.metadataInspectorWidth);
    const QSize minimum(static_cast<int>(minimumWidth), static_cast<int>(mainWindowMinimumHeight));
    if (minimumSize() != minimum)
        setMinimumSize(minimum);

    // The subfolder setting may have changed in another window.
    const bool includes = includesItemsInSubfolders(defaults());
    if (controllers_->browser().filters().includesItemsInSubfolders() != includes)
        controllers_->browser().filters().setIncludesItemsInSubfolders(includes);
    if (commandActionsHost_)
        commandActionsHost_->setWindowState(commandWindowState());
    Q_EMIT layoutApplied();
}

// Picks the entry or item to keep in view. With a saved slideshow active it is a presentation
// entry: the scroll anchor, or else the selected entry, which may be none. Otherwise it is the
// anchor held by the window, then the selected item, then the first displayed one; an empty list
// gives none.
std::optional<Uuid> MainWindow::captureScrollAnchor() const
{
    CatalogBrowserModel &browser = controllers_->browser();
    if (browser.filters().activeSavedSlideshowID()) {
        if (browser.presentationSelection().presentationScrollAnchorEntryID())
            return browser.presentationSelection().presentationScrollAnchorEntryID();
        return browser.presentationSelection().selectedPresentationEntryID();
    }
    if (browserScrollAnchorItemID_)
        return browserScrollAnchorItemID_;
    if (browser.selection().selectedItemID())
        return browser.selection().selectedItemID();
    const std::vector<BrowserItem> &displayed = browser.displayed().displayedSnapshot().items;
    if (displayed.empty())
        return std::nullopt;
    return displayed.front().id;
}

void MainWindow::restoreScrollAnchor(std::optional<Uuid> anchor)
{
    if (!anchor)
        return;
    // Twice: once after the layout settles, once after the views that depend on it did.
    QPointer<MainWindow> weak(this);
    const auto restore = [weak, anchor] {
        if (!weak)
            return;
        CatalogBrowserModel &browser = weak->controllers().browser();
        // With a saved slideshow active the captured id names a presentation entry, not a browser
        // item, so it is not used as an item target.
        if (!browser.filters().activeSavedSlideshowID())
            browser.selection().setScrollTargetItemID(anchor);
    };
    QTimer::singleShot(0, this, [this, restore] {
        restore();
        QTimer::singleShot(0, this, restore);
    });
}

// The anchor is taken before the change, since new column widths reflow the content and could move
// the anchor itself. The layout is applied here directly, so the result does not depend on when a
// settings notice arrives. A repaint follows from the event loop, after the new geometry is set.
void MainWindow::changeLayout(const std::function<void()> &change)
{
    const std::optional<Uuid> anchor = captureScrollAnchor();
    change();
    applyLayout();
    restoreScrollAnchor(anchor);
    QTimer::singleShot(0, this, [this] {
        if (centralWidget())
            centralWidget()->update();
    });
}

// Ends a drag: the width is clamped to the current limits, stored and laid out. The other panel's
// width comes from panelWidths, so the limit allows for what is on screen. A width below the
// minimum is stored as the minimum.
void MainWindow::commitPanelWidth(bool sidebar, double width)
{
    const std::optional<Uuid> anchor = captureScrollAnchor();
    const MainWindowPanelSettings settings = MainWindowPanelSettings::read(defaults());
    const double content = contentWidth();
    const MainWindowPanelWidths current = panelWidths();
    const double clamped =
        sidebar ? std::clamp(width, MainWindowPanelLayout::sidebarMinimumWidth,
                             MainWindowPanelLayout::maximumSidebarWidth(content, settings.isMetadataVisible,
                                                                        current.inspector))
                : std::clamp(width, MainWindowPanelLayout::inspectorMinimumWidth,
                             MainWindowPanelLayout::maximumInspectorWidth(
                                 content, settings.isNavigationSidebarVisible, current.sidebar));
    (sidebar ? liveSidebarWidth_ : liveInspectorWidth_).reset();
    // The live width has been dropped by now; otherwise it would go on overriding the store in
    // panelWidths, and the layout would keep the dragged width instead of the clamped one.
    defaults().setDouble(sidebar ? sidebarWidthKey : inspectorWidthKey, clamped);
    applyLayout();
    restoreScrollAnchor(anchor);
}

// Only the setting is written here; the content region follows through applyContentSettings and
// the command state through applyLayout, both run by the change notice. Asking for the value
// already in force leaves the status text alone.
void MainWindow::setShowsFileNames(bool shows)
{
    if (defaults().boolValue(showsFileNamesKey, true) == shows)
        return;
    defaults().setBool(showsFileNamesKey, shows);
    controllers_->status().setStatusText(shows ? QStringLiteral("Showing file names")
                                               : QStringLiteral("Hiding file names"));
}

void MainWindow::setIncludesItemsInSubfolders(bool includes)
{
    if (includesItemsInSubfolders(defaults()) == includes)
        return;
    defaults().setBool(includesSubfoldersKey, includes);
    // The store above may already have updated the filter through applyLayout; the comparison then
    // keeps it from being set twice.
    if (controllers_->browser().filters().includesItemsInSubfolders() != includes)
        controllers_->browser().filters().setIncludesItemsInSubfolders(includes);
    controllers_->status().setStatusText(includes ? QStringLiteral("Including items in subfolders")
                                                  : QStringLiteral("Showing only items directly in folders"));
}

void MainWindow::setVisibleBrowserMetadataFields(const std::vector<BrowserMetadataField> &fields)
{
    // Going through a set drops duplicates and puts the fields in the type's own order, whatever
    // order they came in: third, first, third is stored as first, third. The status text lists the
    // titles in that same order.
    const std::set<BrowserMetadataField> ordered(fields.begin(), fields.end());
    const std::vector<BrowserMetadataField> list(ordered.begin(), ordered.end());
    defaults().setString(QString::fromUtf8(visibleMetadataFieldsSettingsKey.data(),
                                           static_cast<qsizetype>(visibleMetadataFieldsSettingsKey.size())),
                         encodedMetadataFieldList(list));
    if (list.empty()) {
        controllers_->status().setStatusText(QStringLiteral("Hiding browser metadata fields"));
        return;
    }
    QStringList titles;
    for (const BrowserMetadataField field : list)
        titles.append(displayTitle(field));
    controllers_->status().setStatusText(QStringLiteral("Showing ") + titles.join(QStringLiteral(", ")));
}

void MainWindow::setThumbnailSize(int size)
{
    const int clamped = std::clamp(size, minimumThumbnailSize, maximumThumbnailSize);
    // The stored size is compared as a whole number, so with 160.4 stored a request for 160
    // changes nothing. The request is clamped first, so asking for more than the largest size when
    // the largest is stored also ends here.
    const int stored = static_cast<int>(defaults().doubleValue(thumbnailSizeKey, 160));
    if (stored == clamped)
        return;
    PerformanceDiagnostics &diagnostics = PerformanceDiagnostics::shared();
    if (!diagnostics.isEnabled()) {
        defaults().setDouble(thumbnailSizeKey, clamped);
        return;
    }
    // Storing tells every window, which relays out its grid at the new size.
    const double start = PerformanceDiagnostics::currentUptime();
    // The start time is read just before, so the record covers the work that is done while the
    // setting is being stored.
    defaults().setDouble(thumbnailSizeKey, clamped);
    diagnostics.record(QStringLiteral("browser.thumbnailSizeChanged"),
                       QString::number(stored) + QStringLiteral(" -> ") + QString::number(clamped), start, 0.02);
}

void MainWindow::toggleMetadataInspector()
{
    changeLayout([this] { defaults().setBool(inspectorVisibleKey, !isMetadataVisible()); });
}

void MainWindow::toggleNavigationSidebar()
{
    changeLayout([this] { defaults().setBool(sidebarVisibleKey, !isNavigationSidebarVisible()); });
}

// Both panels end in the same state: if either is visible both are hidden, and only when both are
// hidden are both shown. Sidebar shown and inspector hidden thus becomes both hidden. The check
// for the active window applies only to a visible window; one not yet shown can still be toggled.
void MainWindow::toggleSidePanels()
{
    // Not while a sheet or another window has the keys.
    if (isVisible() && (QApplication::activeWindow() != this || QApplication::activeModalWidget()))
        return;
    const bool any = isNavigationSidebarVisible() || isMetadataVisible();
    changeLayout([this, any] {
        defaults().setBool(sidebarVisibleKey, !any);
        defaults().setBool(inspectorVisibleKey, !any);
    });
    controllers_->status().setStatusText(any ? QStringLiteral("Hiding side panels")
                                             : QStringLiteral("Showing side panels"));
}

void MainWindow::removeMissingItems()
{
    // The qualified name is needed: inside the class, the plain one would find this method and not
    // the free function it calls.
    pondlark::removeMissingItems(itemRemoval(*this));
}

void MainWindow::removeItemsInsideCatalogPackage()
{
    pondlark::removeItemsInsideCatalogPackage(itemRemoval(*this));
}

bool MainWindow::isKeyFilterInstalled() const
{
    return keyFilter_->isInstalled();
}

void MainWindow::showSlideshowOptions()
{
    if (isSlideshowOptionsPresented_)
        return;
    // open returns at once, so the flag, not the call, is what keeps a second sheet away. It is
    // cleared when the dialog finishes, whether accepted or rejected, and the sheet deletes itself
    // on closing.
    isSlideshowOptionsPresented_ = true;
    SlideshowLibraryController &slideshows = controllers_->slideshow();
    SlideshowOptionsView::Binding binding;
    binding.get = [&slideshows] { return slideshows.session->slideshowSettings(); };
    binding.set = [&slideshows](const SlideshowSettings &settings) { slideshows.setPlaybackSettings(settings); };
    auto *sheet = new SlideshowOptionsView(this, std::move(binding), UserDefaults::shared());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { isSlideshowOptionsPresented_ = false; });
    sheet->open();
}

void MainWindow::performKey(const MainWindowKeyDecision &decision)
{
    using Kind = MainWindowKeyDecision::Kind;
    CatalogBrowserModel &browser = controllers_->browser();
    CatalogEditController &edit = controllers_->edit();
    switch (decision.kind) {
    case Kind::toggleSidePanels:
        toggleSidePanels();
        break;
    case Kind::deleteSelection:
        WindowCommandHandlers::deleteSelectedItems(edit.removal());
        break;
    case Kind::moveSelection:
        browser.selection().moveSelection(decision.value, false);
        break;
    case Kind::closeKeyWindow:
        if (QWidget *key = QApplication::activeWindow())
            key->close();
        break;
    case Kind::selectAll:
        browser.selection().selectAllVisible();
        break;
    case Kind::setRating:
        edit.fields().setRating(decision.value);
        break;
    case Kind::cycleViewMode:
        if (const auto next = browser.nextViewMode(spacebarModes(defaults().stringValue(spacebarModesKey))))
            browser.switchViewMode(*next);
        break;
    case Kind::moveArrow:
        // In a matrix all four directions are passed on; in a list they fold into a single step,
        // right and down moving by 1 and left and up by -1.
        if (browser.usesMatrixNavigation())
            browser.selection().moveMatrixSelection(decision.direction, decision.extending);
        else
            browser.selection().moveSelection(
                decision.direction == MatrixDirection::right || decision.direction == MatrixDirection::down ? 1 : -1,
                decision.extending);
        break;
    case Kind::moveToEdge:
        browser.selection().moveSelectionToEdge(decision.value == 1);
        break;
    case Kind::closeMediaView:
        browser.closeMediaView();
        break;
    case Kind::pass:
    case Kind::leaveToField:
    case Kind::consumed:
        break;
    }
}

QString MainWindow::emptyStateText() const
{
    return statusLine_->text();
}

void MainWindow::schedulePublish()
{
    commandActionsHost_->scheduleRebuild();
}

WindowCommandActionsHost::WindowState MainWindow::commandWindowState() const
{
    // Visibility comes from the settings and not from the columns, since a child widget counts as
    // invisible until its window is shown, and the constructor already asks for this state.
    WindowCommandActionsHost::WindowState state;
    state.showsFileNames = defaults().boolValue(showsFileNamesKey, true);
    state.includesItemsInSubfolders = includesItemsInSubfolders(defaults());
    state.isMetadataInspectorVisible = isMetadataVisible();
    state.sidePanelsVisibility = {isNavigationSidebarVisible(), isMetadataVisible()};
    return state;
}

void MainWindow::publishCommandActions()
{
    commandActionsHost_->setWindowState(commandWindowState());
    commandActionsHost_->rebuild();
}

// Every window connected to the dispatcher is told of each posting, so the claim by id comes
// before the work: a window whose claim fails returns without running the command.
void MainWindow::offerPendingCommand()
{
    if (!context_.dispatcher)
        return;
    const auto pending = context_.dispatcher->pendingCommand();
    if (!pending)
        return;
    if (!context_.dispatcher->consumePendingCommand(pending->id))
        return;
    controllers_->document().performWindowCommand(pending->command);
}

// The set-up runs once, at the first show the program asks for; later shows and spontaneous
// events, such as a restore from the minimised state, return early. The undo manager, the focus
// and the key filter are in place before anything here that can run a command.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (hasAppeared_ || event->spontaneous())
        return;
    hasAppeared_ = true;
    closeCoordinator_->attach(this);
    controllers_->undo().undoManager = undoManager_;
    centralWidget()->setFocus();
    keyFilter_->install();
    // Counts this window as active and routes the queued catalogs. They are posted to a
    // dispatcher, and the window's connection to its dispatcher is direct, so a queued catalog can
    // be claimed in offerPendingCommand before this call returns.
    ExternalOpenCoordinator::shared().windowAppeared();
    UpdateCheckCoordinator::shared().recordCheckDate();
    const WindowStatusModel &status = controllers_->status();
    MailingListSignupCoordinator::shared().recordLaunch(status, [&status] { return status.isWorking(); });
    // A thumbnail size stored out of range is mended once the window is on screen.
    const double stored = defaults().doubleValue(thumbnailSizeKey, 160);
    const double clamped = std::clamp(stored, double(minimumThumbnailSize), double(maximumThumbnailSize));
    // Only a size actually stored is rewritten; the default of 160 is not put into the store.
    if (defaults().contains(thumbnailSizeKey) && clamped != stored)
        defaults().setDouble(thumbnailSizeKey, clamped);
    applyLayout();
    if (context_.initialCommand) {
        using Command = PondlarkWindowCommandDispatcher::Command;
        const Command command = *std::exchange(context_.initialCommand, std::nullopt);
        // A window made to open a catalog is the open's own: when it fails, the window goes with
        // it, unless it is the last window, whose going would end the program under its alert.
        using Kind = Command::Kind;
        if (command.kind == Kind::openCatalogFile || command.kind == Kind::openRecentCatalog ||
            command.kind == Kind::openExternalCatalogFile)
            controllers_->document().opening().closeWindowIfOpenFails([window = QPointer<MainWindow>(this)] {
                // Says whether another window would remain. Hidden windows do not count, nor do
                // those already going after a failed open of their own: of two windows whose opens
                // both fail, the first may go because the second is still there, and the second
                // then finds none and stays.
                const QWidgetList windows = QApplication::topLevelWidgets();
                return window && std::any_of(windows.begin(), windows.end(), [&](QWidget *each) {
                           auto *other = qobject_cast<MainWindow *>(each);
                           return other && other != window && other->isVisible() &&
                                  !other->controllers().document().opening().isWindowGoingAfterFailedOpen();
                       });
            });
        controllers_->document().performWindowCommand(command);
    }
    // Catches a command posted before the window was connected to the dispatcher, or left
    // unclaimed since.
    offerPendingCommand();
}

// A refused close is ignored and stops no work. Once it is allowed, the coordinator is told first,
// then the work is stopped, and windowClosed goes out last, when a receiver finds the window
// already out of the active count.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!closeCoordinator_->windowShouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    closeCoordinator_->windowWillClose();
    disappear();
    Q_EMIT windowClosed();
}

// Reached from closeEvent and again from the destructor; the flag makes the second call do
// nothing. A window deleted without being closed is still wound down this way, as the controllers
// exist until the destructor's body has ended.
void MainWindow::disappear()
{
    if (hasDisappeared_)
        return;
    hasDisappeared_ = true;
    if (keyFilter_)
        keyFilter_->remove();
    // A window that was built but never shown was not counted, and must not take another window
    // off the count.
    if (hasAppeared_)
        ExternalOpenCoordinator::shared().windowDisappeared();
    controllers_->edit().clipboard().cancelImageCopy();
    CatalogDocumentController &document = controllers_->document();
    document.imports().stopImports();
    controllers_->maintenance().folderSync().endFolderSync();
    document.saving().stopSaving();
    document.saving().stopPreviewBuild(true);
}

} // namespace pondlark
