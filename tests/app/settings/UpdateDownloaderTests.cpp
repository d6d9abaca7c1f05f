// A download ends with a verified file or with none: checked by status first, hashed while it
// arrives, deleted on a mismatch, a failure or a cancel.
#include "settings/UpdateDownloader.h"

#include "UpdateTestSupport.h"
#include "platform/SHA256.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::HttpAnswer;

// Each test has its own server and an empty folder, so the files found there can only come from
// its own downloads. `reports` holds the progress values of the latest `run` only.
struct DownloadFixture : ::testing::Test {
    testing::LocalHttpServer server;
    QTemporaryDir folder;
    UpdateDownloader downloader{UpdateDownloader::makeSession()};
    std::vector<double> reports;

    // Builds a release whose checksum fits `body`, so it downloads successfully if the server
    // sends those bytes. Tests that need a failure change one field afterwards or ask for another
    // path.
    UpdateRelease release(const QByteArray &path, const QByteArray &body, std::int64_t sizeBytes = 0)
    {
        UpdateRelease r;
        r.build = "1205";
        r.downloadURL = server.url(path);
        r.sha256 = sha256Hex(body);
        r.sizeBytes = sizeBytes;
        return r;
    }
    UpdateDownloadOutcome run(const UpdateRelease &r, QString into = {},
                              const std::function<void(UpdateDownloadTask &)> &onProgress = {})
    {
        reports.clear();
        std::optional<UpdateDownloadOutcome> outcome;
        // Declared before the call so that the progress lambda can refer to it. It is filled only
        // when `download` returns, so `onProgress` relies on progress being reported after that,
        // from the event loop.
        std::shared_ptr<UpdateDownloadTask> task;
        task = downloader.download(
            r, into.isEmpty() ? folder.path() : into,
            [&](double fraction) {
                reports.push_back(fraction);
                if (onProgress)
                    onProgress(*task);
            },
            [&](UpdateDownloadOutcome result) { outcome = std::move(result); });
        EXPECT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
        // If no outcome arrives, the wait above has already failed the test, and the substitute
        // only gives callers a value to inspect.
        return outcome.value_or(UpdateDownloadCancelled{});
    }
    // Hidden and system entries are listed too, so a partial file with a leading dot would also be
    // noticed.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(DownloadFixture, KeepsAVerifiedFileUnderTheNextFreeName)
{
    const QByteArray body(200'000, 'x');
    server.answer("/p.zip", {200, body});
    UpdateRelease r = release("/p.zip", body);
    // The published checksum may use capital letters; the comparison must not depend on their
    // case.
    r.sha256 = r.sha256.toUpper();
    const UpdateDownloadOutcome first = run(r);
    ASSERT_TRUE(std::holds_alternative<QString>(first));
    EXPECT_EQ(QFileInfo(std::get<QString>(first)).fileName(), "Pondlark-1205.zip");
    EXPECT_EQ(reports.back(), 1.0);
    // The value 1.0 is reserved for the finished download, so it appears exactly once and as the
    // last report.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 1.0), 1);
    // The first file is still in the folder, so the second download takes the suffix "-2" instead
    // of replacing it. Reading the first file back confirms that it was left alone.
    const UpdateDownloadOutcome second = run(r);
    ASSERT_TRUE(std::holds_alternative<QString>(second));
    EXPECT_EQ(QFileInfo(std::get<QString>(second)).fileName(), "Pondlark-1205-2.zip");
    QFile kept(std::get<QString>(first));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), body);
    EXPECT_TRUE(server.requests().front().headers.contains("User-Agent: Pondlark\r"));
}

TEST_F(DownloadFixture, ReportsProgressOncePerFullChunkAndOnlyOneFinalWhole)
{
    // Runs one successful download and returns its progress values. The files are removed
    // afterwards so that each call starts with an empty folder.
    const auto reportsFor = [&](qsizetype size, bool sendLength, std::int64_t sizeBytes) {
        const QByteArray body(size, 'y');
        server.answer("/p.zip", {200, body, {}, sendLength});
        EXPECT_TRUE(std::holds_alternative<QString>(run(release("/p.zip", body, sizeBytes))));
        for (const QString &name : files())
            QFile::remove(QDir(folder.path()).filePath(name));
        return reports;
    };
    // One byte short of the 65,536-byte chunk, so there is no report on the way, only the final
    // one.
    EXPECT_EQ(reportsFor(65'535, true, 0), std::vector<double>{1.0});
    // One full chunk is the whole body, a fraction of 65,536 / 65,536 = 1. It is reported as
    // 0.999, because 1.0 has to wait until the download is complete.
    const std::vector<double> one = reportsFor(65'536, true, 0);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one.front(), 0.999);
    // The body contains four full chunks, but neither the server nor the release gives a size, so
    // no fraction can be worked out and only the end is reported.
    EXPECT_EQ(reportsFor(300'000, false, 0), std::vector<double>{1.0});
    // Without a length the release's size is the total.
    const std::vector<double> sized = reportsFor(3 * 65'536, false, 4 * 65'536);
    // Three chunks arrive against a stated total of four, giving 1/4, 2/4 and 3/4 before the final
    // 1.0. The stated size serves only to measure progress here: a shorter body with the right
    // checksum still succeeds.
    EXPECT_EQ(sized, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
}

TEST_F(DownloadFixture, LeavesNoFileAfterAnyFailure)
{
    const QByteArray body(100'000, 'z');
    server.answer("/gone.zip", {404, "no"});
    // The target holds the correct bytes, so following the redirect would succeed and be noticed.
    // It must end as status 302 instead, with no request for `/plain.zip`.
    server.answer("/moved.zip", {302, "", {"Location: " + server.url("/plain.zip").toEncoded()}});
    server.answer("/plain.zip", {200, body});
    server.answer("/bad.zip", {200, body});

    const std::vector<std::pair<QByteArray, UpdateDownloadError>> cases{
        {"/gone.zip", UpdateDownloadError::badStatus(404)},
        {"/moved.zip", UpdateDownloadError::badStatus(302)},
    };
    for (const auto &[path, expected] : cases) {
        const UpdateDownloadOutcome outcome = run(release(path, body));
        ASSERT_TRUE(std::holds_alternative<UpdateDownloadError>(outcome)) << path.constData();
        EXPECT_EQ(std::get<UpdateDownloadError>(outcome), expected) << path.constData();
    }
    EXPECT_EQ(std::get<UpdateDownloadError>(run(release("/gone.zip", body))).message(),
              "The download server answered with status 404.");
    EXPECT_EQ(server.requestsFor("/plain.zip"), 0);

    UpdateRelease mismatched = release("/bad.zip", body);
    // The body arrives complete and only the checksum differs, so this failure comes after the
    // file has been written and must remove it again.
    mismatched.sha256 = QString(64, u'0');
    const UpdateDownloadOutcome mismatch = run(mismatched);
    ASSERT_TRUE(std::holds_alternative<UpdateDownloadError>(mismatch));
    EXPECT_EQ(std::get<UpdateDownloadError>(mismatch).message(),
              "The downloaded file did not match the signed checksum, so it was deleted. Try again later.");

    // The folder is never created, and the downloader does not create it either; it reports the
    // file it could not open.
    const UpdateDownloadOutcome missingFolder = run(release("/bad.zip", body), folder.filePath("absent"));
    ASSERT_TRUE(std::holds_alternative<UpdateDownloadError>(missingFolder));
    EXPECT_EQ(std::get<UpdateDownloadError>(missingFolder).message(),
              "Could not write the download: cannot create Pondlark-1205.zip");

    // The build becomes part of the file name. With slashes and ".." in it the name would point to
    // another folder, so the download has to end as a file system error.
    UpdateRelease climbing = release("/bad.zip", body);
    climbing.build = "1/../../escape";
    EXPECT_EQ(std::get<UpdateDownloadError>(run(climbing)).kind, UpdateDownloadError::Case::fileSystem);

    const UpdateDownloadOutcome unreachable = [&] {
        UpdateRelease r = release("/bad.zip", body);
        r.downloadURL = QUrl("http://127.0.0.1:1/p.zip");
        return run(r);
    }();
    ASSERT_TRUE(std::holds_alternative<UpdateDownloadError>(unreachable));
    EXPECT_TRUE(std::get<UpdateDownloadError>(unreachable).message().startsWith("The download failed: "));
    // Nothing is cleaned up between the cases, so this single check covers all the failures above.
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
}

TEST_F(DownloadFixture, ACancelInTheMiddleEndsWithoutErrorAndWithoutFile)
{
    const QByteArray body(1'000'000, 'c');
    server.answer("/slow.zip", {200, body, {}, true, 300'000});
    const UpdateDownloadOutcome outcome = run(release("/slow.zip", body), {}, [&](UpdateDownloadTask &task) {
        // A file already exists while the download is running. Without this check, the empty
        // folder at the end would not show that the cancel deleted anything.
        EXPECT_FALSE(files().isEmpty());
        task.cancel();
    });
    EXPECT_TRUE(std::holds_alternative<UpdateDownloadCancelled>(outcome));
    // The body has 15 full chunks, yet there is one report: cancelling from within the first
    // progress call must silence the later ones and the final 1.0 as well.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(files().isEmpty()) << files().join(", ").toStdString();
}

TEST(UpdateDownloader, FollowsRedirectsOnlyToHttpsWithAFreshRequest)
{
    EXPECT_FALSE(UpdateDownloader::redirectRequest(QUrl("http://dl.example.com/p.zip")));
    EXPECT_FALSE(UpdateDownloader::redirectRequest(QUrl()));
    // The scheme is written in capitals, and QUrl lowercases it when parsing, so it still counts
    // as https.
    const std::optional<QNetworkRequest> next = UpdateDownloader::redirectRequest(QUrl("HTTPS://mirror.example.org/p.zip"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->url().host(), "mirror.example.org");
    // The agent is the only header set, which shows that the new request is built from the address
    // alone and carries nothing else along.
    EXPECT_EQ(next->rawHeaderList(), QList<QByteArray>{"User-Agent"});
    EXPECT_EQ(next->header(QNetworkRequest::UserAgentHeader).toString(), "Pondlark");
}

} // namespace
} // namespace pondlark
