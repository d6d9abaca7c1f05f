// The catalog window's single-key shortcuts, taken before Qt's own dispatch by an application
// event filter that the window installs while it is on screen. Keys the filter takes are also
// taken at ShortcutOverride, because menu shortcuts fire before the key press. The filter steps
// aside when the keys belong to a text field, a sheet or another window.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "browser/MatrixNavigationCell.h"
#endif

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace pondlark {

// Where the focus of the window is: no text field, the toolbar's search field, or another field.
enum class MainWindowTextInput { none, searchEditor, text };

struct MainWindowKeyInput {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    MainWindowTextInput textInput = MainWindowTextInput::none;
    bool hasSelection = false;
    // The single-item view is shown: Escape goes back to the items.
    bool isMediaView = false;
};

struct MainWindowKeyDecision {
    enum class Kind {
        pass,
        // The key belongs to the focused field (of the window or of its sheet): no shortcut takes it.
        leaveToField,
        // Taken by the slideshow's own key handling.
        consumed,
        toggleSidePanels,
        deleteSelection,
        moveSelection,
        closeKeyWindow,
        selectAll,
        setRating,
        cycleViewMode,
        moveArrow,
        moveToEdge,
        closeMediaView,
    };
    Kind kind = Kind::pass;
    // moveSelection: the step; setRating: the rating; moveToEdge: 1 for the start, 0 for the end.
    int value = 0;
    MatrixDirection direction = MatrixDirection::right;
    bool extending = false;
    friend bool operator==(const MainWindowKeyDecision &, const MainWindowKeyDecision &) = default;
};

// The rules for a key of the window itself (not of a sheet); slideshow keys are offered before.
// Close and Select All are the desktop's standard keys for them.
MainWindowKeyDecision decideMainWindowKey(const MainWindowKeyInput &input);
// Tab without modifiers and Ctrl+Delete or Ctrl+Backspace belong to a sheet's fields.
bool isSheetFieldKey(int key, Qt::KeyboardModifiers modifiers);

// What the filter does with the decisions; the window fills these from its controllers.
struct MainWindowKeyTargets {
    std::function<QWidget *()> ownedWindow;
    std::function<bool()> isSearchEditorFocused;
    std::function<bool()> hasSelection;
    std::function<bool()> isMediaView;
    // Offered plain keys first during a presenter session on a second display, the shortcut
    // override as well as the press; true takes the key.
    std::function<bool(QKeyEvent *)> slideshowKeyHandler;
    std::function<void(const MainWindowKeyDecision &)> perform;
};

class MainWindowKeyFilter : public QObject {
    Q_OBJECT

public:
    explicit MainWindowKeyFilter(MainWindowKeyTargets targets, QObject *parent = nullptr);

    // Installs on the application once; removing twice is harmless.
    void install();
    void remove();
    bool isInstalled() const { return isInstalled_; }

    // The text-input state of the window's focus widget.
    static MainWindowTextInput textInputOf(const QWidget *focus, bool isSearchEditorFocused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // None: the key is not this window's. Otherwise the decision.
    std::optional<MainWindowKeyDecision> decide(QObject *watched, QKeyEvent *key);

    MainWindowKeyTargets targets_;
    bool isInstalled_ = false;
};

} // namespace pondlark
