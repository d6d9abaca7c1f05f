// The once-only sign-up offer.
#include "settings/MailingListSignupPromptPolicy.h"

#include "platform/UserDefaults.h"

namespace pondlark {

// Offers the sign-up at most once per stored flag, which is set before true is returned; a busy
// user only defers the offer, leaving the flag unset.
bool MailingListSignupPromptPolicy::shouldPrompt(bool userIsBusy)
{
    if (!endpoint_) {
        hasDeferredPrompt_ = false;
        return false;
    }
    const bool shown = defaults_.boolValue(promptShownKey, false);
    if (shown || userIsBusy) {
        hasDeferredPrompt_ = !shown;
        return false;
    }
    defaults_.setBool(promptShownKey, true);
    hasDeferredPrompt_ = false;
    return true;
}

} // namespace pondlark
