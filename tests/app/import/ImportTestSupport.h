// What the import tests share: the log lines written since a mark, waiting on the event loop, and
// small files and items.
#pragma once

#include "diagnostics/ApplicationLog.h"
#include "items/BrowserItem.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <string>

namespace pondlark::testing {

// The lines the application log gained after construction.
class LogCapture {
public:
    // The mark is the log's size in bytes at construction, or 0 when no log exists yet. Build the
    // capture before the action whose lines it should see, and after any earlier import it should
    // leave out.
    LogCapture()
    {
        QFile file(indexingLogURL());
        start_ = file.exists() ? file.size() : 0;
    }
    // Reads the file again at each call, so a test can poll it while an import is still writing. A
    // log that can't be opened gives an empty list, the same as no new lines.
    QStringList lines() const
    {
        QFile file(indexingLogURL());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(start_);
        QStringList result;
        // The stamp is 10 characters of date, a space, 8 of time and a space, 20 in all, so
        // prefixes match from the first word after it.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
            result.append(line.mid(20)); // without "yyyy-MM-dd HH:mm:ss "
        return result;
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.startsWith(prefix))
                found.append(line);
        }
        return found;
    }

private:
    qint64 start_ = 0;
};

inline void writeBytes(const std::filesystem::path &path, const std::string &bytes = "x")
{
    // An output stream doesn't create missing folders, so they have to exist before it opens.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

inline QUrl fileURL(const std::filesystem::path &path)
{
    return QUrl::fromLocalFile(qpath(path));
}

inline BrowserItem itemAt(const QString &path)
{
    BrowserItem item;
    item.id = Uuid::random();
    item.fileURL = QUrl::fromLocalFile(path);
    // "/Archive/old.jpg" gives the title "old.jpg" and the subtitle "/Archive".
    item.title = path.section(u'/', -1);
    item.subtitle = path.section(u'/', 0, -2);
    item.originalStatus = BrowserItemOriginalStatus::available;
    return item;
}

inline QStringList urlPaths(const std::vector<QUrl> &urls)
{
    QStringList result;
    for (const QUrl &url : urls)
        result.push_back(url.path());
    return result;
}

} // namespace pondlark::testing
