// The regions' common base: emissions coalesce into one evaluation on a later turn, each
// evaluation counts as the region's render event only while diagnostics are on, and a watched
// value reports moves, not its first sight.
#include "window/WindowRegion.h"

#include "diagnostics/PerformanceDiagnostics.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

// Any object's signal will do: a renamed object stands for a model announcing a change.
struct Announcer {
    QObject object;
    int serial = 0;
    void announce() { object.setObjectName(QString::number(++serial)); }
};

class CountingRegion : public WindowRegion {
public:
    CountingRegion() : WindowRegion(QStringLiteral("probe")) {}
    int seen = 0;
    int valueAtEvaluation = -1;
    const int *value = nullptr;

protected:
    void evaluate() override
    {
        ++seen;
        if (value)
            valueAtEvaluation = *value;
    }
};

TEST(WindowRegion, ManyAnnouncementsGiveOneLaterEvaluationThatSeesTheChange)
{
    Announcer model;
    CountingRegion region;
    int value = 1;
    region.value = &value;
    region.observe(&model.object, &QObject::objectNameChanged);

    // Announced before the change, as the models do.
    model.announce();
    value = 2;
    model.announce();
    value = 3;
    EXPECT_EQ(region.seen, 0);
    EXPECT_TRUE(region.isEvaluationScheduled());
    QCoreApplication::processEvents();
    EXPECT_EQ(region.seen, 1);
    EXPECT_EQ(region.valueAtEvaluation, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(region.seen, 1);

    // An evaluation run at once takes the place of the one that was waiting.
    model.announce();
    region.evaluateNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(region.seen, 2);
    EXPECT_EQ(region.evaluationCount(), 2);
}

TEST(WindowRegion, EvaluationsAreRecordedAsTheRenderEventOnlyWithDiagnosticsOn)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    PerformanceDiagnostics::Sources sources;
    sources.userDefaults = &defaults;
    sources.environment = [](const QString &) { return std::nullopt; };
    // Every record seems to take a second, so each one is kept.
    sources.uptime = [] { return PerformanceDiagnostics::currentUptime() + 1.0; };
    sources.launchArguments = [] { return QStringList(); };
    PerformanceDiagnostics diagnostics(std::move(sources));
    diagnostics.makeShared();
    const auto count = [&diagnostics] {
        int found = 0;
        for (const auto &entry : diagnostics.snapshot().recentEntries)
            if (entry.name == QStringLiteral("render.probe")) {
                EXPECT_FALSE(entry.details.has_value());
                ++found;
            }
        return found;
    };

    CountingRegion region;
    EXPECT_EQ(region.renderEventName(), QStringLiteral("render.probe"));
    region.evaluateNow();
    EXPECT_EQ(count(), 0);
    defaults.setBool(PerformanceDiagnostics::enabledKey, true);
    region.evaluateNow();
    region.evaluateNow();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(region.seen, 3);
}

TEST(WindowRegion, AWatchedValueReportsChangesAfterItsFirstSight)
{
    WatchedValue<int> watched;
    EXPECT_FALSE(watched.changed(4));
    EXPECT_FALSE(watched.changed(4));
    EXPECT_TRUE(watched.changed(5));
    EXPECT_EQ(watched.last(), 5);
    watched.reset();
    EXPECT_FALSE(watched.changed(6));
}

} // namespace
} // namespace pondlark
