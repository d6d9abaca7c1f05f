// The update window's phases: results apply only while checking, one download at a time, late
// progress is dropped, and a cancel returns to the offer.
#include "settings/UpdateSheetModel.h"

#include "UpdateTestSupport.h"
#include "platform/SHA256.h"
#include "platform/UserDefaults.h"
#include "settings/UpdateWeeklyCheckPolicy.h"
#include "support/WaitUntil.h"

#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Case = UpdateSheetPhase::Case;

// Runs the update model's own client and downloader against a local HTTP server and checks which
// phase the model ends in. A test stores an answer on the server, calls check() or download(),
// then waits with waitUntil, because replies arrive through the event loop. The fixture's fields
// build on each other: the defaults live in the temporary folder and the policy works on those
// defaults, so their order of declaration matters. Models must end before the fixture, whose
// counter their dismiss callback changes.
struct ModelFixture : ::testing::Test {
    testing::LocalHttpServer server;
    testing::ManifestSigner signer;
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.ini")};
    UpdateWeeklyCheckPolicy policy{defaults};
    int dismissals = 0;

    // The default build 1204 is one below the 1205 that the test manifest offers, so a plain model
    // finds an update. The system version is fixed at 15.0.0, above the manifest's minimum of
    // 14.2, so the result does not depend on the machine.
    std::unique_ptr<UpdateSheetModel> makeModel(const QString &build = "1204")
    {
        auto model = std::make_unique<UpdateSheetModel>(
            UpdateSheetModel::Running{"Pondlark 1.0 Beta 2", build, "Beta 2"},
            std::make_unique<UpdateCheckClient>(server.url("/pondlark/updates.json"), signer.publicKey(),
                                                UpdateCheckClient::makeSession()),
            std::make_unique<UpdateDownloader>(UpdateDownloader::makeSession()), policy, [this] { ++dismissals; });
        model->setDownloadsFolder(folder.path());
        model->setSystemVersion({15, 0, 0});
        return model;
    }
    UpdateRelease servedRelease(const QByteArray &body, std::optional<qsizetype> stallAfter = std::nullopt)
    {
        server.answer("/p.zip", {200, body, {}, true, stallAfter});
        UpdateRelease release;
        release.version = "2.1";
        release.build = "1205";
        release.downloadURL = server.url("/p.zip");
        // The checksum covers the whole body, even when the server is told to stall partway.
        release.sha256 = sha256Hex(body);
        return release;
    }
};

TEST_F(ModelFixture, ACheckEndsInItsResultOnlyWhileStillChecking)
{
    server.answer("/pondlark/updates.json", {200, testing::manifestJSON(signer)});
    auto model = makeModel();
    EXPECT_EQ(model->phase().kind, Case::checking);
    model->check();
    ASSERT_TRUE(testing::waitUntil([&] { return model->phase().kind != Case::checking; }));
    EXPECT_EQ(model->phase().kind, Case::available);
    EXPECT_EQ(model->phase().release.build, "1205");

    auto current = makeModel("1205");
    current->check();
    ASSERT_TRUE(testing::waitUntil([&] { return current->phase().kind != Case::checking; }));
    EXPECT_EQ(current->phase(), UpdateSheetPhase::upToDate());

    auto unknown = makeModel("unknown");
    unknown->check();
    ASSERT_TRUE(testing::waitUntil([&] { return unknown->phase().kind != Case::checking; }));
    EXPECT_EQ(unknown->phase(),
              UpdateSheetPhase::error("This copy of Pondlark has no readable build number, so it cannot be compared."));

    // An answer that finds the window in another phase is dropped.
    auto late = makeModel();
    late->check();
    // Set before the test waits again, so the answer finds the model already out of the checking
    // phase.
    late->setPhase(UpdateSheetPhase::error("elsewhere"));
    // The phase is expected to stay as it is, so the wait watches for the client's reply object to
    // go away instead.
    ASSERT_TRUE(testing::waitUntil([&] { return late->client().findChildren<QNetworkReply *>().isEmpty(); }));
    EXPECT_EQ(late->phase(), UpdateSheetPhase::error("elsewhere"));
}

TEST_F(ModelFixture, DownloadsOneAtATimeAndACancelOffersTheReleaseAgain)
{
    const QByteArray body(800'000, 'd');
    // The server sends 200,000 of 800,000 bytes and then holds the connection, so progress stops
    // near 0.25 and the download is still there to cancel.
    const UpdateRelease slow = servedRelease(body, 200'000);
    auto model = makeModel();
    model->setPhase(UpdateSheetPhase::available(slow));
    model->download(slow);
    EXPECT_EQ(model->phase(), UpdateSheetPhase::downloading(slow, 0));
    EXPECT_TRUE(model->hasDownloadTask());
    // Ignored while the first download runs, which is why the request count below stays at one.
    model->download(slow);
    ASSERT_TRUE(testing::waitUntil([&] { return model->phase().fraction > 0; }));
    EXPECT_EQ(server.requestsFor("/p.zip"), 1);
    model->cancelDownload();
    ASSERT_TRUE(testing::waitUntil([&] { return model->phase().kind == Case::available; }));
    EXPECT_EQ(model->phase().release, slow);
    EXPECT_FALSE(model->hasDownloadTask());
    // A report that comes after the end is dropped.
    model->reportProgress(slow, 0.5);
    // Lets pending work run first, or a late change of phase could slip past the check.
    testing::settleBackgroundWork();
    EXPECT_EQ(model->phase().kind, Case::available);

    const UpdateRelease whole = servedRelease(body);
    model->download(whole);
    EXPECT_EQ(model->phase(), UpdateSheetPhase::downloading(whole, 0));
    ASSERT_TRUE(testing::waitUntil([&] { return model->phase().kind == Case::downloaded; }));
    EXPECT_EQ(QFileInfo(model->phase().fileLocation).fileName(), "Pondlark-1205.zip");

    // 64 hex digits have the form of a SHA-256, so only the comparison with the received body can
    // fail.
    UpdateRelease wrong = whole;
    wrong.sha256 = QString(64, u'f');
    model->download(wrong);
    ASSERT_TRUE(testing::waitUntil([&] { return model->phase().kind == Case::downloadFailed; }));
    EXPECT_EQ(model->phase().message,
              "The downloaded file did not match the signed checksum, so it was deleted. Try again later.");
    EXPECT_EQ(model->phase().release, wrong);
}

TEST_F(ModelFixture, TheCheckboxStoresOnlyTheWeeklySetting)
{
    auto model = makeModel();
    EXPECT_FALSE(model->weeklyCheckEnabled());
    model->setWeeklyCheckEnabled(true);
    EXPECT_TRUE(defaults.boolValue("updates.weeklyCheck"));
    // Turning the weekly check on must not count as having checked.
    EXPECT_FALSE(defaults.contains("updates.lastCheck"));
    EXPECT_TRUE(makeModel()->weeklyCheckEnabled());
    model->dismiss();
    EXPECT_EQ(dismissals, 1);
}

} // namespace
} // namespace pondlark
