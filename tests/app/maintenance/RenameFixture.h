// A folder of originals for the rename tests, the items that point at them, and a service whose
// journals go in the folder's own journal folder.
#pragma once

#include "maintenance/BatchOriginalRenameService.h"

#include "support/FileBytes.h"
#include "support/TemporaryDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include <ostream>

// Texts print as texts when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace pondlark::testing {

class RenameFolder {
public:
    RenameFolder() { QDir().mkpath(originals()); }

    QString originals() const { return QString::fromStdString((directory_ / "originals").string()); }
    QString journals() const { return QString::fromStdString((directory_ / "journals").string()); }
    QString path(const QString &name) const { return originals() + u'/' + name; }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }

    // The file's bytes are its name, so that every file's content tells which original it is.
    QString add(const QString &name) const
    {
        writeFile(path(name), ("original " + name).toUtf8());
        return path(name);
    }
    static BrowserItem item(const QString &path, const QString &title = QStringLiteral("Title"))
    {
        BrowserItem item;
        item.id = Uuid::random();
        item.title = title;
        item.fileURL = QUrl::fromLocalFile(path);
        item.subtitle = path;
        item.originalStatus = BrowserItemOriginalStatus::available;
        return item;
    }
    BatchOriginalRenameService service(BatchOriginalRenameService::MoveOperation move = {}) const
    {
        return BatchOriginalRenameService(journals(), std::move(move));
    }
    // The names of the originals folder, hidden ones included, sorted.
    QStringList names() const
    {
        return QDir(originals()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }
    QStringList journalNames() const
    {
        return QDir(journals()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    TemporaryDirectory directory_;
};

inline BatchRenameRequest renameRequest(std::vector<BrowserItem> items, const QString &nameTemplate)
{
    BatchRenameRequest request;
    request.items = std::move(items);
    request.nameTemplate = nameTemplate;
    return request;
}

// Another program adds a keyword to the file: written into it in place, or written anew beside it
// and renamed over it (another inode at the same name).
inline void addKeywordAsAnotherProgram(const QString &path, bool replacing)
{
    const QByteArray bytes = readFile(path) + " keyword";
    if (!replacing) {
        writeFile(path, bytes);
        return;
    }
    writeFile(path + QStringLiteral(".new"), bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()), 0);
}

// The error's text when the call throws, else "no error".
template <class Call> QString failureOf(Call &&call)
{
    try {
        call();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

// Where a journal that cannot be settled is kept for the user, out of the pending journals.
inline QString setAsidePath(const QString &journal)
{
    const QFileInfo file(journal);
    return file.absolutePath() + QStringLiteral("/Left Alone/") + file.fileName();
}

} // namespace pondlark::testing
