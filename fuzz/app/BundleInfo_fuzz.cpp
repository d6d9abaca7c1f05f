// The bundle information file and the recent-catalog setting are read as JSON: any bytes must give
// values or none, and whatever the recent list decodes to must encode and decode to itself.
#include "document/RecentCatalogStore.h"
#include "platform/BundleResources.h"
#include "settings/views/MailingListSignupCoordinator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const pondlark::BundleInfo info = pondlark::BundleInfo::fromJSON(bytes);
    (void)info.stringValue(QStringLiteral("CFBundleShortVersionString"));
    if (const auto endpoint = pondlark::MailingListSignupCoordinator::configuredEndpoint(info))
        if (endpoint->scheme().toLower() != QStringLiteral("https") || endpoint->host().isEmpty())
            __builtin_trap();

    namespace Store = pondlark::RecentCatalogStore;
    const QString text = QString::fromUtf8(bytes);
    (void)Store::decodeRecentURLs(text);
    if (const auto entries = Store::decodeEntries(text)) {
        const auto again = Store::decodeEntries(Store::encodeEntries(*entries));
        if (!again || *again != *entries)
            __builtin_trap();
    }
    return 0;
}
