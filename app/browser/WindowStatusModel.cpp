// The window's status text and work state.
#include "browser/WindowStatusModel.h"

namespace pondlark {

void WindowStatusModel::setStatusText(QString text)
{
    statusText_ = std::move(text);
    Q_EMIT changed();
}

void WindowStatusModel::setIsWorking(bool working)
{
    isWorking_ = working;
    if (!working)
        workActivityName_.reset();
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

} // namespace pondlark
