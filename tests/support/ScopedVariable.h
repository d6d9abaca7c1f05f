// One environment variable set or unset for the life of a test's scope, the old value put back.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace pondlark::testing {

class ScopedVariable {
public:
    ScopedVariable(const char *name, std::optional<QByteArray> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            previous_ = qgetenv(name);
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedVariable() { previous_ ? qputenv(name_, *previous_) : qunsetenv(name_); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name_;
    std::optional<QByteArray> previous_;
};

} // namespace pondlark::testing
