// Presenting the support area's small windows.
#include "settings/views/SupportWindow.h"

#include "platform/WindowPresenters.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace pondlark {

// Builds the shared layout and text of the support dialogs and shows a dialog through a slot that
// keeps it. present stores the dialog, then opens it as a window-modal sheet of a suitable parent
// or shows it as a window of its own. The slot holds both widgets in QPointers, so one deleted
// elsewhere reads as null. dismiss ends the dialog through done, which leads to the owner's
// callback, while forget drops it without going through done.
QVBoxLayout *supportSheetLayout(QWidget &content, int width, const QString &heading)
{
    content.setFixedWidth(width);
    auto *layout = new QVBoxLayout(&content);
    layout->setSpacing(14);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *title = new QLabel(heading, &content);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    layout->addWidget(title);
    return layout;
}

QLabel *supportText(const QString &text, bool secondary, qreal pointScale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    // A scale of 1 leaves the label's own font untouched.
    if (pointScale != 1) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * pointScale);
        label->setFont(font);
    }
    return label;
}

void SupportDialog::reject()
{
    if (rejectHandler_)
        rejectHandler_();
    else
        QDialog::reject();
}

QWidget *SupportWindowSlot::chooseParent()
{
    // The active window is taken whatever its type; the type filter below applies only to the
    // fallback.
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && type != Qt::Popup && type != Qt::Tool && type != Qt::ToolTip &&
            type != Qt::Dialog && type != Qt::Sheet && type != Qt::SplashScreen)
            return window;
    }
    return nullptr;
}

bool SupportWindowSlot::showsSheet(const QWidget &window)
{
    for (const QDialog *child : window.findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && child->windowModality() == Qt::WindowModal)
            return true;
    }
    return false;
}

void SupportWindowSlot::present(SupportDialog *window, std::function<void()> ended)
{
    window_ = window;
    // The dialog is also the connection's context, so the callback goes when the dialog does. The
    // result code is dropped, and ended must hold a function, since calling an empty one throws.
    QObject::connect(window, &QDialog::finished, window, [ended = std::move(ended)](int) { ended(); });
    QWidget *parent = chooseParent();
    // The active window can be this very dialog, which cannot be its own parent.
    if (parent && parent != window && !showsSheet(*parent) && !QApplication::activeModalWidget()) {
        sheetParent_ = parent;
        window->setParent(parent, Qt::Dialog);
        window->setWindowModality(Qt::WindowModal);
        window->open();
        return;
    }
    sheetParent_ = nullptr;
    window->setParent(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setWindowModality(Qt::NonModal);
    // The size has to be settled before centring, which depends on it.
    window->adjustSize();
    centreWindow(*window, false);
    bringForward();
}

void SupportWindowSlot::bringForward()
{
    if (!window_)
        return;
    bringWindowForward(*window_);
}

void SupportWindowSlot::dismiss()
{
    // done() hides the window and sends finished, which reaches the owner's ended.
    if (window_)
        window_->done(QDialog::Rejected);
}

void SupportWindowSlot::forget()
{
    if (window_) {
        window_->hide();
        // Deletion waits for the event loop, because forget may run from the dialog's own finished
        // signal.
        window_->deleteLater();
    }
    window_ = nullptr;
    sheetParent_ = nullptr;
}

} // namespace pondlark
