// A failure of the file system (a read, a listing, a move, a write) in the operations that change
// originals, carrying the system's own text.
#pragma once

#include <QString>

#include <stdexcept>

namespace pondlark {

class FileOperationError : public std::runtime_error {
public:
    explicit FileOperationError(const QString &description) : std::runtime_error(description.toStdString()) {}
    QString description() const { return QString::fromUtf8(what()); }
};

} // namespace pondlark
