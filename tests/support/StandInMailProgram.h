// A stand-in xdg-email, alone on PATH for the life of a test's scope: it records the arguments it
// was given, each exactly, and exits with the status it was made with. Without one, PATH holds no
// xdg-email at all.
#pragma once

#include "support/ScopedVariable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace pondlark::testing {

class StandInMailProgram {
public:
    // No exit status: no xdg-email on PATH.
    explicit StandInMailProgram(std::optional<int> exitStatus)
    {
        const QString bin = folder_.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        if (exitStatus) {
            QFile script(QDir(bin).filePath(QStringLiteral("xdg-email")));
            EXPECT_TRUE(script.open(QIODevice::WriteOnly));
            // Each argument followed by a NUL byte: no argument can hold one. The record is renamed
            // into place whole, so a test that sees it never reads it half written.
            const QByteArray record = QFile::encodeName(recordPath());
            script.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > '" + record +
                         ".part' && /bin/mv '" + record + ".part' '" + record + "'\nexit " +
                         QByteArray::number(*exitStatus) + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        path_ = std::make_unique<ScopedVariable>("PATH", QFile::encodeName(bin));
    }

    bool wasRun() const { return QFile::exists(recordPath()); }
    QStringList arguments() const
    {
        QFile record(recordPath());
        if (!record.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = record.readAll();
        bytes.chop(1);
        QStringList arguments;
        for (const QByteArray &argument : bytes.split('\0'))
            arguments << QString::fromUtf8(argument);
        return arguments;
    }

private:
    QString recordPath() const { return folder_.filePath(QStringLiteral("arguments")); }

    QTemporaryDir folder_;
    std::unique_ptr<ScopedVariable> path_;
};

} // namespace pondlark::testing
