// The single-instance session service on a private session bus (dbus-run-session): a second
// launch's Open hands over its catalogs, and the service keeps only clean local file URIs; a launch
// with no files activates the running program instead.
#include "shell/ExternalOpenService.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Calls a method of the service from another process, as a file manager or a second launch would.
void callFromOutside(const QString &method, const QStringList &arguments)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                                     QStringLiteral("--dest"), externalOpenServiceName,
                                                     QStringLiteral("--object-path"), externalOpenObjectPath,
                                                     QStringLiteral("--method"),
                                                     QStringLiteral("org.freedesktop.Application.") + method} +
                                             arguments);
    ASSERT_TRUE(gdbus.waitForStarted());
    // The service answers on this thread, so the wait keeps its events running.
    EXPECT_TRUE(testing::waitUntil([&] { return gdbus.state() == QProcess::NotRunning; }));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
}

TEST(ExternalOpenService, ASecondLaunchHandsOverItsCatalogsOrWithNoneActivates)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "runs under dbus-run-session";
    QObject owner;
    QList<QUrl> received;
    int activations = 0;
    ASSERT_EQ(ExternalOpenService::registerService(
                  &owner, [&](const QList<QUrl> &urls) { received += urls; }, [&] { ++activations; }),
              ExternalOpenService::Registration::registered);
    QObject other;
    EXPECT_EQ(ExternalOpenService::registerService(&other, [](const QList<QUrl> &) {}, [] {}),
              ExternalOpenService::Registration::runningElsewhere);

    callFromOutside(QStringLiteral("Open"),
                    {QStringLiteral("['file:///home/me/a.plk', 'file:///home/me/b.PLK', 'file://elsewhere/c.plk', "
                                    "'file:///home/me/../../etc/d.plk', 'echo hello']"),
                     QStringLiteral("{}")});
    EXPECT_EQ(received, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/me/a.plk")),
                                     QUrl::fromLocalFile(QStringLiteral("/home/me/b.PLK"))}));
    EXPECT_EQ(activations, 0);

    callFromOutside(QStringLiteral("Activate"), {QStringLiteral("{}")});
    EXPECT_EQ(activations, 1);

    // What a second launch sends: Activate when it names no files, Open when it does.
    received.clear();
    EXPECT_TRUE(ExternalOpenService::openInRunningInstance({}));
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(ExternalOpenService::openInRunningInstance({QUrl::fromLocalFile(QStringLiteral("/home/me/e.plk"))}));
    EXPECT_EQ(received, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/home/me/e.plk"))});
    EXPECT_EQ(activations, 2);
}

} // namespace
} // namespace pondlark
