/*
 * Checks which files may be handed to the desktop to open: std::nullopt means allowed, a value
 * means refused. The helper writes real files into a temporary folder, because name, content,
 * permissions and file type can each decide the answer.
 */
#include "platform/Workspace.h"

#include "support/TemporaryDirectory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pondlark;
using pondlark::testing::TemporaryDirectory;

namespace {

QString write(const TemporaryDirectory &folder, const std::string &name, const QByteArray &bytes,
              QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    const QString path = QString::fromStdString((folder / name).string());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The permissions are set explicitly after writing, so the executable bit is there only when a
    // test asks for it.
    file.setPermissions(permissions);
    return path;
}

TEST(Workspace, APlainOriginalMayGoToTheDesktop)
{
    TemporaryDirectory folder;
    // Shell characters in a name are no reason to refuse it.
    const QString photo = write(folder, "holiday; rm -rf ~.jpg", QByteArray("\xff\xd8\xff\xe0", 4));
    EXPECT_EQ(Workspace::originalFileOpenRefusal(photo), std::nullopt);
}

TEST(Workspace, WhatTheDesktopWouldRunIsRefused)
{
    TemporaryDirectory folder;
    const QString fifo = QString::fromStdString((folder / "pipe.jpg").string());
    // Opening a FIFO for reading would normally block until a writer comes, and none does here.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // One reason is enough: photo.jpg has the bytes of the accepted picture and fails by its
    // executable bit, script.jpg by its content, libthing.so by its name.
    for (const QString &path : {
             write(folder, "launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c true\n"),
             write(folder, "photo.jpg", QByteArray("\xff\xd8\xff\xe0", 4), runnable),
             write(folder, "script.jpg", "#!/bin/sh\necho hi\n"),
             write(folder, "program.png", QByteArray("\x7f" "ELF\x02\x01\x01", 7)),
             write(folder, "install.sh", "echo hi\n"),
             write(folder, "libthing.so", "not much"),
             QString::fromStdString(folder.path().string()),
             fifo,
             QString::fromStdString((folder / "gone.jpg").string()),
         }) {
        const auto refusal = Workspace::originalFileOpenRefusal(path);
        EXPECT_TRUE(refusal) << path.toStdString();
    }
}

} // namespace
