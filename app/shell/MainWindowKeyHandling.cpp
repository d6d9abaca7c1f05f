// Key rules and the application event filter of the catalog window.
#include "shell/MainWindowKeyHandling.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace pondlark {

namespace {

using Kind = MainWindowKeyDecision::Kind;

// The keypad flag says where a key is, not that a modifier is held.
Qt::KeyboardModifiers held(Qt::KeyboardModifiers modifiers)
{
    // Dropping both flags lets callers compare with NoModifier or a single modifier: Shift with a
    // keypad arrow comes out as plain Shift.
    return modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

// The allowed modifier is optional, so a bare key passes as well. Ctrl+Shift against an allowed
// Ctrl leaves Shift over and fails.
bool noneBut(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifier allowed)
{
    return (held(modifiers) & ~Qt::KeyboardModifiers(allowed)) == Qt::NoModifier;
}

// Whether the key is one of the desktop's bindings of the standard command.
bool isStandardKey(const MainWindowKeyInput &input, QKeySequence::StandardKey standard)
{
    // Tested on the raw modifiers, because held() would already have removed the flag.
    if (input.modifiers & Qt::KeypadModifier)
        return false;
    // The match is exact, so a leftover group switch flag would make the pressed sequence differ
    // from its binding.
    const QKeySequence pressed(QKeyCombination(held(input.modifiers), Qt::Key(input.key)));
    return QKeySequence::keyBindings(standard).contains(pressed);
}

MainWindowKeyDecision decision(Kind kind, int value = 0)
{
    MainWindowKeyDecision result;
    result.kind = kind;
    result.value = value;
    return result;
}

std::optional<MatrixDirection> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return MatrixDirection::left;
    case Qt::Key_Right:
        return MatrixDirection::right;
    case Qt::Key_Up:
        return MatrixDirection::up;
    case Qt::Key_Down:
        return MatrixDirection::down;
    default:
        return std::nullopt;
    }
}

// Expects that no text field has the focus. The desktop's own bindings are tried first and so win
// over the rules further down; a key that no rule claims ends as pass.
MainWindowKeyDecision browserKey(const MainWindowKeyInput &input)
{
    const Qt::KeyboardModifiers modifiers = held(input.modifiers);
    if (isStandardKey(input, QKeySequence::Close))
        return decision(Kind::closeKeyWindow);
    if (isStandardKey(input, QKeySequence::SelectAll))
        return decision(Kind::selectAll);
    // A keypad digit rates too, since held() dropped its flag: Key_3 minus Key_0 gives 3. A digit
    // without a selection falls through to pass.
    if (modifiers == Qt::NoModifier) {
        // Digits by key code: with modifiers held, X11 turns them into control characters.
        if (input.hasSelection && input.key >= Qt::Key_0 && input.key <= Qt::Key_5)
            return decision(Kind::setRating, input.key - Qt::Key_0);
        if (input.key == Qt::Key_Space)
            return decision(Kind::cycleViewMode);
    }
    // Shift is optional here and turns the move into an extension. With Ctrl or Alt held the arrow
    // falls through to pass.
    if (const auto direction = arrowDirection(input.key); direction && noneBut(input.modifiers, Qt::ShiftModifier)) {
        MainWindowKeyDecision result = decision(Kind::moveArrow);
        result.direction = *direction;
        result.extending = modifiers & Qt::ShiftModifier;
        return result;
    }
    // The window's exit command; elsewhere Escape stays with whichever view has the focus.
    if (input.key == Qt::Key_Escape && modifiers == Qt::NoModifier && input.isMediaView)
        return decision(Kind::closeMediaView);
    // Modifiers are not looked at for Home and End: Shift+Home gives the same decision as Home,
    // with extending left false.
    if (input.key == Qt::Key_Home)
        return decision(Kind::moveToEdge, 1);
    if (input.key == Qt::Key_End)
        return decision(Kind::moveToEdge, 0);
    return decision(Kind::pass);
}

} // namespace

// Shift+Tab is not matched, because Qt reports it as Key_Backtab. Ctrl has to be the one modifier
// held for the two delete keys.
bool isSheetFieldKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Tab && held(modifiers) == Qt::NoModifier)
        return true;
    return (key == Qt::Key_Backspace || key == Qt::Key_Delete) && held(modifiers) == Qt::ControlModifier;
}

MainWindowKeyDecision decideMainWindowKey(const MainWindowKeyInput &input)
{
    const bool plain = input.textInput == MainWindowTextInput::none;
    const Qt::KeyboardModifiers modifiers = held(input.modifiers);
    if (input.key == Qt::Key_Tab && modifiers == Qt::NoModifier)
        return decision(plain ? Kind::toggleSidePanels : Kind::leaveToField);
    // Without a text field both the bare key and its Ctrl form delete the selection. In a field
    // the bare key drops to pass below, while the Ctrl form becomes leaveToField, which makes
    // eventFilter accept the shortcut override and so keeps menu shortcuts off it.
    if ((input.key == Qt::Key_Backspace || input.key == Qt::Key_Delete) &&
        noneBut(input.modifiers, Qt::ControlModifier)) {
        if (plain)
            return decision(Kind::deleteSelection);
        if (!plain && modifiers == Qt::ControlModifier)
            return decision(Kind::leaveToField);
    }
    // The search field gives up its bare paging keys to the items; other text fields keep theirs.
    // Page Down gives 36 and Page Up -36.
    if (input.key == Qt::Key_PageDown || input.key == Qt::Key_PageUp) {
        if (plain || (input.textInput == MainWindowTextInput::searchEditor && modifiers == Qt::NoModifier))
            return decision(Kind::moveSelection, input.key == Qt::Key_PageDown ? 36 : -36);
    }
    // Has to stay between the exceptions above and browserKey, which would otherwise take spaces,
    // digits and arrows away from typing.
    if (!plain)
        return decision(Kind::pass);
    return browserKey(input);
}

MainWindowKeyFilter::MainWindowKeyFilter(MainWindowKeyTargets targets, QObject *parent)
    : QObject(parent), targets_(std::move(targets))
{
}

void MainWindowKeyFilter::install()
{
    if (isInstalled_)
        return;
    // A filter on the application sees events of all its windows, so decide() has to sort out the
    // foreign ones. The flag check above matters because installing a filter again would move it
    // ahead of those added since.
    qApp->installEventFilter(this);
    isInstalled_ = true;
}

void MainWindowKeyFilter::remove()
{
    if (!isInstalled_)
        return;
    qApp->removeEventFilter(this);
    isInstalled_ = false;
}

MainWindowTextInput MainWindowKeyFilter::textInputOf(const QWidget *focus, bool isSearchEditorFocused)
{
    if (!focus)
        return MainWindowTextInput::none;
    const bool isField = qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus);
    const bool isEditor = qobject_cast<const QTextEdit *>(focus) || qobject_cast<const QPlainTextEdit *>(focus);
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    if (!isField && !isEditor && !(combo && combo->isEditable()))
        return MainWindowTextInput::none;
    // The flag alone is not enough: with a spin box or a multi-line editor focused the answer is
    // text even if the flag is true.
    if (qobject_cast<const QLineEdit *>(focus) && isSearchEditorFocused)
        return MainWindowTextInput::searchEditor;
    return MainWindowTextInput::text;
}

std::optional<MainWindowKeyDecision> MainWindowKeyFilter::decide(QObject *watched, QKeyEvent *key)
{
    QWidget *owned = targets_.ownedWindow ? targets_.ownedWindow() : nullptr;
    auto *target = qobject_cast<QWidget *>(watched);
    // Key events also pass through the filter on their way to the QWindow, which is not a widget;
    // the cast leaves those alone until the event reaches a widget.
    if (!owned || !target)
        return std::nullopt;
    QWidget *eventWindow = target->window();
    if (eventWindow != owned) {
        // A sheet of this window: its fields keep Tab navigation and Ctrl+Delete.
        const bool isSheet = eventWindow->windowModality() == Qt::WindowModal && eventWindow->parentWidget() &&
                             eventWindow->parentWidget()->window() == owned;
        if (isSheet && isSheetFieldKey(key->key(), key->modifiers()))
            return decision(Kind::leaveToField);
        return std::nullopt;
    }
    // The events of an inactive window, or of one behind another modal widget, are left to Qt.
    if (QApplication::activeWindow() != owned)
        return std::nullopt;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != owned)
        return std::nullopt;
    const bool searchFocused = targets_.isSearchEditorFocused && targets_.isSearchEditorFocused();
    MainWindowKeyInput input;
    input.key = key->key();
    input.modifiers = key->modifiers();
    input.textInput = textInputOf(owned->focusWidget(), searchFocused);
    input.hasSelection = targets_.hasSelection && targets_.hasSelection();
    input.isMediaView = targets_.isMediaView && targets_.isMediaView();
    // Offered the shortcut override too, so that a key the show takes never reaches a menu.
    if (input.textInput == MainWindowTextInput::none && targets_.slideshowKeyHandler &&
        targets_.slideshowKeyHandler(key))
        return decision(Kind::consumed);
    return decideMainWindowKey(input);
}

bool MainWindowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    const bool isPress = event->type() == QEvent::KeyPress;
    if (!isPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // Qt delivers both event types let through above as QKeyEvent, so the static cast holds.
    auto *key = static_cast<QKeyEvent *>(event);
    const auto result = decide(watched, key);
    if (!result || result->kind == Kind::pass)
        return QObject::eventFilter(watched, event);
    if (!isPress) {
        // Accepting the override keeps menu shortcuts off the key; the press follows.
        event->accept();
        return true;
    }
    // The press goes on to the field, which handles it by itself. For Ctrl+Backspace in a line
    // edit, the override was accepted first and the press then arrives here.
    if (result->kind == Kind::leaveToField)
        return QObject::eventFilter(watched, event);
    // A consumed key was already acted on by the slideshow handler inside decide(). Unlike the
    // other targets, perform is called without a check for being empty, so it has to be filled in.
    if (result->kind != Kind::consumed)
        targets_.perform(*result);
    return true;
}

} // namespace pondlark
