// When the sign-up window is offered, and the window itself.
#include "settings/views/MailingListSignupCoordinator.h"

#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "settings/MailingListSignupClient.h"
#include "settings/ProductVersionName.h"
#include "settings/views/MailingListSignupSheet.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pondlark {

namespace {

// Offers the sign-up window at a quiet moment and keeps hold of it while it is open. The launch
// and save paths work out whether the user is busy, ask the policy, and pass the answer to
// showOrDefer, which presents the sheet or starts a repeating timer for an offer that waits. Each
// tick asks again, until the offer is made or nothing waits any more. Opening by hand settles the
// offer first and then presents the sheet. Every path ends in presentSheet, which does nothing
// while a window is up or when no endpoint is configured.
bool applicationWindowsBusy()
{
    if (QApplication::activeModalWidget())
        return true;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        // The playback window is named by its class: this floor cannot include the slideshow's.
        if (window->isVisible() && (SupportWindowSlot::showsSheet(*window) || window->inherits("pondlark::SlideshowWindow")))
            return true;
    }
    return false;
}

} // namespace

MailingListSignupCoordinator::Timers MailingListSignupCoordinator::Timers::qt(QObject *context)
{
    Timers timers;
    // The context is the receiver, so Qt drops a pending call when that object is destroyed first.
    timers.after = [context](std::chrono::milliseconds delay, std::function<void()> work) {
        QTimer::singleShot(delay, context, std::move(work));
    };
    timers.every = [context](std::chrono::milliseconds interval, std::function<void()> work) -> std::shared_ptr<void> {
        auto *timer = new QTimer(context);
        timer->setInterval(interval);
        QObject::connect(timer, &QTimer::timeout, context, std::move(work));
        timer->start();
        // The handle can be released inside the timer's own timeout, as when deferralTimerFired
        // stops the retries, so the timer is deleted later and not in the middle of its signal.
        return std::shared_ptr<void>(timer, [](void *stopped) { static_cast<QTimer *>(stopped)->deleteLater(); });
    };
    return timers;
}

MailingListSignupCoordinator::MailingListSignupCoordinator(const BundleInfo &info, UserDefaults &defaults,
                                                           std::optional<Timers> timers, QObject *parent)
    : QObject(parent), defaults_(defaults), policy_(defaults, configuredEndpoint(info)),
      timers_(timers ? std::move(*timers) : Timers::qt(this)), windowsBusy_(applicationWindowsBusy)
{
}

MailingListSignupCoordinator::~MailingListSignupCoordinator()
{
    deferralTimer_.reset();
    if (slot_.window())
        delete slot_.window();
}

MailingListSignupCoordinator &MailingListSignupCoordinator::shared()
{
    // Kept until the process ends: a timer firing or a window closing may still reach it.
    static auto *coordinator = new MailingListSignupCoordinator(BundleInfo::main(), UserDefaults::shared());
    return *coordinator;
}

std::optional<QUrl> MailingListSignupCoordinator::configuredEndpoint(const BundleInfo &info)
{
    const auto text = info.stringValue(QStringLiteral("PondlarkSignupEndpoint"));
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // StrictMode rejects a malformed address instead of repairing it. A plain http address then
    // fails the scheme test and an https one without a host fails the last; either way the sign-up
    // is unavailable.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

MailingListSignupSheet *MailingListSignupCoordinator::sheet() const
{
    return slot_.window() ? slot_.window()->findChild<MailingListSignupSheet *>() : nullptr;
}

bool MailingListSignupCoordinator::isUserBusy() const
{
    if (slot_.window())
        return true;
    if (windowsBusy_ && windowsBusy_())
        return true;
    // An entry whose model is gone is passed over before its callback is tried, since the callback
    // may refer to that model.
    return std::any_of(statusModels_.begin(), statusModels_.end(),
                       [](const WeakStatus &status) { return status.model && status.isWorking && status.isWorking(); });
}

void MailingListSignupCoordinator::recordLaunch(const QObject &statusModel, std::function<bool()> isWorking)
{
    // Main windows come and go; dropping the entries of destroyed models keeps the list from
    // growing with them.
    std::erase_if(statusModels_, [](const WeakStatus &status) { return !status.model; });
    const bool known = std::any_of(statusModels_.begin(), statusModels_.end(),
                                   [&](const WeakStatus &status) { return status.model == &statusModel; });
    // A model that is already listed keeps its first callback; the new one is discarded.
    if (!known)
        statusModels_.push_back({&statusModel, std::move(isWorking)});
    // Every call registers its model, but only the first goes on from here, so a second main
    // window does not count as another launch.
    if (std::exchange(didRecordLaunch_, true))
        return;
    if (!isAvailable()) {
        defaults_.setDouble(MailingListSignupPromptPolicy::launchCountKey,
                            defaults_.doubleValue(MailingListSignupPromptPolicy::launchCountKey, 0) + 1);
        return;
    }
    // With an endpoint the launch is counted in the delayed call, not here, so it is counted once.
    // A program that quits within that second leaves the count unchanged.
    timers_.after(launchDelay, [this] { considerPromptingAfterLaunch(); });
}

void MailingListSignupCoordinator::considerPromptingAfterLaunch()
{
    const bool busy = isUserBusy();
    // A missing count reads as 0, so the first launch gives 1 and the && below skips the policy;
    // the next gives 2 and asks it.
    const double count = defaults_.doubleValue(MailingListSignupPromptPolicy::launchCountKey, 0) + 1;
    defaults_.setDouble(MailingListSignupPromptPolicy::launchCountKey, count);
    // The first counted launch neither offers nor defers: the user has not seen the program yet.
    showOrDefer(count >= 2 && policy_.shouldPrompt(busy));
}

void MailingListSignupCoordinator::considerPrompting()
{
    if (!isAvailable())
        return;
    showOrDefer(policy_.shouldPrompt(isUserBusy()));
}

void MailingListSignupCoordinator::showOrDefer(bool offerNow)
{
    if (offerNow) {
        presentSheet(true);
        return;
    }
    // A refusal with no offer waiting ends here. A running timer is kept, so several saves during
    // a busy spell do not start several timers.
    if (!policy_.hasDeferredPrompt() || deferralTimer_)
        return;
    const QPointer<MailingListSignupCoordinator> weak(this);
    deferralTimer_ = timers_.every(retryInterval, [weak] {
        if (weak)
            weak->deferralTimerFired();
    });
}

void MailingListSignupCoordinator::deferralTimerFired()
{
    // Once nothing waits, the timer has no more work. While an offer waits and the user is busy,
    // the timer is left running and asks again at the next tick, 3 seconds later.
    if (!policy_.hasDeferredPrompt()) {
        stopRetrying();
        return;
    }
    const bool busy = isUserBusy();
    if (policy_.hasDeferredPrompt() && policy_.shouldPrompt(busy)) {
        stopRetrying();
        presentSheet(true);
    }
}

void MailingListSignupCoordinator::stopRetrying()
{
    deferralTimer_.reset();
}

void MailingListSignupCoordinator::markPromptShown()
{
    if (!isAvailable())
        return;
    // Stored before the window opens, so opening it by hand uses up the automatic offer even if
    // the user closes it at once. This also happens when a window is already up and presentSheet
    // leaves it alone.
    defaults_.setBool(MailingListSignupPromptPolicy::promptShownKey, true);
    policy_.clearDeferredPrompt();
    stopRetrying();
    presentSheet(false);
}

void MailingListSignupCoordinator::presentSheet(bool showsOnlyTimeSentence)
{
    // An open window is kept with whatever has been typed in it. The endpoint is dereferenced
    // below without another test, so this one must stay ahead of it.
    if (slot_.window() || !isAvailable())
        return;
    auto *dialog = new SupportDialog;
    dialog->setWindowTitle(QStringLiteral("Mailing List"));
    auto *client = new MailingListSignupClient(*policy_.endpoint(), dialog);
    const QString version = applicationVersion(BundleInfo::main());
    const QPointer<MailingListSignupCoordinator> weak(this);
    auto *sheet = new MailingListSignupSheet(
        showsOnlyTimeSentence,
        [client, version](const QString &address, MailingListSignupClient::Completion done) {
            client->signUp(address, version, std::move(done));
        },
        [weak] {
            if (weak)
                weak->dismissSheet();
        },
        showPrivacyPolicy_, dialog);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    // Escape and the title bar's close act as "No Thanks", which is disabled while sending.
    dialog->setRejectHandler([weak, sheet] {
        // The sheet is a child of the dialog that holds this handler, so a plain pointer to it
        // will do; the coordinator is checked because it is not.
        if (weak && sheet->phase() != MailingListSignupSheet::Phase::sending)
            weak->dismissSheet();
    });
    slot_.present(dialog, [weak] {
        if (weak)
            weak->sheetDidEnd();
    });
}

void MailingListSignupCoordinator::dismissSheet()
{
    slot_.dismiss();
}

void MailingListSignupCoordinator::sheetDidEnd()
{
    // Until the slot lets go of the window, isUserBusy reports a busy user and presentSheet
    // refuses to open another.
    slot_.forget();
}

} // namespace pondlark
