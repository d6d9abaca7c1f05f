// The mailing-list sign-up as the rest of the program sees it: whether the build names an endpoint,
// and the record that the prompt was shown.
#pragma once

#include <QJsonObject>
#include <QUrl>

#include <optional>

namespace pondlark {

class BundleInfo;
class UserDefaults;

class MailingListSignupCoordinator {
public:
    MailingListSignupCoordinator(const BundleInfo &info, UserDefaults &defaults);
    // Over the bundle's information and the program's settings, made on first use.
    static MailingListSignupCoordinator &shared();

    // An absolute https address with a host under "PondlarkSignupEndpoint", trimmed; none otherwise.
    static std::optional<QUrl> configuredEndpoint(const BundleInfo &info);

    bool isAvailable() const { return endpoint_.has_value(); }
    // Records that the prompt was shown; nothing without an endpoint.
    void markPromptShown();

private:
    std::optional<QUrl> endpoint_;
    UserDefaults &defaults_;
};

} // namespace pondlark
