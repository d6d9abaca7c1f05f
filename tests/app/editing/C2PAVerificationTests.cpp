// Verify C2PA Provenance over real files with script doubles of the verifier, under the event
// loop: reuse of unchanged assessments, rebuilds after changed bytes, the summary's unavailable
// originals, a catalog replaced meanwhile, and the one undo step of a run.
#include "EditFixture.h"
#include "VerifierDouble.h"
#include "support/WaitUntil.h"

#include "metadata/C2PAOriginalChecks.h"
#include "metadata/C2PAProvenanceService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using Basis = AIProvenanceImport::Basis;

// A report the verifier would give for a validated manifest whose claim names its generator.
constexpr const char *signedReport =
    R"({"manifests":[{"claim_generator":"Maker 1.0","validationResults":{"success":[)"
    R"({"code":"claimSignature.validated"},{"code":"assertion.dataHash.match"},)"
    R"({"code":"signingCredential.trusted"}]}}]})";

class C2PAVerification : public ::testing::Test {
protected:
    testing::EditFixture window{0};
    QTemporaryDir folder;
    QTemporaryDir tools;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // Items for the paths, all selected; a path may name no file.
    void catalogOf(const QStringList &names)
    {
        std::vector<BrowserItem> items;
        for (const QString &name : names)
            items.push_back(testing::itemAt(folder.filePath(name)));
        window.session().setItems(std::move(items));
    }

    void useVerifier(const QString &body)
    {
        window.controllers.document().semantic().setC2PAService(
            testing::verifierDouble(tools.path(), folder.filePath(QStringLiteral("go")), body));
    }

    std::unordered_set<Uuid> allIDs()
    {
        std::unordered_set<Uuid> ids;
        for (const BrowserItem &item : window.items())
            ids.insert(item.id);
        return ids;
    }

    void verifyAll()
    {
        CatalogDocumentController &document = window.controllers.document();
        document.semantic().verifyC2PA(allIDs());
        ASSERT_TRUE(testing::waitUntil([&] { return !document.semantic().c2paVerification().isRunning(); }));
    }

    static std::vector<Basis> bases(const BrowserItem &item)
    {
        std::vector<Basis> found;
        if (item.metadata && item.metadata->provenanceImport)
            for (const auto &observation : item.metadata->provenanceImport->observations)
                found.push_back(observation.basis);
        return found;
    }
};

TEST_F(C2PAVerification, ASelectionWithoutOriginalsStartsNothing)
{
    BrowserItem withoutFile;
    withoutFile.id = Uuid::random();
    window.session().setItems({withoutFile});
    window.controllers.document().semantic().verifyC2PA(allIDs());
    EXPECT_EQ(window.statusText(), QStringLiteral("Select original images to verify provenance."));
    EXPECT_FALSE(window.controllers.document().semantic().c2paVerification().isRunning());
}

TEST_F(C2PAVerification, UnchangedFilesAreReusedAndChangedOnesRebuiltFromAnEmptyImport)
{
    write(QStringLiteral("a.jpg"), "first content");
    write(QStringLiteral("b.jpg"), "second content");
    catalogOf({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
    useVerifier(QStringLiteral("printf '%s' '") + signedReport + "'");
    const std::vector<BrowserItem> before = window.items();

    verifyAll();
    EXPECT_EQ(window.statusText(), QStringLiteral("Checked 2 originals; 0 unchanged assessments reused."));
    const std::vector<BrowserItem> verified = window.items();
    for (const BrowserItem &item : verified) {
        ASSERT_TRUE(item.metadata && item.metadata->aiOriginAssessment);
        EXPECT_EQ(item.metadata->sourcePath, item.fileURL->toLocalFile());
        EXPECT_EQ(item.metadata->aiOriginAssessment->detectorVersion, std::string(c2paCacheVersion));
        EXPECT_EQ(item.metadata->aiOriginAssessment->sourceFingerprint->size(), 64u);
        EXPECT_EQ(item.metadata->provenanceImport->verificationState, "valid");
        EXPECT_EQ(bases(item), std::vector<Basis>{Basis::validatedClaim});
        // A verdict is no catalog edit: the sidecar state stays.
        EXPECT_EQ(item.metadataSyncStatus, before[0].metadataSyncStatus);
        EXPECT_EQ(item.metadataModifiedAt, before[0].metadataModifiedAt);
    }
    EXPECT_EQ(window.undo.undoActionName(), QStringLiteral("Verify C2PA Provenance"));

    // The same bytes again: both reused, nothing written, no undo step.
    window.undo.removeAllActions();
    const auto revisions = window.revisions();
    verifyAll();
    EXPECT_EQ(window.statusText(), QStringLiteral("Checked 2 originals; 2 unchanged assessments reused."));
    EXPECT_EQ(window.items(), verified);
    EXPECT_EQ(window.revisions(), revisions);
    EXPECT_FALSE(window.undo.canUndo());

    // An embedded observation of the old content goes with it once the bytes change.
    window.changeWithoutUndo(0, [](BrowserItem &item) {
        BrowserItemMetadata metadata = *item.metadata;
        AIProvenanceImport import = *metadata.provenanceImport;
        import.observations.insert(import.observations.begin(), {AIProvenanceImport::Field::prompt, "a lake",
                                                                 "parameters", Basis::embedded});
        metadata.provenanceImport = import;
        item.metadata = metadata;
    });
    write(QStringLiteral("a.jpg"), "rewritten content");
    verifyAll();
    EXPECT_EQ(window.statusText(), QStringLiteral("Checked 2 originals; 1 unchanged assessments reused."));
    EXPECT_EQ(bases(window.item(0)), std::vector<Basis>{Basis::validatedClaim});
    EXPECT_NE(window.item(0).metadata->aiOriginAssessment->sourceFingerprint,
              verified[0].metadata->aiOriginAssessment->sourceFingerprint);
    EXPECT_EQ(window.item(1), verified[1]);

    // Undo puts back exactly the item that changed.
    window.undo.undo();
    EXPECT_EQ(bases(window.item(0)), (std::vector<Basis>{Basis::embedded, Basis::validatedClaim}));
    EXPECT_EQ(window.item(1), verified[1]);
}

TEST_F(C2PAVerification, AQuickFingerprintCountsAsNoneSoEmbeddedObservationsStay)
{
    const QString path = write(QStringLiteral("a.png"), "generated picture");
    catalogOf({QStringLiteral("a.png")});
    const std::optional<QString> quick =
        C2PAProvenanceService::provenanceQuickFingerprint(QUrl::fromLocalFile(path));
    ASSERT_TRUE(quick);
    window.changeWithoutUndo(0, [&](BrowserItem &item) {
        BrowserItemMetadata metadata;
        AIProvenanceImport import;
        import.version = 1;
        import.observations = {{AIProvenanceImport::Field::prompt, "a lake", "parameters", Basis::embedded},
                               { AIProvenanceImport::Field::generator,
                                 "lake.png",
                                 "file name",
                                 Basis::filenameHint }};
        metadata.provenanceImport = import;
        AIOriginAssessment assessment;
        assessment.sourceFingerprint = quick->toStdString();
        metadata.aiOriginAssessment = assessment;
        item.metadata = metadata;
    });
    useVerifier(QStringLiteral("printf '%s' '") + signedReport + "'");
    verifyAll();
    EXPECT_EQ(bases(window.item(0)),
              (std::vector<Basis>{Basis::embedded, Basis::filenameHint, Basis::validatedClaim}));
}

TEST_F(C2PAVerification, UnreadableAndUnavailableOriginalsAreListedInOrderAndLeftAlone)
{
    write(QStringLiteral("b.jpg"), "b");
    write(QStringLiteral("c.jpg"), "c");
    catalogOf({QStringLiteral("missing.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    // The verifier is absent from this build: files are still hashed, and none is touched.
    C2PAProvenanceService absent;
    absent.verifierPath = tools.filePath(QStringLiteral("not-installed"));
    window.controllers.document().semantic().setC2PAService(absent);
    const std::vector<BrowserItem> before = window.items();
    verifyAll();
    EXPECT_EQ(window.statusText(), QStringLiteral("Checked 3 originals; 0 unchanged assessments reused. "
                                                  "3 unavailable: Original unreadable: missing.jpg"));
    EXPECT_EQ(window.items(), before);
    EXPECT_FALSE(window.undo.canUndo());

    // With the unreadable one gone, the first issue named is the verifier's own.
    useVerifier(QStringLiteral("printf 'no verdict\\n' >&2; exit 3"));
    catalogOf({QStringLiteral("b.jpg")});
    verifyAll();
    EXPECT_EQ(window.statusText(), QStringLiteral("Checked 1 originals; 0 unchanged assessments reused. "
                                                  "1 unavailable: b.jpg: no verdict"));
}

TEST_F(C2PAVerification, ACatalogReplacedMidRunReceivesNothing)
{
    write(QStringLiteral("a.jpg"), "a");
    catalogOf({QStringLiteral("a.jpg")});
    // The verifier waits for the test to let it answer.
    useVerifier(QStringLiteral("while [ ! -e \"$G\" ]; do sleep 0.01; done; printf '%s' '") + signedReport +
                "'");
    CatalogDocumentController &document = window.controllers.document();
    document.semantic().verifyC2PA(allIDs());
    ASSERT_TRUE(document.semantic().c2paVerification().isRunning());
    EXPECT_EQ(window.statusText(), QStringLiteral("Verifying C2PA provenance\u2026"));

    auto other = std::make_shared<CatalogDocumentSession>();
    other->setItems({testing::itemAt(folder.filePath(QStringLiteral("a.jpg")))});
    document.installSession(other);
    // Installing a catalog cancels the run; a run that had finished meanwhile would find another
    // session. Either way the new catalog gets nothing and the status stays.
    write(QStringLiteral("go"), "");
    testing::settleBackgroundWork();
    EXPECT_FALSE(document.semantic().c2paVerification().isRunning());
    EXPECT_FALSE(window.item(0).metadata.has_value());
    EXPECT_FALSE(window.undo.canUndo());
}

// Closing the window mid-check stops the verifier and returns once the check has let go of all it
// took along (its copy of the verifier's settings among them), so nothing of the window is read
// or freed by the check afterwards, and nothing arrives later.
TEST_F(C2PAVerification, AWindowClosedMidCheckStopsItAndWaitsForItsEnd)
{
    write(QStringLiteral("a.jpg"), "a");
    write(QStringLiteral("b.jpg"), "b");
    auto closing = std::make_unique<testing::EditFixture>(0);
    closing->session().setItems({testing::itemAt(folder.filePath(QStringLiteral("a.jpg"))),
                                 testing::itemAt(folder.filePath(QStringLiteral("b.jpg")))});
    // Never let through: only a stop ends the verifier.
    closing->controllers.document().semantic().setC2PAService(testing::verifierDouble(
        tools.path(), folder.filePath(QStringLiteral("never")),
        QStringLiteral("while [ ! -e \"$G\" ]; do sleep 0.01; done")));
    std::unordered_set<Uuid> ids;
    for (const BrowserItem &item : closing->items())
        ids.insert(item.id);
    closing->controllers.document().semantic().verifyC2PA(ids);
    ASSERT_TRUE(closing->controllers.document().semantic().c2paVerification().isRunning());
    const auto runFiles = [&] {
        return QDir(tools.path()).entryList({QStringLiteral("c2pa-*")}, QDir::Files);
    };
    ASSERT_TRUE(testing::waitUntil([&] { return !runFiles().isEmpty(); })) << "the verifier runs";

    closing.reset();
    EXPECT_EQ(runFiles(), QStringList()) << "the run ended and cleaned up before the close returned";
    testing::settleBackgroundWork();
}

} // namespace
} // namespace pondlark
