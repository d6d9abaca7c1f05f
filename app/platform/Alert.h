// Alerts: one helper over QMessageBox whose first four buttons answer 1000 to 1003, a presenter
// that tests replace, and the repeating main-thread timer that keeps an open alert current.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pondlark {

inline constexpr int alertFirstButtonReturn = 1000;
// The answer when the alert went away without a button (the window closed under it).
inline constexpr int alertNoButtonReturn = -1;

enum class AlertStyle { informational, warning, critical };

// An editable line under the texts, for alerts that ask for a name.
struct AlertTextField {
    QString text; // shown selected, so that typing replaces it
    QString placeholder;
    int width = 280;
    friend bool operator==(const AlertTextField &, const AlertTextField &) = default;
};

struct AlertContent {
    AlertStyle style = AlertStyle::warning;
    QString messageText;
    QString informativeText;
    QStringList buttonTitles; // in order; none gives one "OK"
    std::optional<AlertTextField> textField;
    friend bool operator==(const AlertContent &, const AlertContent &) = default;
};

// An alert that is up; its informative text may change while it is shown.
class ShownAlert {
public:
    virtual ~ShownAlert() = default;
    virtual void setInformativeText(const QString &text) = 0;
    // Still on screen: neither answered nor taken down.
    virtual bool isShown() const = 0;
    // Takes the alert down without an answer; its response is the no-button one.
    virtual void dismiss() = 0;
    // What the text field holds now; empty for an alert without one.
    virtual QString textFieldValue() const { return {}; }
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert, as a sheet on the window when one is given; the answer arrives later,
    // once, on the main thread: alertFirstButtonReturn + the button's position.
    virtual std::shared_ptr<ShownAlert> present(const AlertContent &content, QWidget *window,
                                                std::function<void(int response)> onResponse) = 0;
};

class Alert {
public:
    // The presenter in use: QMessageBox unless a test installed its own.
    static AlertPresenter &presenter();
    // Installs a presenter (none restores QMessageBox).
    static void setPresenter(std::shared_ptr<AlertPresenter> presenter);

    static std::shared_ptr<ShownAlert> show(const AlertContent &content, QWidget *window,
                                            std::function<void(int response)> onResponse);
    // An alert with a text field (the content's, or an empty one): the answer carries the text
    // the field held when a button was chosen.
    static std::shared_ptr<ShownAlert> prompt(AlertContent content, QWidget *window,
                                              std::function<void(int response, QString text)> onResponse);
};

// A repeating timer on the main thread that also fires while an alert or sheet is up; each tick
// runs the action, and the timer stops and deletes itself once the action returns false.
QPointer<QTimer> scheduleMainRunLoopTimer(std::function<bool()> tick, double intervalSeconds);

} // namespace pondlark
