// The regions' common base: emissions coalesce into one evaluation on a later turn, each
// evaluation counts as the region's render event only while diagnostics are on, and a watched
// value reports moves, not its first sight.
#include "window/WindowRegion.h"

#include "support/RecordingDiagnostics.h"

#include <QCoreApplication>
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
    testing::RecordingDiagnostics recording;
    const auto count = [&recording] {
        const QStringList details = recording.details(QStringLiteral("render.probe"));
        for (const QString &detail : details)
            EXPECT_EQ(detail, QStringLiteral("(none)"));
        return details.size();
    };

    CountingRegion region;
    EXPECT_EQ(region.renderEventName(), QStringLiteral("render.probe"));
    region.evaluateNow();
    EXPECT_EQ(count(), 0);
    recording.setEnabled(true);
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
