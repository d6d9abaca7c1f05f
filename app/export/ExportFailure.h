// The exports' errors carry a text meant for the user, shown as it is.
#pragma once

#include <QString>

#include <stdexcept>

namespace pondlark {

class ExportFailure : public std::runtime_error {
public:
    explicit ExportFailure(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

} // namespace pondlark
