// The status of one window: the status-bar text, whether the window is working and the progress
// of that work. Main thread only.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace pondlark {

class WindowStatusModel : public QObject {
    Q_OBJECT

public:
    explicit WindowStatusModel(QObject *parent = nullptr) : QObject(parent) {}

    const QString &statusText() const { return statusText_; }
    void setStatusText(QString text);
    bool isWorking() const { return isWorking_; }
    // Stopping also forgets the name of the activity.
    void setIsWorking(bool working);
    const std::optional<QString> &workActivityName() const { return workActivityName_; }
    void setWorkActivityName(std::optional<QString> name);
    const std::optional<QString> &workProgressText() const { return workProgressText_; }
    void setWorkProgressText(std::optional<QString> text);
    const std::optional<double> &progressFraction() const { return progressFraction_; }
    void setProgressFraction(std::optional<double> fraction);

Q_SIGNALS:
    void changed();

private:
    QString statusText_ = QStringLiteral("No catalog loaded");
    bool isWorking_ = false;
    std::optional<QString> workActivityName_;
    std::optional<QString> workProgressText_;
    std::optional<double> progressFraction_;
};

} // namespace pondlark
