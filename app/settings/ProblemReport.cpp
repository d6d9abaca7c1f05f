// Composing a problem report and reading the end of the log.
#include "settings/ProblemReport.h"

#include "settings/ProductVersionName.h"

#include <QFile>
#include <QStringList>
#include <QStringDecoder>

#include <algorithm>

namespace pondlark {

namespace {

// A block read from the middle of the log may begin inside a multi-byte character, so the first
// characters of a tail can come out as replacement characters.
QString decodedUTF8(const QByteArray &bytes)
{
    // The decoder replaces what is not UTF-8 rather than stopping at it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder(bytes);
}

QString productLabel(const ProblemReport::Identity &identity)
{
    return productVersionDisplayName(identity.version, identity.releaseLabel);
}

} // namespace

QString ProblemReport::defaultModelFile()
{
    return QStringLiteral("/sys/devices/virtual/dmi/id/product_name");
}

QString ProblemReport::hardwareModel(const QString &modelFile)
{
    QFile file(modelFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // A firmware value is short; a larger read means the path names something else.
    QByteArray bytes = file.read(4096);
    // Cuts at whichever comes first, the NUL or the line break; an absent one counts as the full
    // size and so never wins. "Model 5\n" is cut to 7 bytes.
    bytes.truncate(std::min({bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'),
                             bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n')}));
    const QString model = decodedUTF8(bytes).trimmed();
    // A file holding only blanks or a bare line break gives the same answer as one that cannot be
    // opened.
    return model.isEmpty() ? QStringLiteral("unknown") : model;
}

QString ProblemReport::subjectLine(const Identity &identity)
{
    return productLabel(identity) + QStringLiteral(" (") + identity.build + QStringLiteral(") problem report");
}

ProblemReport ProblemReport::compose(const Identity &identity, const QString &recipient,
                                     const std::optional<QString> &attachmentPath, Attaching attaching)
{
    // The pairs of empty strings become blank lines under each heading, where the user types; the
    // facts about the program follow the dash.
    QStringList lines{QStringLiteral("What happened:"),
                      QString(),
                      QString(),
                      QStringLiteral("Steps to reproduce:"),
                      QString(),
                      QString(),
                      QStringLiteral("\u2014"),
                      QStringLiteral("Version: ") + productLabel(identity) + QStringLiteral(" (") + identity.build +
                          u')',
                      QStringLiteral("OS: ") + identity.operatingSystemVersion,
                      QStringLiteral("Machine: ") + identity.hardwareModel};
    if (attachmentPath) {
        lines.push_back(QStringLiteral("Attached: the last %1 lines of indexing.log").arg(logLineCount));
        if (attaching == Attaching::byUser)
            lines.push_back(QStringLiteral("File to attach: ") + *attachmentPath);
    }
    return {recipient, subjectLine(identity), lines.join(u'\n')};
}

std::optional<QUrl> ProblemReport::mailtoURL() const
{
    // Everything but the address's "@" is percent-encoded, so an "&", "=" or line break in the
    // body cannot end its query item. A space becomes %20 and a plus sign %2B.
    const QByteArray encoded = QByteArrayLiteral("mailto:") + QUrl::toPercentEncoding(recipient, "@") +
                               QByteArrayLiteral("?subject=") + QUrl::toPercentEncoding(subject) +
                               QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    // The text is already encoded, so it is parsed as such; strict mode rejects a malformed
    // address instead of repairing it.
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> ProblemReport::readLogTail(const QString &path, int lineCount, qint64 byteLimit)
{
    if (lineCount <= 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size <= 0)
        return std::nullopt;
    // Each pass rereads a block four times larger from the end of the file: 64 KiB, 256 KiB, 1
    // MiB, then 4 MiB, which is where logByteLimit stops it. Usual logs need only the first pass.
    for (qint64 chunk = 64 * 1024;; chunk *= 4) {
        const qint64 n = std::min(size, chunk);
        if (!file.seek(size - n))
            return std::nullopt;
        const QByteArray bytes = file.read(n);
        if (bytes.isEmpty())
            return std::nullopt;
        const bool endsWithNewline = bytes.endsWith('\n');
        const qsizetype newlines = bytes.count('\n');
        // The block is enough when it covers the whole file, holds the line break before the first
        // wanted line, or has reached the limit. For 200 lines and a final newline that takes 201
        // line breaks.
        if (chunk >= size || newlines >= lineCount + (endsWithNewline ? 1 : 0) || chunk >= byteLimit)
            return tailText(bytes, lineCount, endsWithNewline);
    }
}

QString ProblemReport::tailText(const QByteArray &bytes, int lineCount, bool endsWithNewline)
{
    // Counts line breaks backwards and keeps what follows the last one counted. For "a\nb\nc\n"
    // and two lines, remaining starts at 3, reaches 0 at the break after "a", and the result is
    // "b\nc\n".
    qsizetype remaining = lineCount + (endsWithNewline ? 1 : 0);
    for (qsizetype at = bytes.size() - 1; at >= 0; --at) {
        if (bytes[at] == '\n' && --remaining == 0)
            return decodedUTF8(bytes.mid(at + 1));
    }
    // The block holds fewer line breaks than asked for, so all of it is the tail.
    return decodedUTF8(bytes);
}

QString ProblemReport::attachLogLabel()
{
    static const QString label =
        QStringLiteral("Attach the last %1 lines of Pondlark\u2019s log (file names and paths are not redacted)")
            .arg(logLineCount);
    return label;
}

} // namespace pondlark
