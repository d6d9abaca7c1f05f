// The C2PA verifier runner against script doubles of the tool: reports, messages, limits,
// cancellation, its command line and settings, and a temporary folder left as it was.
#include "metadata/C2PAProvenanceService.h"

#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>

using namespace pondlark;
using State = C2PAProvenanceResult::State;

namespace {

const char *validReport =
    R"({"manifests":[{"validationResults":{"success":[{"code":"claimSignature.validated"},)"
    R"({"code":"assertion.dataHash.match"},{"code":"signingCredential.trusted"}]}}]})";

class C2PAVerifierRun : public ::testing::Test {
protected:
    QTemporaryDir tools;
    QTemporaryDir runs;
    QTemporaryDir records;
    QString asset;

    void SetUp() override
    {
        asset = records.filePath("asset.jpg");
        QFile file(asset);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }

    // A shell script standing in for the tool; "$R" in its body is the records folder.
    QString double_(const QString &name, const QString &body) const
    {
        const QString path = tools.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nR='" + records.path() + "'\n" + body + "\n").toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    C2PAProvenanceService service(const QString &verifier) const
    {
        C2PAProvenanceService value;
        value.verifierPath = verifier;
        value.temporaryFolder = runs.path();
        // Beyond any run a loaded machine makes of a script: a case that ends by the limit sets
        // a short one of its own.
        value.timeLimit = pondlark::testing::eventTimeout;
        return value;
    }

    QString record(const char *name) const
    {
        QFile file(records.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList leftInRunFolder() const { return QDir(runs.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

TEST_F(C2PAVerifierRun, OutcomesOfTheToolsOutput)
{
    struct Case {
        const char *name;
        QString body;
        State state;
        std::optional<QString> detail;
    };
    const QString splitCharacter = QStringLiteral("printf '%65535s\\303\\251 tail' '' | tr ' ' a >&2");
    const Case cases[] = {
        // The exit status is never consulted: a report counts.
        {"report-exit-1", QStringLiteral("printf '%s' '") + validReport + "'; exit 1", State::valid, QString()},
        {"stderr-only", "printf 'bad input\\n' >&2; exit 2", State::indeterminate, QStringLiteral("bad input")},
        {"silent", "exit 0", State::indeterminate, QString()},
        {"not-utf8", "printf '\\377\\376' >&2", State::indeterminate, std::nullopt},
        // A character cut by the 64 KiB limit is dropped, and the rest still reads.
        {"cut-character", splitCharacter, State::indeterminate, QString(65'535, u'a')},
        {"hang", "exec sleep 1000", State::indeterminate, QStringLiteral("C2PA verifier timed out")},
        {"flood", "head -c 4194305 /dev/zero; exec sleep 1000", State::indeterminate,
         QStringLiteral("C2PA output limit exceeded")},
        {"error-flood", "head -c 1048577 /dev/zero >&2; exec sleep 1000", State::indeterminate,
         QStringLiteral("C2PA output limit exceeded")},
        // Exactly the limit while running is within it; the run then times out instead.
        {"at-limit", "head -c 4194304 /dev/zero; exec sleep 1000", State::indeterminate,
         QStringLiteral("C2PA verifier timed out")},
        // Written in full and ended before the first look: over the limit all the same.
        {"flood-and-exit", "head -c 5000000 /dev/zero", State::indeterminate,
         QStringLiteral("C2PA output limit exceeded")},
        {"error-flood-and-exit", QStringLiteral("printf '%s' '") + validReport + "'; head -c 1048577 /dev/zero >&2",
         State::indeterminate, QStringLiteral("C2PA output limit exceeded")},
        {"at-limit-and-exit", "head -c 4194304 /dev/zero", State::indeterminate,
         QStringLiteral("Malformed C2PA verifier output")},
    };
    for (const Case &testCase : cases) {
        C2PAProvenanceService value = service(double_(QString::fromLatin1(testCase.name), testCase.body));
        if (testCase.detail == QStringLiteral("C2PA verifier timed out"))
            value.timeLimit = std::chrono::milliseconds(400);
        const C2PAProvenanceResult result = value.verify(QUrl::fromLocalFile(asset));
        EXPECT_EQ(result.state, testCase.state) << testCase.name;
        EXPECT_EQ(result.detail, testCase.detail) << testCase.name;
        EXPECT_EQ(leftInRunFolder(), QStringList()) << testCase.name;
    }
}

TEST_F(C2PAVerifierRun, CommandLineAndOfflineSettings)
{
    const QString verifier = double_("recorder", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$R/argv\"\n"
                                                 "cat \"$4\" > \"$R/settings\"\n"
                                                 "m=$(stat -L -c %a /proc/$$/fd/1); echo \"$m\" > \"$R/mode\"\n"
                                                 "echo '{}'");
    EXPECT_EQ(service(verifier).verify(QUrl::fromLocalFile(asset)).state, State::noManifest);
    const QStringList argv = record("argv").split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(argv.size(), 4);
    EXPECT_EQ(argv.mid(0, 3), (QStringList{asset, "--crjson", "--settings"}));
    EXPECT_TRUE(argv[3].startsWith(runs.filePath("c2pa-offline-")));
    EXPECT_TRUE(argv[3].endsWith(".json"));
    EXPECT_EQ(record("settings"), QString::fromLatin1(C2PAProvenanceService::offlineSettingsText));
    EXPECT_EQ(record("settings").size(), 152);
    EXPECT_EQ(record("mode"), "600\n");
    EXPECT_EQ(leftInRunFolder(), QStringList());

    // Given settings are passed as they are and kept; a trust option brings the "trust" word.
    C2PAProvenanceService configured = service(verifier);
    configured.settingsPath = records.filePath("own-settings.json");
    configured.allowedListPath = records.filePath("allowed.pem");
    configured.verify(QUrl::fromLocalFile(asset));
    EXPECT_EQ(record("argv").split(u'\n', Qt::SkipEmptyParts),
              (QStringList{asset, "--crjson", "--settings", *configured.settingsPath, "trust", "--allowed_list",
                           *configured.allowedListPath}));
}

TEST_F(C2PAVerifierRun, AbsentToolAndUnreadableAssetStartNothing)
{
    const QString marker = double_("marker", "touch \"$R/started\"");
    struct Case {
        std::optional<QString> verifier;
        QUrl asset;
        const char *detail;
    };
    const QString notExecutable = records.filePath("plain");
    QFile(notExecutable).open(QIODevice::WriteOnly);
    const Case cases[] = {
        {std::nullopt, QUrl::fromLocalFile(asset), "C2PA verifier is not bundled"},
        // The tool is looked at first, even when the asset is missing too.
        {notExecutable, QUrl::fromLocalFile(records.filePath("missing")), "C2PA verifier is not bundled"},
        {marker, QUrl::fromLocalFile(records.filePath("missing")), "Asset is not readable"},
        {marker, QUrl(QStringLiteral("asset.jpg")), "Asset is not readable"},
        {marker, QUrl::fromLocalFile(records.path()), "Asset is not readable"},
    };
    for (const Case &testCase : cases) {
        C2PAProvenanceService value = service(QString());
        value.verifierPath = testCase.verifier;
        const C2PAProvenanceResult result = value.verify(testCase.asset);
        EXPECT_EQ(result.state, State::unavailable);
        EXPECT_EQ(result.detail, QString::fromLatin1(testCase.detail));
        EXPECT_FALSE(result.assessment);
        EXPECT_EQ(leftInRunFolder(), QStringList());
        EXPECT_FALSE(QFile::exists(records.filePath("started")));
    }
}

TEST_F(C2PAVerifierRun, CancelStopsAToolThatIgnoresSIGTERM)
{
    // The script and the sleep it starts both ignore SIGTERM.
    const QString stubborn =
        double_("stubborn", "trap '' TERM\necho $$ > \"$R/pid.tmp\"; mv \"$R/pid.tmp\" \"$R/pid\"\n"
                            "while :; do sleep 0.05; done");
    C2PAProvenanceService value = service(stubborn);
    std::stop_source stop;
    QFuture<C2PAProvenanceResult> run =
        QtConcurrent::run([&] { return value.verify(QUrl::fromLocalFile(asset), stop.get_token()); });
    // Waits for the tool to say it runs, not for a time.
    ASSERT_TRUE(pondlark::testing::waitUntil([&] { return !record("pid").isEmpty(); }));
    const pid_t pid = record("pid").trimmed().toInt();
    ASSERT_GT(pid, 0);
    stop.request_stop();
    const C2PAProvenanceResult result = run.result();
    EXPECT_EQ(result.state, State::indeterminate);
    EXPECT_EQ(result.detail, QStringLiteral("C2PA verification cancelled"));
    // Reaped: no such process any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(leftInRunFolder(), QStringList());

    // Stopped before the launch: started, then stopped at the first look.
    const C2PAProvenanceResult early = service(double_("sleeper", "exec sleep 1000"))
                                           .verify(QUrl::fromLocalFile(asset), stop.get_token());
    EXPECT_EQ(early.detail, QStringLiteral("C2PA verification cancelled"));
}

// The reader over the C2PA library, with the signed sample it verifies: it validates the
// signature and the data hash, and trusts a signer only under a given anchor.
TEST_F(C2PAVerifierRun, BundledReaderVerifiesItsSignedSample)
{
    const std::optional<QString> reader = C2PAProvenanceService::defaultVerifierPath();
    if (!reader || !reader->endsWith(QStringLiteral("c2pa-reader/c2patool")))
        GTEST_SKIP() << "the C2PA reader's packages are not installed (scripts/setup) or node is missing";
    const QString fixtures = QStringLiteral(PONDLARK_TEST_FIXTURES "/c2pa/");
    const QString tampered = records.filePath("tampered.jpg");
    {
        QFile source(fixtures + "generated-signed.jpg");
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0xFF); // inside the image data
        QFile copy(tampered);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytes);
    }
    C2PAProvenanceService value = service(*reader);
    const QUrl signedSample = QUrl::fromLocalFile(fixtures + "generated-signed.jpg");

    const C2PAProvenanceResult untrusted = value.verify(signedSample);
    EXPECT_EQ(untrusted.state, State::valid) << untrusted.detail.value_or(QString()).toStdString();
    EXPECT_EQ(untrusted.trust, C2PAProvenanceResult::Trust::untrusted);
    ASSERT_TRUE(untrusted.assessment);
    EXPECT_EQ(untrusted.assessment->kind, AIOriginAssessment::Kind::unknown);

    value.trustAnchorsPath = fixtures + "test-root.pem";
    const C2PAProvenanceResult trusted = value.verify(signedSample);
    EXPECT_EQ(trusted.state, State::valid);
    EXPECT_EQ(trusted.trust, C2PAProvenanceResult::Trust::trusted);
    ASSERT_TRUE(trusted.assessment);
    EXPECT_EQ(trusted.assessment->kind, AIOriginAssessment::Kind::generated);
    // The sample's actions stand under the versioned label "c2pa.actions.v2", which the history
    // does not read; its declared source type counts wherever it stands.
    EXPECT_TRUE(trusted.history.isEmpty());

    EXPECT_EQ(value.verify(QUrl::fromLocalFile(tampered)).state, State::tampered);
    EXPECT_EQ(value.verify(QUrl::fromLocalFile(fixtures + "unsigned.jpg")).state, State::noManifest);
    EXPECT_EQ(leftInRunFolder(), QStringList());
}

} // namespace
