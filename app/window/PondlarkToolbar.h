// The toolbar of a catalog window: one row 48 high with the window's main commands, the search
// field, the view mode switch, sorting and the thumbnail size. From 1140 wide every command is on
// the bar; narrower, the file and image commands move into an Actions menu. The bar holds no catalog
// state: the window hands it its inputs on every change and hears of every command through a
// callback. An update only sets properties; the search field alone is made anew, when the
// arrangement switches.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/BrowserSortKey.h"
#include "browser/BrowserViewMode.h"
#include "platform/PlainHelpText.h"
#include "records/Uuid.h"
#endif

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QMenu;
class QPushButton;
class QToolButton;

namespace pondlark {

class ThumbnailSizeControl;
class ToolbarIconButton;
class ToolbarSearchField;
class ToolbarSortMenu;
struct ToolbarChromeColors;

// What the window shows, as plain values.
struct ToolbarInputs {
    bool isMetadataVisible = false;
    bool isSidebarVisible = false;
    bool isWorking = false;
    std::optional<QString> workProgressText;
    bool canRotateSelected = false;
    bool canSaveCatalog = false;
    bool canRunPresentation = false;
    bool canRelinkOriginals = false;
    QString searchQuery;
    Uuid searchSessionID;
    qint64 searchQueryAssignmentRevision = 0;
    BrowserViewMode viewMode = BrowserViewMode::thumbnails;
    qint64 thumbnailSize = 200;
    BrowserSortKey sortKey = BrowserSortKey::manual;
    bool sortAscending = true;
    bool canSort = true;
    bool canCompare = false;
    bool canReviewFamilies = false;

    friend bool operator==(const ToolbarInputs &, const ToolbarInputs &) = default;
};

// The bar's writes of the window's values and its commands. Each is called on the main thread when
// the user acts; an empty one does nothing.
struct ToolbarActions {
    std::function<void(const QString &)> setSearchQuery;
    std::function<void(BrowserViewMode)> setViewMode;
    std::function<void(BrowserSortKey)> setSortKey;
    std::function<void(bool)> setSortAscending;
    std::function<void()> onSearchSubmitted;
    std::function<void(bool)> onSearchFocusChange;
    std::function<void()> onReshuffleRandomSort;
    std::function<void()> onCompare;
    std::function<void()> onReviewFamilies;
    std::function<void(qint64)> onThumbnailSizeChange;
    std::function<void()> onOpenIViewCatalog;
    std::function<void()> onImportImages;
    std::function<void()> onSaveCatalog;
    std::function<void()> onRunSlideshow;
    std::function<void()> onRelinkOriginals;
    std::function<void()> onRotateLeft;
    std::function<void()> onRotateRight;
    std::function<void()> onFlipHorizontal;
    std::function<void()> onFlipVertical;
    std::function<void()> onResetOrientation;
    std::function<void()> onToggleMetadata;
    std::function<void()> onToggleSidebar;
};

enum class ToolbarArrangementKind { wide, compact };

struct ToolbarArrangement {
    ToolbarArrangementKind kind = ToolbarArrangementKind::wide;
    bool showsThumbnailSizeControl = true;

    // Wide from 1140; the compact bar has room for the size control only above 820.
    static ToolbarArrangement forWidth(double width);
    friend bool operator==(const ToolbarArrangement &, const ToolbarArrangement &) = default;
};

class PondlarkToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 48;
    static constexpr int itemSpacing = 8;
    static constexpr int edgeInset = 16;

    PondlarkToolbar(const ToolbarInputs &inputs, ToolbarActions actions, QWidget *parent = nullptr);
    ~PondlarkToolbar() override;

    void setInputs(const ToolbarInputs &inputs);
    const ToolbarInputs &inputs() const { return inputs_; }
    ToolbarArrangement arrangement() const { return arrangement_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The parts, for the window's tests and for focus handling.
    ToolbarSearchField *searchField() const { return searchField_; }
    ToolbarSortMenu *sortMenu() const { return sortMenu_; }
    ThumbnailSizeControl *thumbnailSizeControl() const { return sizeControl_; }
    QToolButton *actionsMenuButton() const { return actionsButton_; }
    QMenu *actionsMenu() const { return actionsMenu_; }
    QButtonGroup *viewModeGroup() const { return viewModeGroup_; }
    QWidget *viewModeSwitch() const { return viewModeSwitch_; }
    QPushButton *compareButton() const { return compareButton_; }
    QPushButton *familyReviewButton() const { return familyReviewButton_; }
    QWidget *workingIndicator() const { return workingIndicator_; }
    // The icon button of a command by its help text's fixed part ("Import", "Rotate Left", ...);
    // the two toggles are "sidebar" and "inspector".
    ToolbarIconButton *iconButton(const QString &name) const;
    // The widgets shown on the bar, from the leading edge.
    std::vector<QWidget *> shownItems() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct NamedButton {
        QString name;
        ToolbarIconButton *button;
    };
    // An entry of an arrangement: a widget, or a flexible space of a minimum length.
    struct Slot {
        QWidget *widget = nullptr;
        int flexibleMinimum = -1;
    };

    ToolbarIconButton *addIconButton(const QString &name, const QString &symbol, const QString &help,
                                     std::function<void()> ToolbarActions::*action);
    QWidget *addSeparator();
    void buildActionsMenu();
    void showInputs();
    void applyColors();
    void arrange(bool force);
    void placeSlots(const std::vector<Slot> &slots);
    std::vector<Slot> slotsOf(const ToolbarArrangement &arrangement) const;
    void replaceSearchField();
    void call(const std::function<void()> &action) const;

    ToolbarInputs inputs_;
    ToolbarActions actions_;
    ToolbarArrangement arrangement_;
    bool arranged_ = false;
    QColor background_;
    QColor separatorColor_;

    std::vector<NamedButton> iconButtons_;
    std::vector<QWidget *> separators_;
    std::vector<QAction *> orientationActions_;
    QAction *saveAction_ = nullptr;
    QAction *reviewAction_ = nullptr;
    QAction *runAction_ = nullptr;
    QAction *relinkAction_ = nullptr;
    ToolbarSearchField *searchField_ = nullptr;
    ToolbarSortMenu *sortMenu_ = nullptr;
    ThumbnailSizeControl *sizeControl_ = nullptr;
    QToolButton *actionsButton_ = nullptr;
    QMenu *actionsMenu_ = nullptr;
    QWidget *viewModeSwitch_ = nullptr;
    QButtonGroup *viewModeGroup_ = nullptr;
    QPushButton *compareButton_ = nullptr;
    QPushButton *familyReviewButton_ = nullptr;
    QWidget *workingIndicator_ = nullptr;
    std::vector<QWidget *> allItems_;
};

} // namespace pondlark
