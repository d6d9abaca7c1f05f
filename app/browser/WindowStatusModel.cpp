// The window's status text and work state.
#include "browser/WindowStatusModel.h"

#include <utility>

namespace pondlark {

// Holds a window's status line and work state and emits changed after its setters store a value.
// Sentences that must be read wait in unshown_ until noteStatusTextShown reports a drawn text that
// contains them, or until a new text leaves them out. A routine report therefore has to carry them
// over before it reaches setStatusText.
void WindowStatusModel::setStatusText(QString text)
{
    // A report that replaced a held sentence took the line over on purpose.
    unshown_.removeIf([&](const QString &sentence) { return !text.contains(sentence); });
    statusText_ = std::move(text);
    Q_EMIT changed();
}

void WindowStatusModel::noteStatusTextShown(const QString &text)
{
    unshown_.removeIf([&](const QString &sentence) { return text.contains(sentence); });
    Q_EMIT statusTextShown(text);
}

void WindowStatusModel::holdUntilShown(const QString &sentence)
{
    if (!sentence.isEmpty() && !unshown_.contains(sentence))
        unshown_.push_back(sentence);
}

void WindowStatusModel::setStatusTextKeepingUnshown(QString text, const QStringList &alsoKept)
{
    // Only sentences still on the line are carried, and one found in both lists is added once. As
    // the new text contains them, setStatusText goes on holding those not yet drawn.
    for (const QString &sentence : alsoKept + unshown_)
        if (statusText_.contains(sentence) && !text.contains(sentence))
            text += sentence;
    setStatusText(std::move(text));
}

void WindowStatusModel::setIsWorking(bool working)
{
    isWorking_ = working;
    if (!working) {
        workActivityName_.reset();
        workStop_ = nullptr;
    }
    Q_EMIT changed();
}

void WindowStatusModel::setWorkActivityName(std::optional<QString> name)
{
    workActivityName_ = std::move(name);
    Q_EMIT changed();
}

void WindowStatusModel::setWorkProgressText(std::optional<QString> text)
{
    workProgressText_ = std::move(text);
    Q_EMIT changed();
}

void WindowStatusModel::setProgressFraction(std::optional<double> fraction)
{
    progressFraction_ = fraction;
    Q_EMIT changed();
}

void WindowStatusModel::setWorkStop(std::function<void()> stop)
{
    workStop_ = std::move(stop);
    Q_EMIT changed();
}

void WindowStatusModel::stopWork()
{
    // Asked once: the work says by itself when it has ended.
    if (std::function<void()> stop = std::exchange(workStop_, nullptr)) {
        Q_EMIT changed();
        stop();
    }
}

} // namespace pondlark
