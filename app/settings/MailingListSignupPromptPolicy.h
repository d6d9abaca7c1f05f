// The once-only rule of the automatic sign-up offer, and a prompt that had to wait for the user.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

class UserDefaults;

class MailingListSignupPromptPolicy {
public:
    static inline const QString launchCountKey = QStringLiteral("app.launchCount");
    static inline const QString promptShownKey = QStringLiteral("signup.prompt.shown");

    MailingListSignupPromptPolicy(UserDefaults &defaults, std::optional<QUrl> endpoint)
        : defaults_(defaults), endpoint_(std::move(endpoint))
    {
    }

    // Whether to offer the window now. An offer is recorded before the window shows, so an
    // ignored window still counts; a busy user defers an offer that was never made.
    bool shouldPrompt(bool userIsBusy);
    bool hasDeferredPrompt() const { return hasDeferredPrompt_; }
    void clearDeferredPrompt() { hasDeferredPrompt_ = false; }
    const std::optional<QUrl> &endpoint() const { return endpoint_; }

private:
    UserDefaults &defaults_;
    std::optional<QUrl> endpoint_;
    bool hasDeferredPrompt_ = false;
};

} // namespace pondlark
