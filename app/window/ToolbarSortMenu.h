// The toolbar's sort control: a menu of every sort key in titled groups plus the two directions,
// and a button beside it that flips the direction. It writes the window's sort key and direction;
// Random asks the window for a new shuffle instead.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/BrowserSortKey.h"
#endif

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QToolButton;

namespace pondlark {

struct ToolbarChromeColors;

struct ToolbarSortInputs {
    BrowserSortKey sortKey = BrowserSortKey::manual;
    bool sortAscending = true;
    bool canSort = true;
};

struct ToolbarSortActions {
    std::function<void(BrowserSortKey)> setSortKey;
    std::function<void(bool)> setSortAscending;
    std::function<void()> onReshuffleRandomSort;
};

struct ToolbarSortGroup {
    QString title;
    std::vector<BrowserSortKey> keys;
};

class ToolbarSortMenu : public QWidget {
    Q_OBJECT

public:
    ToolbarSortMenu(const ToolbarSortInputs &inputs, ToolbarSortActions actions, QWidget *parent = nullptr);

    // The six groups of the menu, every key exactly once.
    static const std::vector<ToolbarSortGroup> &groups();
    // "Sort: <key>, ascending" or "Presentation order is fixed".
    static QString menuHelpText(const ToolbarSortInputs &inputs);

    void setInputs(const ToolbarSortInputs &inputs);
    void applyColors(const ToolbarChromeColors &colors);

    // A key entry: another key sorts by it ascending, the current key flips the direction.
    void selectSortKey(BrowserSortKey key);
    void setSortAscending(bool ascending);
    void toggleSortDirection();
    void reshuffle();

    QToolButton *menuButton() const { return menuButton_; }
    QToolButton *directionButton() const { return directionButton_; }
    QMenu *menu() const { return menu_; }
    QAction *keyAction(BrowserSortKey key) const;
    QAction *ascendingAction() const { return ascending_; }
    QAction *descendingAction() const { return descending_; }
    const ToolbarSortInputs &inputs() const { return inputs_; }

private:
    void showInputs();

    ToolbarSortInputs inputs_;
    ToolbarSortActions actions_;
    QToolButton *menuButton_ = nullptr;
    QToolButton *directionButton_ = nullptr;
    QMenu *menu_ = nullptr;
    std::vector<std::pair<BrowserSortKey, QAction *>> keyActions_;
    QAction *ascending_ = nullptr;
    QAction *descending_ = nullptr;
    std::array<QIcon, 2> directionIcons_;
};

} // namespace pondlark
