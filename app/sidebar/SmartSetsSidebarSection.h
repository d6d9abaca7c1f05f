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

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pondlark {

class CatalogBrowserModel;
class CatalogEditController;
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

class SmartSetsSidebarSection : public QWidget {
    Q_OBJECT

public:
    explicit SmartSetsSidebarSection(QWidget *parent = nullptr);
    ~SmartSetsSidebarSection() override;
    // The section of a window: shown again after every announcement of the browser model or the
    // edit controller, from the session's sets; editorState fills in the draft and the session it
    // was begun in.
    static SmartSetsSidebarSection *following(CatalogBrowserModel &browser, CatalogEditController *edit,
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
    // The row button of a set and its count line; none for a set not listed.
    QToolButton *smartSetButton(const Uuid &id) const;
    QLabel *smartSetCount(const Uuid &id) const;
    SmartCatalogSetEditor *editor() const { return editor_; }

    // New Smart Set: a fresh empty set of version 1, matching all rules, to the editor.
    void newSmartSet();

private:
    struct Row {
        Uuid id;
        QWidget *widget = nullptr;
        QToolButton *button = nullptr;
        QLabel *count = nullptr;
    };
    void rebuildRows();
    void showRows();
    void showEditor();
    const CatalogSmartSet *listedSet(const Uuid &id) const;
    bool isActive(const Uuid &id) const;

    SmartSetsSectionState state_;
    SmartSetsSectionActions actions_;
    // What the rows were built from: identifiers, names and support, in order.
    std::vector<std::tuple<Uuid, std::string, bool>> rowKeys_;
    std::vector<Row> rows_;

    QToolButton *newSet_;
    QToolButton *missingOriginals_;
    QToolButton *lastImport_;
    QLabel *lastImportCaption_;
    QVBoxLayout *rowStack_;
    QWidget *evaluating_;
    SmartAvailabilityControls *availability_;
    QPushButton *saveResults_;
    QPointer<SmartCatalogSetEditor> editor_;
    std::optional<Uuid> editorDraftID_;
};

} // namespace pondlark
