// The mailing-list sign-up as the rest of the program sees it: whether the build names an
// endpoint, the count of launches, the one automatic offer (never while the user is busy, retried
// while it waits) and the one sign-up window, opened by the offer, the Help menu or the About
// panel. Main thread only.
#pragma once

#include "settings/MailingListSignupPromptPolicy.h"
#include "settings/views/SupportWindow.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pondlark {

class BundleInfo;
class MailingListSignupSheet;
class UserDefaults;

class MailingListSignupCoordinator : public QObject {
    Q_OBJECT

public:
    // How the coordinator waits; tests hand in a clock of their own.
    struct Timers {
        // Runs the work once on the main thread after the delay.
        std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
        // Runs the work every interval until the handle is released.
        std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)> every;
        static Timers qt(QObject *context);
    };

    static constexpr std::chrono::milliseconds launchDelay{1000};
    static constexpr std::chrono::milliseconds retryInterval{3000};

    MailingListSignupCoordinator(const BundleInfo &info, UserDefaults &defaults,
                                 std::optional<Timers> timers = std::nullopt, QObject *parent = nullptr);
    ~MailingListSignupCoordinator() override;
    // Over the bundle's information and the program's settings, made on first use.
    static MailingListSignupCoordinator &shared();

    // An absolute https address with a host under "PondlarkSignupEndpoint", trimmed; none otherwise.
    static std::optional<QUrl> configuredEndpoint(const BundleInfo &info);

    bool isAvailable() const { return policy_.endpoint().has_value(); }

    // A main window's first showing, with a way to ask whether that window reports work; the
    // model is held weakly. The first call of a process counts the launch and may offer the window.
    void recordLaunch(const QObject &statusModel, std::function<bool()> isWorking);
    // After a successful save: may offer the window, whatever the launch count.
    void considerPrompting();
    // The Help menu's and About panel's action: records the offer, drops a waiting one, opens the
    // window without the "only time" sentence. Nothing without an endpoint.
    void markPromptShown();
    void showSignupSheet() { markPromptShown(); }

    // The sign-up window is up, a modal window runs, a window shows a sheet or plays a slideshow,
    // or a window reports work.
    bool isUserBusy() const;
    // Tests replace the look at the application's windows.
    void setWindowsBusyProbe(std::function<bool()> probe) { windowsBusy_ = std::move(probe); }
    // The sheet's "Privacy Policy" button; the shell hands in its document panel.
    void setPrivacyPolicyOpener(std::function<void()> opener) { showPrivacyPolicy_ = std::move(opener); }

    void presentSheet(bool showsOnlyTimeSentence);
    void dismissSheet();

    SupportDialog *window() const { return slot_.window(); }
    QWidget *sheetParent() const { return slot_.sheetParent(); }
    MailingListSignupSheet *sheet() const;
    bool isRetrying() const { return deferralTimer_ != nullptr; }
    const MailingListSignupPromptPolicy &policy() const { return policy_; }

private:
    struct WeakStatus {
        QPointer<const QObject> model;
        std::function<bool()> isWorking;
    };

    void considerPromptingAfterLaunch();
    void showOrDefer(bool offerNow);
    void deferralTimerFired();
    void stopRetrying();
    void sheetDidEnd();

    UserDefaults &defaults_;
    MailingListSignupPromptPolicy policy_;
    Timers timers_;
    std::vector<WeakStatus> statusModels_;
    bool didRecordLaunch_ = false;
    std::shared_ptr<void> deferralTimer_;
    std::function<bool()> windowsBusy_;
    std::function<void()> showPrivacyPolicy_;
    SupportWindowSlot slot_;
};

} // namespace pondlark
