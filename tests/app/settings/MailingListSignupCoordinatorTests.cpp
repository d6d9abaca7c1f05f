// The sign-up is offered only for an https endpoint with a host, and marking the prompt needs one.
#include "settings/views/MailingListSignupCoordinator.h"

#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

TEST(MailingListSignupCoordinator, OnlyAnHttpsEndpointWithAHostCounts)
{
    const std::vector<std::pair<QByteArray, bool>> cases{
        {R"({})", false},
        {R"({"PondlarkSignupEndpoint": 5})", false},
        {R"({"PondlarkSignupEndpoint": "   "})", false},
        {R"({"PondlarkSignupEndpoint": "http://lists.example.org/join"})", false},
        {R"({"PondlarkSignupEndpoint": "https:///join"})", false},
        {R"({"PondlarkSignupEndpoint": " HTTPS://lists.example.org/join \n"})", true},
    };
    for (const auto &[json, available] : cases)
        EXPECT_EQ(MailingListSignupCoordinator::configuredEndpoint(BundleInfo::fromJSON(json)).has_value(), available)
            << json.constData();

    // The settings go to a file in a temporary folder, so the key starts out absent and the user's
    // own settings stay as they are.
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath("defaults.ini"));
    MailingListSignupCoordinator none(BundleInfo(), defaults);
    none.markPromptShown();
    EXPECT_FALSE(defaults.contains("signup.prompt.shown"));
    // The accepted case must stay last in the table, because this coordinator is built from it.
    MailingListSignupCoordinator some(BundleInfo::fromJSON(cases.back().first), defaults);
    EXPECT_TRUE(some.isAvailable());
    some.markPromptShown();
    EXPECT_TRUE(defaults.boolValue("signup.prompt.shown"));
}

} // namespace
} // namespace pondlark
