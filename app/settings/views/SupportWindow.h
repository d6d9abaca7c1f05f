// The small windows of the support area (problem report, mailing list): each is a dialog that a
// process-wide coordinator keeps, attached as a window-modal sheet of the window the user works in
// when that one shows no sheet, else standing alone in the middle of the screen.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace pondlark {

// A dialog whose Escape key and title-bar close go to its owner's handler, so that the owner
// decides whether the window may close (a request in flight keeps it) and forgets it when it does.
class SupportDialog : public QDialog {
    Q_OBJECT

public:
    explicit SupportDialog(QWidget *parent = nullptr) : QDialog(parent) {}
    void setRejectHandler(std::function<void()> handler) { rejectHandler_ = std::move(handler); }
    void reject() override;

private:
    std::function<void()> rejectHandler_;
};

// The content's stack: width, 14 apart, 24 of padding, a semibold heading first.
QVBoxLayout *supportSheetLayout(QWidget &content, int width, const QString &heading);
// Plain text that wraps, at the scale of the font (callout, footnote), greyed when secondary.
QLabel *supportText(const QString &text, bool secondary, qreal pointScale, QWidget *parent);

// The one window of a coordinator and the window it is attached to.
class SupportWindowSlot {
public:
    SupportDialog *window() const { return window_.data(); }
    // None while the window stands alone.
    QWidget *sheetParent() const { return sheetParent_.data(); }

    // The window to attach to: the active window, else the first visible top-level window that
    // is no popup, tool window or dialog; none without one.
    static QWidget *chooseParent();
    // The window shows a sheet: a visible window-modal dialog of its own.
    static bool showsSheet(const QWidget &window);

    // Keeps the window and shows it; ended runs once the window has finished, however it closed.
    void present(SupportDialog *window, std::function<void()> ended);
    void bringForward();
    // Ends the sheet or closes the window; ended follows.
    void dismiss();
    // Hides the window and forgets it and its parent.
    void forget();

private:
    QPointer<SupportDialog> window_;
    QPointer<QWidget> sheetParent_;
};

} // namespace pondlark
