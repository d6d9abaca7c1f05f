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
    file.setPermissions(permissions);
    return path;
}

struct RecordingOpener {
    QList<QUrl> opened;
    bool accepts = true;
    RecordingOpener()
    {
        Workspace::setOpener([this](const QUrl &url) {
            opened << url;
            return accepts;
        });
    }
    ~RecordingOpener() { Workspace::setOpener({}); }
};

TEST(Workspace, OriginalsGoToTheDesktopAsFileLocations)
{
    TemporaryDirectory folder;
    RecordingOpener opener;
    const QString photo = write(folder, "holiday; rm -rf ~.jpg", QByteArray("\xff\xd8\xff\xe0", 4));
    EXPECT_EQ(Workspace::openOriginalFile(photo), std::nullopt);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(photo)) << "a location, never a command line";

    opener.accepts = false;
    const auto refusal = Workspace::openOriginalFile(photo);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("\u2018holiday; rm -rf ~.jpg\u2019")));
}

TEST(Workspace, WhatTheDesktopWouldRunIsRefused)
{
    TemporaryDirectory folder;
    RecordingOpener opener;
    const QString fifo = QString::fromStdString((folder / "pipe.jpg").string());
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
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
        const auto refusal = Workspace::openOriginalFile(path);
        EXPECT_TRUE(refusal) << path.toStdString();
    }
    EXPECT_TRUE(opener.opened.isEmpty());
}

} // namespace
