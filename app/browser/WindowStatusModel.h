// The status of one window: the status-bar text, whether the window is working and the progress
// of that work. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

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
    void noteStatusTextShown(const QString &text);
    // A sentence already appended to the status text that the user must get to read (what a
    // recovery did to the originals): a routine report that replaces the line keeps it after its
    // own text until the window has drawn it. Any other text set in its place lets it go.
    void holdUntilShown(const QString &sentence);
    // The held sentences on the line that the window has not drawn yet, in the order they were held.
    const QStringList &unshownSentences() const { return unshown_; }
    // The routine report: replaces the status text, keeping after it what of the line is held and
    // not drawn yet, or was so when the caller's work began (alsoKept, read from unshownSentences
    // then: work started before the user could read a sentence does not wipe it when it ends).
    void setStatusTextKeepingUnshown(QString text, const QStringList &alsoKept = {});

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
    QStringList unshown_;
};

} // namespace pondlark
