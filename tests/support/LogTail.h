// The application log's lines written since the tail was made.
#pragma once

#include "diagnostics/ApplicationLog.h"

#include <QFile>
#include <QStringList>

namespace pondlark::testing {

// Notes the log's size when made and reopens the file from that offset on each read, so lines
// written before stay out.
class LogTail {
public:
    // The size is 0 while no log exists, so everything written later counts.
    LogTail() : offset_(QFile(indexingLogURL()).size()) {}
    QStringList lines() const
    {
        QFile file(indexingLogURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(offset_);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList matching(const QString &text) const { return lines().filter(text); }

private:
    qint64 offset_;
};

} // namespace pondlark::testing
