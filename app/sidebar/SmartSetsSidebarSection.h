// The smart-sets block of the sidebar: the catalog's smart sets with the count of the active one,
// the Missing Originals and Last Import views, the availability controls, the button that keeps
// the shown results as a catalog set, and the editor of the set being edited. It owns no data:
// the sets come from the session, the facet and evaluation from the browser model, the draft and
// every command from the window's edit controller, all handed in on each show.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/LastImportMembership.h"
#include "records/CatalogSmartSet.h"
#include "records/Uuid.h"
#include "sidebar/SmartResultsProgress.h"
#endif

#include <QAbstractListModel>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pondlark {

class CatalogBrowserModel;
class EditContext;
class SmartCatalogSetEditor;

struct SmartSetsSectionState {
    SmartResultsProgressState progress;
    std::vector<CatalogSmartSet> smartSets;
    // How many items the last finished evaluation matched.
    std::int64_t membershipCount = 0;
    // The current evaluation key equals the last evaluated one (both absent counts as equal).
    bool evaluationKeyCurrent = false;
    // No import, evaluation, availability check or search by meaning runs, and the key is current.
    bool resultsAreCurrent = false;
    LastImportMembership lastImport;
    bool isBulkImporting = false;
    // The set editing starts from and the session it was started in; none while no editor is open.
    std::optional<CatalogSmartSet> editorDraft;
    Uuid editorSessionID;

    // Everything but the editor's draft and session, which the edit controller holds.
    static SmartSetsSectionState read(const CatalogBrowserModel &browser, const std::vector<CatalogSmartSet> &sets);
    // The set of the active facet while the session still holds it.
    const CatalogSmartSet *selectedSmartSet() const;
};

// The section's commands; an empty member shows its control disabled.
struct SmartSetsSectionActions {
    SmartAvailabilityActions availability;
    // The browser's state changes with history.
    std::function<void()> showMissingOriginals;
    std::function<void()> showLastImport;
    std::function<void(const Uuid &)> showSmartSet;
    // The edit controller's commands. Saving throws SmartCatalogSetEditing::Invalid to refuse.
    std::function<void(std::optional<CatalogSmartSet>)> beginSmartSetEditing;
    std::function<void(const CatalogSmartSet &, const Uuid &sessionID)> saveSmartSet;
    std::function<void()> endSmartSetEditing;
    std::function<void(const CatalogSmartSet &)> deleteSmartSet;
    std::function<void()> saveResultsAsCatalogSet;

    // The browser's commands filled in: the result views and the availability check. The edit
    // controller's stay empty for the window to connect.
    static SmartSetsSectionActions ofBrowser(CatalogBrowserModel &browser);
};

// The listed sets as rows: the name (" (unsupported)" after it for a set this program cannot
// read), bold for the active set, and under the active set its count once its evaluation is done.
class SmartSetRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { CountTextRole = Qt::UserRole + 1, ActiveRole, SupportedRole };
    struct Row {
        Uuid id;
        QString title;
        bool supported = true;
        bool active = false;
        // "<n> matching items", or empty for no count line.
        QString countText;
        friend bool operator==(const Row &, const Row &) = default;
    };

    using QAbstractListModel::QAbstractListModel;
    // Resets when the rows' identities or titles change, and otherwise tells of the rows whose
    // looks changed, one by one.
    void setRows(std::vector<Row> rows);
    // The looks of one row; told to the views only when they changed.
    void setLook(int row, bool active, QString countText);
    const std::vector<Row> &rows() const { return rows_; }
    int rowOf(const Uuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    // A row's count line came or went.
    void rowHeightChanged(const QModelIndex &index);

private:
    std::vector<Row> rows_;
};

class SmartSetRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int rowHeight = 24;
    static constexpr int countHeight = 16;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The row glyph, tinted once per colour and pixel ratio.
    mutable QPixmap glyph_;
    mutable QRgb glyphColor_ = 0;
    mutable qreal glyphRatio_ = 0;
};

class SmartSetsSidebarSection : public QWidget {
    Q_OBJECT

public:
    explicit SmartSetsSidebarSection(QWidget *parent = nullptr);
    ~SmartSetsSidebarSection() override;
    // The section of a window: shown again after every announcement of the browser model or the
    // edit context, from the session's sets; editorState fills in the draft and the session it
    // was begun in.
    static SmartSetsSidebarSection *following(CatalogBrowserModel &browser, EditContext *edit,
                                              SmartSetsSectionActions actions,
                                              std::function<void(SmartSetsSectionState &)> editorState,
                                              QWidget *parent = nullptr);

    using QWidget::show;
    void show(const SmartSetsSectionState &state, const SmartSetsSectionActions &actions);
    const SmartSetsSectionState &state() const { return state_; }

    // The menus, built when asked for.
    std::unique_ptr<QMenu> lastImportMenu(QWidget *parent = nullptr) const;
    std::unique_ptr<QMenu> smartSetMenu(const Uuid &id, QWidget *parent = nullptr) const;

    QToolButton *newSetButton() const { return newSet_; }
    QToolButton *missingOriginalsButton() const { return missingOriginals_; }
    QToolButton *lastImportButton() const { return lastImport_; }
    QLabel *lastImportCaption() const { return lastImportCaption_; }
    QWidget *evaluatingRow() const { return evaluating_; }
    SmartAvailabilityControls *availabilityControls() const { return availability_; }
    QPushButton *saveResultsButton() const { return saveResults_; }
    // The listed sets; clicks on a row show its set, a right click opens its menu.
    QListView *smartSetList() const { return list_; }
    const SmartSetRowModel &smartSetRows() const { return *rowModel_; }
    // The row of a set as shown; none for a set not listed.
    const SmartSetRowModel::Row *smartSetRow(const Uuid &id) const;
    // The open editor; none while no draft is edited.
    SmartCatalogSetEditor *editor() const;

    // New Smart Set: a fresh empty set of version 1, matching all rules, to the editor.
    void newSmartSet();

private:
    void showRows(bool setsChanged);
    // The count line of a set; empty while it shows none.
    QString countTextOf(const Uuid &id, bool supported) const;
    void fitListHeight();
    void showEditor();
    const CatalogSmartSet *listedSet(const Uuid &id) const;
    bool isActive(const Uuid &id) const;

    SmartSetsSectionState state_;
    SmartSetsSectionActions actions_;

    QToolButton *newSet_;
    QToolButton *missingOriginals_;
    QToolButton *lastImport_;
    QLabel *lastImportCaption_;
    QListView *list_;
    SmartSetRowModel *rowModel_;
    QWidget *evaluating_;
    SmartAvailabilityControls *availability_;
    QPushButton *saveResults_;
    QPointer<SmartCatalogSetEditor> editor_;
    std::optional<Uuid> editorDraftID_;
};

} // namespace pondlark
