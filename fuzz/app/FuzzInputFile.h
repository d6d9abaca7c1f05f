// Fuzz input written to a file named with one of a harness's extensions, for readers that take
// paths; the file goes when the value does.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <span>

namespace pondlark::fuzzing {

class FuzzInputFile {
public:
    // pick chooses the extension; content is what the file holds.
    FuzzInputFile(std::span<const char *const> extensions, std::uint8_t pick, const QByteArray &content)
    {
        path_ = QDir::temp().filePath(QStringLiteral("pondlark-fuzz-%1.%2")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(QLatin1String(extensions[pick % extensions.size()])));
        QFile file(path_);
        written_ =
            file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }
    FuzzInputFile(const FuzzInputFile &) = delete;
    FuzzInputFile &operator=(const FuzzInputFile &) = delete;
    ~FuzzInputFile() { QFile::remove(path_); }

    bool written() const { return written_; }
    const QString &path() const { return path_; }

private:
    QString path_;
    bool written_ = false;
};

} // namespace pondlark::fuzzing
