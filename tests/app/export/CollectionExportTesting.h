// What the collection export's tests share: paths as Qt text and the message a step fails with.
#pragma once

#include "export/ExportImageConversion.h"

#include <QString>

#include <filesystem>
#include <functional>

namespace pondlark::testing {

inline QString qPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// The message of the CollectionExportFailure the action throws, or "(passed)".
inline QString failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const CollectionExportFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("(passed)");
}

} // namespace pondlark::testing
