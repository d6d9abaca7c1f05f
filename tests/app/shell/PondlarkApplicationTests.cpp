// The application's diagnostics live from start-up until it is about to quit: after the event loop
// has ended, a slow main thread is no hang and the final report is in the diagnostics log.
#include "shell/PondlarkApplication.h"

#include "app/diagnostics/LogReading.h"
#include "diagnostics/ApplicationLog.h"
#include "platform/ProcessSampler.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace pondlark {
namespace {

using Clock = MainThreadWatchdog::Clock;

// Counts the requests for a sample and produces none. The count is atomic so that a call from
// another thread is recorded without a data race.
class CountingSampler final : public ProcessSampler {
public:
    std::optional<QString> sampleProcess(qint64, const QString &) override
    {
        samples += 1;
        return std::nullopt;
    }
    std::atomic<int> samples = 0;
};

TEST(PondlarkApplication, StopsItsDiagnosticsWhenAboutToQuit)
{
    QTemporaryDir directory;
    ApplicationLog log(directory.filePath(QStringLiteral("indexing.log")));
    UserDefaults defaults(directory.filePath(QStringLiteral("defaults.ini")));
    const QString performanceLog = directory.filePath(QStringLiteral("performance.log"));
    auto sampler = std::make_shared<CountingSampler>();
    // The clock the test moves by hand. The closure in the services holds it by reference, so it
    // is declared outside the scope of the application and outlives it.
    std::atomic<Clock::time_point> now = Clock::now();

    PondlarkApplication::Services services;
    services.log = &log;
    services.sampler = sampler;
    services.now = [&now] { return now.load(); };
    services.diagnostics.userDefaults = &defaults;
    // Answers two names and reports the rest as unset, so the real environment cannot switch the
    // diagnostics or send their log outside the temporary directory.
    services.diagnostics.environment = [&](const QString &name) -> std::optional<QString> {
        if (name == u"PONDLARK_PERF_DIAGNOSTICS")
            return QStringLiteral("1");
        if (name == u"PONDLARK_PERF_LOG")
            return performanceLog;
        return std::nullopt;
    };
    services.diagnostics.uptime = PerformanceDiagnostics::currentUptime;
    services.diagnostics.versionText = QStringLiteral("1.0 (1)");

    // Kept for an address comparison after the application is gone; it must not be dereferenced
    // then.
    const MainThreadWatchdog *running = nullptr;
    {
        PondlarkApplication application(std::move(services));
        running = &application.watchdog();
        EXPECT_EQ(&MainThreadWatchdog::shared(), &application.watchdog());
        EXPECT_EQ(&PerformanceDiagnostics::shared(), &application.performanceDiagnostics());
        EXPECT_TRUE(application.watchdog().isRunning());
        EXPECT_TRUE(application.performanceDiagnostics().isProbeRunning());
        EXPECT_TRUE(application.performanceDiagnostics().isPeriodicReportRunning());

        // The zero timer fires once the loop is running. A direct quit() before exec() would have
        // no effect, and the loop would not end.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();

        // The application object is still alive here, so these checks show that quitting stopped
        // the diagnostics, not the destructor.
        EXPECT_FALSE(application.watchdog().isRunning());
        EXPECT_FALSE(application.performanceDiagnostics().isProbeRunning());
        EXPECT_FALSE(application.performanceDiagnostics().isPeriodicReportRunning());
        // Work after the loop: the main thread answers nothing for five seconds while a fire that
        // was already due runs.
        now = now.load() + std::chrono::seconds(5);
        // The tick is called directly, with the clock five seconds on and no real waiting; the
        // next line delivers anything it may have posted to this thread.
        application.watchdog().tick();
        QCoreApplication::sendPostedEvents();
    }
    // After destruction the shared watchdog must be another object than the one that lived in the
    // scope.
    EXPECT_NE(&MainThreadWatchdog::shared(), running);

    EXPECT_EQ(
        testing::messagesStartingWith(testing::logMessages(log.filePath()), QStringLiteral("MAIN-THREAD-")),
        QStringList());
    EXPECT_EQ(sampler->samples, 0);
    QFile file(performanceLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Exactly one report: quitting writes it, and destroying the application afterwards must not
    // write a second.
    EXPECT_EQ(QString::fromUtf8(file.readAll())
                  .count(QStringLiteral("---- Performance report: application terminated ----")),
              1);
}

// The desktop ties a window to an entry by the window's app id (Wayland) or class (X11): both must
// be what the shipped entry is called and says.
TEST(PondlarkApplication, NamesItselfAsItsDesktopEntryDoes)
{
    // The names are process-wide. They are saved here and put back before the first assertion,
    // because a failing ASSERT returns at once and would leave them changed for later tests.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    nameApplication();
    const QString desktopFileName = QGuiApplication::desktopFileName();
    const QString className = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    QGuiApplication::setDesktopFileName(QString());

    QFile entry(QStringLiteral(PONDLARK_SOURCE_RESOURCES "/linux/") + desktopFileName +
                QStringLiteral(".desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    QMap<QString, QString> values;
    for (const QByteArray &line : entry.readAll().split('\n')) {
        // Splits at the first equals sign, so a value may contain more of them. "Icon=name" gives
        // 4, hence key "Icon" and value "name"; blank lines and group headers without the sign
        // give -1 and are skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    EXPECT_EQ(values.value(QStringLiteral("StartupWMClass")), className);
    EXPECT_EQ(values.value(QStringLiteral("Icon")), desktopFileName);
}

} // namespace
} // namespace pondlark
