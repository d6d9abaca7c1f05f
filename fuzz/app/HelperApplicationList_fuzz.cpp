// The stored helper-application list is read as JSON: any bytes give a list, already normalised,
// which encodes and decodes to itself, and every title made from it names its application.
#include "settings/HelperApplication.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using pondlark::HelperApplication;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::vector<HelperApplication> apps = HelperApplication::decodeList(QString::fromUtf8(bytes));
    if (HelperApplication::normalizedList(apps) != apps)
        __builtin_trap();
    if (HelperApplication::decodeList(HelperApplication::encodeList(apps)) != apps)
        __builtin_trap();
    const std::vector<std::vector<QString>> support{{}, {apps.empty() ? QString() : apps.front().path}};
    for (const auto &entry : pondlark::HelperApplicationMenuEntry::makeEntries(apps, support)) {
        if (entry.supportedItemCount > entry.totalItemCount || !entry.title().startsWith(entry.app.displayName()))
            __builtin_trap();
    }
    return 0;
}
