// The single-instance session service on a private session bus (dbus-run-session): a second
// launch's Open hands over its catalogs, and the service keeps only clean local file URIs.
#include "shell/ExternalOpenService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(ExternalOpenService, ASecondLaunchHandsOverItsCatalogs)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs under dbus-run-session";
    QObject owner;
    QList<QUrl> received;
    ASSERT_EQ(ExternalOpenService::registerService(&owner, [&](const QList<QUrl> &urls) { received += urls; }),
              ExternalOpenService::Registration::registered);
    QObject other;
    EXPECT_EQ(ExternalOpenService::registerService(&other, [](const QList<QUrl> &) {}),
              ExternalOpenService::Registration::runningElsewhere);

    // Another process, as a file manager or a second launch would call it.
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), externalOpenServiceName,
                 QStringLiteral("--object-path"), externalOpenObjectPath, QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.Application.Open"),
                 QStringLiteral("['file:///home/me/a.plk', 'file:///home/me/b.PLK', 'file://elsewhere/c.plk', "
                                "'file:///home/me/../../etc/d.plk', 'echo hello']"),
                 QStringLiteral("{}")});
    ASSERT_TRUE(gdbus.waitForStarted());
    QElapsedTimer timer;
    timer.start();
    while (gdbus.state() != QProcess::NotRunning && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    EXPECT_EQ(received, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/me/a.plk")),
                                     QUrl::fromLocalFile(QStringLiteral("/home/me/b.PLK"))}));
}

} // namespace
} // namespace pondlark
