// The text of a problem report: the new mail message the user's mail application receives, with
// the program's version, build, system and machine filled in, and the end of the application log
// that may go with it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

struct ProblemReport {
    struct Identity {
        QString version;
        QString releaseLabel;
        QString build;
        QString operatingSystemVersion;
        QString hardwareModel;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    QString recipient;
    QString subject;
    QString body;

    // How many lines of the log go with a report, and how much of the log is read at most.
    static constexpr int logLineCount = 200;
    static constexpr qint64 logByteLimit = 4 * 1024 * 1024;

    // Where the firmware names the machine's model.
    static QString defaultModelFile();
    // The model named in the file up to its first NUL or line break, trimmed; "unknown" when
    // it cannot be read or names nothing.
    static QString hardwareModel(const QString &modelFile);

    static QString subjectLine(const Identity &identity);
    // Who attaches the file: the mail program, handed it, or the user, for whom the body names
    // the file by its path.
    enum class Attaching { byMailProgram, byUser };
    // The message to the address; with an attachment, the body says what is attached.
    static ProblemReport compose(const Identity &identity, const QString &recipient,
                                 const std::optional<QString> &attachmentPath,
                                 Attaching attaching = Attaching::byUser);
    // "mailto:" with the subject and body as query items, every reserved character encoded (a
    // plus sign stays a plus sign); none when no valid address results.
    std::optional<QUrl> mailtoURL() const;

    // The last lines of the file, reading at most byteLimit bytes from its end; none when the
    // file cannot be read, is empty or lineCount is not positive.
    static std::optional<QString> readLogTail(const QString &path, int lineCount, qint64 byteLimit);
    // The last lineCount lines of the block (a final newline does not start a line), as UTF-8
    // with bad sequences replaced.
    static QString tailText(const QByteArray &bytes, int lineCount, bool endsWithNewline);
    // The check box's label.
    static QString attachLogLabel();
};

} // namespace pondlark
