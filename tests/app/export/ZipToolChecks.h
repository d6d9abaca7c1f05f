// The archive checked by two readers that share no code with the writer: Info-ZIP's unzip and
// Python's zipfile, each run with an argument list.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace pondlark::testing {

// The tool's exit status and output when it fails; empty when it accepts.
inline std::string zipToolComplaint(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1))
        return program.toStdString() + " did not run";
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return program.toStdString() + " exited with " + std::to_string(process.exitCode()) + '\n' +
           process.readAll().toStdString();
}

inline void expectZipToolsAccept(const QString &archive)
{
    EXPECT_EQ(zipToolComplaint(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), std::string());
    // zipfile names a corrupted entry but still exits with 0, so its words are read as well.
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), archive});
    ASSERT_TRUE(python.waitForStarted() && python.waitForFinished(-1));
    EXPECT_EQ(python.exitCode(), 0);
    EXPECT_EQ(python.readAll().trimmed().toStdString(), "Done testing");
}

// Unpacks with unzip, which sets the modes and times the archive records.
inline void unzipInto(const QString &archive, const QString &folder)
{
    EXPECT_EQ(zipToolComplaint(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), folder}),
              std::string());
}

} // namespace pondlark::testing
