// Filtering a comparison window's keys.
#include "comparison/views/ImageComparisonKeyboardCapture.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pondlark {

ImageComparisonKeyboardCapture::ImageComparisonKeyboardCapture(QWidget *window) : QObject(window), window_(window)
{
    // The application's filter sees the window's own events too, its deactivation among them.
    qApp->installEventFilter(this);
}

ImageComparisonKeyboardCapture::~ImageComparisonKeyboardCapture()
{
    qApp->removeEventFilter(this);
}

ImageComparisonKeyAction::Event ImageComparisonKeyboardCapture::eventFacts(const QKeyEvent &key, const QWidget *focus)
{
    ImageComparisonKeyAction::Event facts;
    facts.key = key.key();
    facts.modifiers = key.modifiers();
    facts.isAutoRepeat = key.isAutoRepeat();
    const auto *combo = qobject_cast<const QComboBox *>(focus);
    facts.focusIsTextInput = qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus) ||
                             qobject_cast<const QPlainTextEdit *>(focus) ||
                             qobject_cast<const QAbstractSpinBox *>(focus) || (combo && combo->isEditable());
    facts.focusIsControl = !facts.focusIsTextInput && (qobject_cast<const QAbstractButton *>(focus) || combo ||
                                                       qobject_cast<const QAbstractSlider *>(focus));
    return facts;
}

bool ImageComparisonKeyboardCapture::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!window_)
        return false;
    if (type == QEvent::WindowDeactivate && watched == window_.data()) {
        onRelease();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_ || QApplication::activeWindow() != window_)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyRelease) {
        // X11 sends a held key as release and press pairs marked auto-repeat.
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat())
            onRelease();
        return false;
    }
    const std::optional<ImageComparisonKeyAction> action =
        ImageComparisonKeyAction::forKey(eventFacts(*key, window_->focusWidget()));
    if (!action)
        return false;
    // Accepted as well as filtered, or the press would go on to the parents and act twice.
    key->accept();
    if (type == QEvent::ShortcutOverride)
        return true; // so that no shortcut claims it; the press follows
    onAction(*action);
    return true;
}

} // namespace pondlark
