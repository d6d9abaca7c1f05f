// The sign-up: which addresses count, the request's exact body, the server's answers reduced to
// success or a message (through a local server), the window's phases, and the once-only offer
// with launch counts, a busy user and a clock of the test's own.
#include "settings/MailingListSignupClient.h"
#include "settings/views/MailingListSignupCoordinator.h"
#include "settings/views/MailingListSignupSheet.h"

#include "platform/BundleResources.h"
#include "platform/UserDefaults.h"
#include "support/WaitUntil.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace pondlark {
namespace {

TEST(MailingListSignupClient, OnlyPlausibleAddressesCount)
{
    // The text is trimmed before it is judged, but a space inside is refused. After the single @
    // the domain needs a dot with something on both sides: "example", ".example.org",
    // "example.org." and "example..org" all fail.
    const std::vector<std::pair<QString, bool>> cases{
        {"ann@example.org", true},   {"  ann@mail.example.org\n", true}, {"", false},
        {"   ", false},             {"a@b@example.org", false},         {"@example.org", false},
        {"ann @example.org", false}, {"ann@example", false},             {"ann@.example.org", false},
        {"ann@example.org.", false}, {"ann@example..org", false},        {"ann@", false},
    };
    for (const auto &[text, plausible] : cases)
        EXPECT_EQ(MailingListSignupClient::isPlausibleEmail(text), plausible) << text.toStdString();
}

TEST(MailingListSignupClient, TheBodyIsCompactSortedAndEscapesSlashes)
{
    // Compared as bytes, so key order, spacing and the escaped slash all count.
    EXPECT_EQ(MailingListSignupClient::requestBody("a/b\"c@example.org", "2.1"),
              R"({"app":"pondlark","email":"a\/b\"c@example.org","version":"2.1"})");
    // Letters outside ASCII stay as raw UTF-8, here C3 AB, while the line end in the version
    // becomes a backslash and an n. The hex escape in the expected text stops at the @; a digit or
    // a letter from a to f there would be read as part of it.
    EXPECT_EQ(MailingListSignupClient::requestBody("zo\u00eb@example.org", "1.0\n"),
              QByteArray("{\"app\":\"pondlark\",\"email\":\"zo\xc3\xab@example.org\",\"version\":\"1.0\\n\"}"));
}

// Answers every request with one status line and no body, and keeps what it was sent.
struct CannedServer {
    QTcpServer server;
    // Read when the request is complete, so it must be set before the request is sent.
    QByteArray status;
    // Grows across connections until the test clears it.
    QByteArray received;
    CannedServer()
    {
        // No port is given, so the system picks a free one; url() is right only after this call.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                received += socket->readAll();
                // A request can arrive in several pieces. The answer waits for the blank line
                // after the headers and for a closing brace, which ends the flat JSON body.
                const qsizetype end = received.indexOf("\r\n\r\n");
                if (end < 0 || !received.contains("}"))
                    return;
                // The Location line goes out with each status, so a 301 or 302 has somewhere to
                // lead and a client that followed it would not report the status itself.
                socket->write("HTTP/1.1 " + status + "\r\nLocation: https://elsewhere.example.org/\r\n"
                              "Content-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/join").arg(server.serverPort())); }
};

// Makes the asynchronous sign-up look like a plain call: it runs the event loop until the
// completion has stored the outcome, or gives up after the shared time limit.
MailingListSignupOutcome signUpAndWait(MailingListSignupClient &client, const QString &address)
{
    std::optional<MailingListSignupOutcome> outcome;
    QObject context;
    // The name change serves only as a signal to wait for. It is emitted because the name goes
    // from empty to "done".
    QSignalSpy spy(&context, &QObject::objectNameChanged);
    client.signUp(address, "2.1", [&](const MailingListSignupOutcome &answer) {
        outcome = answer;
        context.setObjectName("done");
    });
    // A completion that ran before signUp returned has already emitted its signal, and waiting for
    // another would last until the time limit.
    if (!outcome) {
        EXPECT_TRUE(spy.wait(testing::eventTimeoutMilliseconds));
    }
    return outcome.value_or(MailingListSignupOutcome::failure("no answer"));
}

TEST(MailingListSignupClient, OnlyA2xxAnswerIsSuccessAndRedirectionsAreNotFollowed)
{
    CannedServer server;
    ASSERT_TRUE(server.server.isListening());
    MailingListSignupClient client(server.url());
    const std::vector<std::pair<QByteArray, MailingListSignupOutcome>> cases{
        {"200 OK", MailingListSignupOutcome::success()},
        {"204 No Content", MailingListSignupOutcome::success()},
        {"301 Moved", MailingListSignupOutcome::failure("The server answered with status 301.")},
        {"302 Found", MailingListSignupOutcome::failure("The server answered with status 302.")},
        {"500 Oops", MailingListSignupOutcome::failure("The server answered with status 500.")},
    };
    for (const auto &[status, expected] : cases) {
        server.status = status;
        // Without this the start of the text would still be the previous case's request.
        server.received.clear();
        EXPECT_EQ(signUpAndWait(client, "  ann@example.org \n"), expected) << status.constData();
        EXPECT_TRUE(server.received.startsWith("POST /join "));
        EXPECT_TRUE(server.received.contains("Content-Type: application/json"));
        EXPECT_TRUE(server.received.endsWith(R"({"app":"pondlark","email":"ann@example.org","version":"2.1"})"));
        // Lower-cased first, since header names may be written in either case.
        EXPECT_FALSE(server.received.toLower().contains("cookie"));
    }

    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection should be refused at once.
    const MailingListSignupOutcome refused = [] {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        const quint16 port = closed.serverPort();
        closed.close();
        MailingListSignupClient nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1/join").arg(port)));
        return signUpAndWait(nowhere, "ann@example.org");
    }();
    ASSERT_FALSE(refused.succeeded());
    EXPECT_TRUE(refused.failureMessage->startsWith("Could not reach the sign-up server: "));
    EXPECT_EQ(signUpAndWait(client, "not an address"),
              MailingListSignupOutcome::failure("That does not look like an email address."));
}

// Stands in for the client behind the sheet. The completion is stored and not called, so the sheet
// stays in its sending phase until the test answers. The sheet's callbacks write to the other
// members, which is why it is declared last: it is built after them and destroyed before them.
struct SheetHarness {
    std::vector<QString> submitted;
    MailingListSignupClient::Completion answer;
    int dismissed = 0;
    MailingListSignupSheet sheet{false,
                                 [this](const QString &address, MailingListSignupClient::Completion done) {
                                     submitted.push_back(address);
                                     answer = std::move(done);
                                 },
                                 [this] { ++dismissed; }, {}};
};

TEST(MailingListSignupSheet, SendsOnlyAPlausibleAddressOnceAndEndsInThanksOrFailed)
{
    SheetHarness h;
    for (const char *bad : {"", "a@@b.org", "@b.org", "a b@c.org", "a@b", "a@.b.org", "a@b.org.", "a@b..org"}) {
        h.sheet.emailField()->setText(bad);
        EXPECT_FALSE(h.sheet.signUpButton()->isEnabled()) << bad;
        // Return is a second way to submit and must be refused just as the disabled button is.
        QTest::keyClick(h.sheet.emailField(), Qt::Key_Return);
    }
    EXPECT_TRUE(h.submitted.empty());

    h.sheet.emailField()->setText(" ann@example.org\n");
    ASSERT_TRUE(h.sheet.signUpButton()->isEnabled());
    h.sheet.signUpButton()->click();
    // A second start while the first is still being sent must not submit again; the list below
    // holds one address, trimmed.
    h.sheet.startSending();
    ASSERT_EQ(h.submitted, std::vector<QString>{"ann@example.org"});
    EXPECT_EQ(h.sheet.phase(), MailingListSignupSheet::Phase::sending);
    EXPECT_FALSE(h.sheet.emailField()->isEnabled());
    EXPECT_FALSE(h.sheet.noThanksButton()->isEnabled());
    EXPECT_FALSE(h.sheet.signUpButton()->isEnabled());
    h.answer(MailingListSignupOutcome::failure("The server answered with status 500."));
    EXPECT_EQ(h.sheet.phase(), MailingListSignupSheet::Phase::failed);
    EXPECT_EQ(h.sheet.failureMessage(), "The server answered with status 500.");
    h.sheet.closeButton()->click();
    EXPECT_EQ(h.dismissed, 1);

    SheetHarness thanks;
    thanks.sheet.emailField()->setText("ann@example.org");
    QTest::keyClick(thanks.sheet.emailField(), Qt::Key_Return);
    thanks.answer(MailingListSignupOutcome::success());
    EXPECT_EQ(thanks.sheet.phase(), MailingListSignupSheet::Phase::thanks);
    EXPECT_FALSE(thanks.sheet.explanation()->text().contains("only time"));
}

// A clock of the test's own: one-shot and repeating work, run when the test moves time on.
struct FakeClock {
    struct Entry {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval{0};
        std::function<void()> work;
        // Follows the handle that every() returned. One-shot entries leave it empty, which also
        // reads as expired, so repeats has to be checked first.
        std::weak_ptr<void> alive;
        bool repeats = false;
    };
    // Only advance() moves this, so no test depends on real time.
    std::chrono::milliseconds now{0};
    std::vector<Entry> entries;

    // The functions keep a pointer to this clock, so it must stay in place and outlive the
    // coordinator that uses them.
    MailingListSignupCoordinator::Timers timers()
    {
        MailingListSignupCoordinator::Timers t;
        t.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            entries.push_back({now + delay, {}, std::move(work), {}, false});
        };
        t.every = [this](std::chrono::milliseconds interval, std::function<void()> work) {
            // The number means nothing; only the handle's lifetime counts. The caller gets the one
            // lasting reference, and the repeating work stops once that is dropped.
            auto handle = std::make_shared<int>(0);
            entries.push_back({now + interval, interval, std::move(work), handle, true});
            return std::shared_ptr<void>(handle);
        };
        return t;
    }
    // Counts repeating work whose handle is still held. Stopped entries may stay in the list until
    // advance() reaches them, so the list's size would not do.
    int running() const
    {
        return int(std::count_if(entries.begin(), entries.end(), [](const Entry &e) { return e.repeats && !e.alive.expired(); }));
    }
    // Runs what falls due in order of time. Work may add or stop entries, so the earliest is
    // looked up afresh in each round. An entry due at exactly the end still runs: with work due at
    // 1000, advancing by 999 does nothing and one more millisecond runs it. A repeating interval
    // must be above zero, or the loop would not end.
    void advance(std::chrono::milliseconds by)
    {
        const auto until = now + by;
        for (;;) {
            auto next = std::min_element(entries.begin(), entries.end(),
                                         [](const Entry &a, const Entry &b) { return a.due < b.due; });
            if (next == entries.end() || next->due > until)
                break;
            // Set before the work runs, so that a delay it asks for counts from its own due time
            // and not from the end of the advance.
            now = next->due;
            if (next->repeats && next->alive.expired()) {
                entries.erase(next);
                continue;
            }
            // Copied out, and the entry moved on or erased, before the call: the work may add
            // entries, which can move the vector's storage and leave the iterator invalid.
            std::function<void()> work = next->work;
            if (next->repeats)
                next->due += next->interval;
            else
                entries.erase(next);
            work();
        }
        now = until;
    }
};

// Simulates successive launches over one settings file. The coordinator is declared last so that
// it is destroyed first, while the settings, the clock and the flags its callbacks read still
// exist.
struct SignupPrompt : ::testing::Test {
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.ini"));
    FakeClock clock;
    bool windowsBusy = false;
    QObject firstWindowStatus;
    bool firstWorking = false;
    std::unique_ptr<MailingListSignupCoordinator> coordinator;

    // Replaces the coordinator as a new process would, while the settings carry the launch count
    // and the shown mark over. The old entries are cleared because their work belongs to the
    // coordinator just destroyed. The clock's time runs on, as delays are relative.
    void launch(bool withEndpoint = true)
    {
        coordinator.reset();
        clock.entries.clear();
        coordinator = std::make_unique<MailingListSignupCoordinator>(
            withEndpoint ? BundleInfo::fromJSON(R"({"PondlarkSignupEndpoint":"https://lists.example.org/join"})")
                         : BundleInfo(),
            *defaults, clock.timers());
        coordinator->setWindowsBusyProbe([this] { return windowsBusy; });
        coordinator->recordLaunch(firstWindowStatus, [this] { return firstWorking; });
    }
    double launches() const { return defaults->doubleValue("app.launchCount"); }
    // The sentence tells the automatic offer from a window opened through the menu. Without a
    // sheet this is false.
    bool offeredWithSentence() const
    {
        return coordinator->sheet() && coordinator->sheet()->explanation()->text().endsWith(
                                           " This is the only time the app will ask.");
    }
};

TEST_F(SignupPrompt, TheSecondLaunchOffersOnceASecondAfterTheFirstWindow)
{
    launch();
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(launches(), 1);
    EXPECT_FALSE(coordinator->window()) << "the first launch never offers";
    EXPECT_EQ(clock.running(), 0);

    launch();
    QObject secondWindow;
    // Recorded on the same coordinator, so the count must stay at 2.
    coordinator->recordLaunch(secondWindow, [] { return false; });
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(coordinator->window());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(launches(), 2) << "a second window is not another launch";
    ASSERT_TRUE(coordinator->window());
    EXPECT_EQ(coordinator->window()->windowTitle(), "Mailing List");
    EXPECT_TRUE(offeredWithSentence());
    EXPECT_TRUE(defaults->boolValue("signup.prompt.shown"));
    coordinator->sheet()->noThanksButton()->click();
    EXPECT_FALSE(coordinator->window());

    // No later launch or save offers it; the menu still opens it, without the sentence.
    launch();
    clock.advance(std::chrono::seconds(10));
    // The mark in the settings outlasts the launch, so neither the timed offer nor a direct
    // request opens the window again.
    coordinator->considerPrompting();
    EXPECT_FALSE(coordinator->window());
    coordinator->showSignupSheet();
    ASSERT_TRUE(coordinator->window());
    EXPECT_FALSE(offeredWithSentence());
    SupportDialog *shown = coordinator->window();
    coordinator->showSignupSheet();
    EXPECT_EQ(coordinator->window(), shown) << "a second choice while shown does nothing";
}

TEST_F(SignupPrompt, ABusyUserDefersTheOfferWhichRetriesEveryThreeSeconds)
{
    // One launch is already stored, so launch() makes this the second, the one that offers after a
    // second.
    defaults->setDouble("app.launchCount", 1);
    firstWorking = true;
    launch();
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(coordinator->window());
    EXPECT_TRUE(coordinator->policy().hasDeferredPrompt());
    EXPECT_EQ(clock.running(), 1);
    // The mark is set when the window opens and not when the offer is put off, or a deferred offer
    // would be lost.
    EXPECT_FALSE(defaults->boolValue("signup.prompt.shown"));

    firstWorking = false;
    windowsBusy = true;
    // The first try came at 1 s, so the retries fall at 4 s and 7 s. This one meets the other kind
    // of busy, and the next two steps stop at 6.999 s and 7 s.
    clock.advance(std::chrono::seconds(3));
    EXPECT_FALSE(coordinator->window()) << "a sheet or playback window still counts as busy";
    windowsBusy = false;
    clock.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(coordinator->window());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(coordinator->window());
    EXPECT_TRUE(offeredWithSentence());
    EXPECT_EQ(clock.running(), 0);
}

TEST_F(SignupPrompt, TheMenuWhileAnOfferWaitsStopsTheRetries)
{
    launch();
    // Being busy turns the request into a waiting offer with its repeating timer, which the menu
    // then has to end.
    windowsBusy = true;
    coordinator->considerPrompting();
    EXPECT_EQ(clock.running(), 1);
    windowsBusy = false;
    coordinator->showSignupSheet();
    EXPECT_EQ(clock.running(), 0);
    ASSERT_TRUE(coordinator->window());
    EXPECT_FALSE(offeredWithSentence());
    coordinator->dismissSheet();
    // Long enough for ten retries, had the timer survived.
    clock.advance(std::chrono::seconds(30));
    EXPECT_FALSE(coordinator->window()) << "no second window follows";
}

TEST_F(SignupPrompt, ASaveInTheFirstLaunchOffersAndAStatusModelThatIsGoneDoesNotCount)
{
    auto gone = std::make_unique<QObject>();
    launch();
    // This probe would report busy for ever; it stops counting once the object it was recorded
    // with is destroyed.
    coordinator->recordLaunch(*gone, [] { return true; });
    EXPECT_TRUE(coordinator->isUserBusy());
    gone.reset();
    EXPECT_FALSE(coordinator->isUserBusy());
    // Only the timed offer waits for the second launch; this call offers during the first.
    coordinator->considerPrompting();
    ASSERT_TRUE(coordinator->window());
    EXPECT_TRUE(offeredWithSentence());
    EXPECT_TRUE(coordinator->isUserBusy()) << "the sign-up window itself";
}

TEST_F(SignupPrompt, AWindowShowingASheetMakesTheUserBusy)
{
    // No busy probe is set here, so this coordinator looks at the application's real windows. The
    // fixture's own coordinator stays null.
    MailingListSignupCoordinator real(BundleInfo::fromJSON(R"({"PondlarkSignupEndpoint":"https://l.example.org/"})"),
                                      *defaults, clock.timers());
    QWidget window;
    window.show();
    // An open window alone is not busy; the window-modal dialog on it is what counts.
    EXPECT_FALSE(real.isUserBusy());
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    EXPECT_TRUE(real.isUserBusy());
    real.considerPrompting();
    EXPECT_FALSE(real.window());
    EXPECT_EQ(clock.running(), 1) << "the offer waits for the sheet to end";
    sheet.done(0);
    clock.advance(MailingListSignupCoordinator::retryInterval);
    EXPECT_TRUE(real.window());
}

TEST_F(SignupPrompt, WithoutAnEndpointOnlyLaunchesAreCounted)
{
    launch(false);
    launch(false);
    launch(false);
    // The count goes past the second launch, so only the absent endpoint can be what holds the
    // offer back.
    EXPECT_EQ(launches(), 3);
    coordinator->considerPrompting();
    coordinator->showSignupSheet();
    // Even the direct call to present the sheet opens nothing.
    coordinator->presentSheet(true);
    EXPECT_FALSE(coordinator->isAvailable());
    EXPECT_FALSE(coordinator->window());
    EXPECT_TRUE(clock.entries.empty());
    // Checks that the key was never written, which is stricter than reading it as false.
    EXPECT_FALSE(defaults->contains("signup.prompt.shown"));
}

} // namespace
} // namespace pondlark
