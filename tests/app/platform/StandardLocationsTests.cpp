// The logs folder under the XDG state home, and the test-host switch.
#include "platform/StandardLocations.h"

#include <QDir>
#include <gtest/gtest.h>

#include <optional>

namespace pondlark {
namespace {

// Sets or unsets one environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            previous_ = qgetenv(name);
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedVariable() { previous_ ? qputenv(name_, *previous_) : qunsetenv(name_); }

private:
    const char *name_;
    std::optional<QByteArray> previous_;
};

TEST(StandardLocations, LogsFolderFollowsTheStateHome)
{
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/Pondlark");
    const std::pair<std::optional<QByteArray>, QString> cases[] = {
        {QByteArray("/srv/state/"), QStringLiteral("/srv/state/Pondlark")},
        {std::nullopt, fallback},
        {QByteArray(""), fallback},
        // A relative state home is invalid and ignored.
        {QByteArray("state"), fallback},
    };
    for (const auto &[value, expected] : cases) {
        ScopedVariable stateHome("XDG_STATE_HOME", value);
        EXPECT_EQ(StandardLocations::logsFolder(), expected) << value.value_or("<unset>").toStdString();
    }
}

TEST(StandardLocations, TestHostIsMarkedByItsVariable)
{
    {
        ScopedVariable host("PONDLARK_TEST_HOST", QByteArray("1"));
        EXPECT_TRUE(StandardLocations::isTestHost());
    }
    ScopedVariable host("PONDLARK_TEST_HOST", std::nullopt);
    EXPECT_FALSE(StandardLocations::isTestHost());
}

} // namespace
} // namespace pondlark
