// A catalog window as an import run and its fingerprint pass see it: a session, a status model
// and a stand-in for the adding stage that puts the plan's items in and fingerprints them.
#pragma once

#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "import/ImportFingerprintPass.h"
#include "import/ImportRunDriver.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace pondlark::testing {

// Serves the run driver and the fingerprint pass as their host, answering both from one session
// and one status model. When the driver hands over its values, runProgressiveImport records the
// plan, appends its items to the session, gives the busy status back and sets the status text. It
// then calls done, either directly or at the end of the fingerprint pass, as runsFingerprints
// decides. Other calls are kept in vectors for a test to read, and the plain flags let it set what
// the host answers.
class FakeImportWindow : public QObject, public ImportRunHost, public ImportFingerprintHost {
public:
    FakeImportWindow()
    {
        QObject::connect(&statusModel, &WindowStatusModel::changed, [this] {
            // The model also signals changes that leave this text alone, so a text equal to the
            // last one recorded is skipped. Clearing it is not recorded: A, none, A gives one
            // entry.
            if (statusModel.workProgressText() &&
                (workProgressTexts.empty() || workProgressTexts.back() != *statusModel.workProgressText()))
                workProgressTexts.push_back(*statusModel.workProgressText());
        });
    }

    CatalogDocumentSession session;
    WindowStatusModel statusModel;
    // Declared after the session and the status model, so it is built after both and destroyed
    // before them.
    ImportRunDriver driver{*this};
    std::optional<Uuid> shownSessionID; // another session shown, when set
    bool previewBuild = false;
    bool mutating = false;
    bool runsFingerprints = true;
    std::vector<QString> addedSetPaths;
    std::vector<QString> workProgressTexts;
    std::vector<std::optional<QString>> previewProgressTexts;
    std::vector<ImportPlan> plans;
    std::vector<Uuid> finishedJobs;

    // The run.
    WindowStatusModel &status() override { return statusModel; }
    // Setting shownSessionID changes just the id told here; currentSession still returns this
    // window's own session.
    Uuid currentSessionID() const override { return shownSessionID.value_or(session.id()); }
    std::optional<QUrl> savedCatalogURL() const override { return session.savedCatalogURL(); }
    std::vector<BrowserItem> currentItems() const override { return session.items(); }
    QString catalogDisplayName() const override
    {
        const auto &url = session.savedCatalogURL();
        return url ? url->fileName() : QStringLiteral("Untitled Catalog");
    }
    bool hasPreviewBuild() const override { return previewBuild; }
    void addCatalogSetLibraryPath(const QString &path) override { addedSetPaths.push_back(path); }
    void runProgressiveImport(ImportRunValues values, std::function<void()> done) override
    {
        plans.push_back(values.plan);
        std::vector<BrowserItem> items = session.items();
        items.insert(items.end(), values.plan.items.begin(), values.plan.items.end());
        session.setItems(std::move(items));
        // The adding stage hands the busy status back once its items are in.
        if (driver.importOwnsBusyStatus()) {
            statusModel.setIsWorking(false);
            driver.setImportOwnsBusyStatus(false);
        }
        statusModel.setStatusText(QStringLiteral("Imported ") + QString::number(values.plan.items.size()) +
                                  QStringLiteral(" items"));
        if (!runsFingerprints) {
            // Here done runs before this call returns; with fingerprints on it is left to the
            // pass's completion callback.
            done();
            return;
        }
        fingerprintImportedOriginals(*this, this,
                                     {values.plan.items, values.arguments.jobID, values.arguments.sessionID,
                                      values.catalogName, 2},
                                     [done](const OriginalFingerprintStats &) { done(); });
    }
    void finishQueuedJob(const Uuid &jobID) override { finishedJobs.push_back(jobID); }

    // The fingerprint pass.
    CatalogDocumentSession *currentSession() override { return &session; }
    std::optional<Uuid> importPreparationOwnerID() const override { return driver.importPreparationOwnerID(); }
    void setPreviewBuildProgressText(std::optional<QString> text) override { previewProgressTexts.push_back(text); }
    void writeLocally(const std::function<void()> &write) override
    {
        // Puts the former value back instead of false, so a write inside another write leaves the
        // flag up until the outer one ends.
        const bool was = mutating;
        mutating = true;
        write();
        mutating = was;
    }

    // The arguments carry the id of the window's own session, even when shownSessionID names
    // another, and by default a check that never stops the run.
    ImportRunArguments arguments(const QList<QUrl> &urls, std::function<bool()> isStopped = [] { return false; })
    {
        ImportRunArguments arguments;
        arguments.urls = urls;
        arguments.sessionID = session.id();
        arguments.jobID = Uuid::random();
        arguments.isStopped = std::move(isStopped);
        return arguments;
    }
};

} // namespace pondlark::testing
