// Reads a log file back as its messages, checking that every line has the log's form.
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace pondlark::testing {

// The messages of the log, timestamps stripped; a missing file has none.
inline QStringList logMessages(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression line(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*)$)"));
    QStringList messages;
    if (text.isEmpty())
        return messages;
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    for (const QString &row : text.chopped(1).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(row);
        EXPECT_TRUE(match.hasMatch()) << row.toStdString();
        messages << match.captured(1);
    }
    return messages;
}

// The messages that begin with the prefix.
inline QStringList messagesStartingWith(const QStringList &messages, const QString &prefix)
{
    QStringList chosen;
    for (const QString &message : messages)
        if (message.startsWith(prefix))
            chosen << message;
    return chosen;
}

} // namespace pondlark::testing
