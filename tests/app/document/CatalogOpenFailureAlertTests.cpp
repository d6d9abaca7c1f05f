// The alert, log reason and settings fallback of a catalog that could not be opened.
#include "document/CatalogOpenFailureAlert.h"

#include "database/CatalogPackageError.h"
#include "platform/CancellationError.h"
#include "platform/Workspace.h"
#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace pondlark {
namespace {

using Action = CatalogOpenFailureAlert::Action;

// Shared address of every case. Its last component, Trips, supplies the quoted name in the title,
// and its parent, /Volumes/Media, is the first place the settings fallback has to try.
const QUrl trips = QUrl::fromLocalFile(QStringLiteral("/Volumes/Media/Trips"));

TEST(CatalogOpenFailureAlertTests, OnlyDeniedAccessOffersTheSettings)
{
    const auto denied = CatalogPackageError::accessDenied("/Volumes/Media/Trips");
    const CatalogOpenFailureAlert alert(denied, trips);
    EXPECT_EQ(alert.title, QStringLiteral("Could not open \u201CTrips\u201D"));
    EXPECT_EQ(alert.message, QString::fromStdString(denied.errorDescription()));
    // The order of the actions matters as well as their presence: the settings action comes first,
    // so it is the first button when the alert is shown.
    EXPECT_EQ(alert.actions, (std::vector<Action>{Action::openSystemSettings, Action::ok}));
    EXPECT_EQ(catalogPackageErrorLogName(denied), QStringLiteral("accessDenied"));

    const std::filesystem::filesystem_error fileError(
        "gone", std::make_error_code(std::errc::no_such_file_or_directory));
    const auto schema = CatalogPackageError::unsupportedSchemaVersion(9, 3);
    // The table holds base-class pointers so that a package error and a standard file error take
    // the same path. Both point at locals that outlive the loop.
    const std::pair<const std::exception *, const char *> others[] = {
        {&schema, "unsupportedSchemaVersion"},
        {&fileError, "other"},
    };
    for (const auto &[error, name] : others) {
        const CatalogOpenFailureAlert other(*error, trips);
        EXPECT_EQ(other.actions, std::vector<Action>{Action::ok}) << name;
        EXPECT_EQ(catalogPackageErrorLogName(*error), QString::fromUtf8(name));
    }
    // An error from outside the package has no description of its own kind, so its what() text
    // becomes the message, read as UTF-8.
    EXPECT_EQ(CatalogOpenFailureAlert(fileError, trips).message, QString::fromUtf8(fileError.what()));
    // A cancellation keeps its own log name and does not fall into "other", the name the
    // filesystem error gets above.
    EXPECT_EQ(catalogPackageErrorLogName(CancellationError()), QStringLiteral("cancelled"));
    EXPECT_EQ(catalogPackageErrorLogName(CatalogPackageError::notADirectory("/x")),
              QStringLiteral("notADirectory"));
    EXPECT_EQ(catalogPackageErrorLogName(CatalogPackageError::missingPackage("/x")),
              QStringLiteral("missingPackage"));
}

TEST(CatalogOpenFailureAlertTests, ShownForEveryFailureAndTheSettingsButtonFallsBack)
{
    RecordingAlerts alerts;
    std::vector<QUrl> tried;
    bool opens = false;
    Workspace::setOpener([&](const QUrl &url) {
        tried.push_back(url);
        return opens;
    });

    // Every failure is told by an alert; only a denied access offers the way to mend it.
    ASSERT_TRUE(presentCatalogOpenFailureAlert(
        CatalogOpenFailureAlert(CatalogPackageError::missingPackage("/Volumes/Media/Trips"), trips), trips,
        nullptr));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].content.messageText, QStringLiteral("Could not open \u201CTrips\u201D"));
    EXPECT_EQ(alerts->shown[0].content.informativeText,
              QStringLiteral("Trips is missing: there is nothing at /Volumes/Media/Trips."));
    EXPECT_EQ(alerts->shown[0].content.buttonTitles, QStringList{QStringLiteral("OK")});
    // Here the first button is OK, so the same answer that opens the settings for a denied access
    // must open nothing.
    alerts->answer(alertFirstButtonReturn);
    EXPECT_TRUE(tried.empty());

    ASSERT_TRUE(presentCatalogOpenFailureAlert(
        CatalogOpenFailureAlert(CatalogPackageError::accessDenied("/Volumes/Media/Trips"), trips), trips,
        nullptr));
    ASSERT_EQ(alerts->shown.size(), 2u);
    EXPECT_EQ(alerts->shown[1].content.style, AlertStyle::warning);
    EXPECT_EQ(alerts->shown[1].content.buttonTitles,
              (QStringList{QStringLiteral("Show in File Manager"), QStringLiteral("OK")}));

    // One past the first button is the second, OK. It is answered before the settings button so
    // that an empty list still proves OK opens nothing.
    alerts->answer(alertFirstButtonReturn + 1);
    EXPECT_TRUE(tried.empty());
    alerts->answer(alertFirstButtonReturn);
    const auto locations = systemSettingsPrivacyURLs(trips);
    ASSERT_EQ(locations.size(), 2);
    EXPECT_EQ(locations[0], QUrl::fromLocalFile(QStringLiteral("/Volumes/Media")));
    // With both attempts refused, the recorded addresses must equal the whole list in its order:
    // the parent folder first, then the second location.
    EXPECT_EQ(tried, (std::vector<QUrl>(locations.begin(), locations.end())));

    tried.clear();
    opens = true;
    EXPECT_TRUE(openSystemSettingsPrivacy(trips));
    // The first success ends the search: of two possible locations just one is tried once the
    // opener answers true.
    EXPECT_EQ(tried.size(), 1u);
    // The opener refers to this test's locals, so it is removed before they go out of scope.
    Workspace::setOpener(nullptr);
}

} // namespace
} // namespace pondlark
