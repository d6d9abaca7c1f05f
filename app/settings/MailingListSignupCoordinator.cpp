// The sign-up endpoint of the build and the prompt flag.
#include "settings/MailingListSignupCoordinator.h"

#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"

namespace pondlark {

// Reads the endpoint once, at construction, and lets it decide both whether sign-up is available
// and whether markPromptShown records anything. The settings are held by reference and must
// outlive the coordinator.
MailingListSignupCoordinator::MailingListSignupCoordinator(const BundleInfo &info, UserDefaults &defaults)
    : endpoint_(configuredEndpoint(info)), defaults_(defaults)
{
}

MailingListSignupCoordinator &MailingListSignupCoordinator::shared()
{
    static MailingListSignupCoordinator coordinator(BundleInfo::main(), UserDefaults::shared());
    return coordinator;
}

std::optional<QUrl> MailingListSignupCoordinator::configuredEndpoint(const BundleInfo &info)
{
    const auto text = info.stringValue(QStringLiteral("PondlarkSignupEndpoint"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode rejects malformed text, where the default mode would try to repair it.
    const QUrl url(trimmed, QUrl::StrictMode);
    // Text without a scheme parses as a relative URL, so validity alone is not enough.
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void MailingListSignupCoordinator::markPromptShown()
{
    if (!endpoint_)
        return;
    defaults_.setBool(QStringLiteral("signup.prompt.shown"), true);
}

} // namespace pondlark
