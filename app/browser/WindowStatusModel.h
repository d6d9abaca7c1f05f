// The status of one window: the status-bar text, whether the window is working and the progress
// of that work. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pondlark {

class WindowStatusModel : public QObject {
    Q_OBJECT

public:
    explicit WindowStatusModel(QObject *parent = nullptr) : QObject(parent) {}

    const QString &statusText() const { return statusText_; }
    void setStatusText(QString text);
    bool isWorking() const { return isWorking_; }
    // Stopping also forgets the name of the activity and its stop.
    void setIsWorking(bool working);
    const std::optional<QString> &workActivityName() const { return workActivityName_; }
    void setWorkActivityName(std::optional<QString> name);
    const std::optional<QString> &workProgressText() const { return workProgressText_; }
    void setWorkProgressText(std::optional<QString> text);
    const std::optional<double> &progressFraction() const { return progressFraction_; }
    void setProgressFraction(std::optional<double> fraction);
    // What the window's Stop runs while the work can be stopped midway; none for work that cannot.
    bool canStopWork() const { return static_cast<bool>(workStop_); }
    void setWorkStop(std::function<void()> stop);
    void stopWork();
    // The window tells each time it has drawn the status text, so that a sentence that must be seen
    // is known to have been on the screen.
    void noteStatusTextShown(const QString &text) { Q_EMIT statusTextShown(text); }

Q_SIGNALS:
    void changed();
    void statusTextShown(const QString &text);

private:
    QString statusText_ = QStringLiteral("No catalog loaded");
    bool isWorking_ = false;
    std::optional<QString> workActivityName_;
    std::optional<QString> workProgressText_;
    std::optional<double> progressFraction_;
    std::function<void()> workStop_;
};

} // namespace pondlark
