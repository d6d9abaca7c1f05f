// One window's semantic passes over the items of its saved package (the embedding pass, the Vision
// tags, clearing both) and the C2PA check of selected originals. Owned by the window's document
// controller; main thread only.
#pragma once

// moc cannot parse the standard library's concepts, which some of these reach; it needs none of them.
#ifndef Q_MOC_RUN
#include "document/CatalogBackgroundBuild.h"
#include "metadata/C2PAOriginalChecks.h"
#include "metadata/C2PAProvenanceService.h"
#include "search/SemanticIndexPasses.h"
#endif
#include "document/CatalogDocumentPart.h"
#include "platform/OwnedPoolTasks.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pondlark {

class CatalogDocumentSemantic : public CatalogDocumentPart {
public:
    explicit CatalogDocumentSemantic(CatalogDocumentController &owner);
    // Stops the passes and the C2PA check, and returns once their tasks have let go of all they
    // took along (a check stops its verifier at once).
    ~CatalogDocumentSemantic() override;

    // The Vision-tag pass and the embedding pass over the items of the saved package; false when
    // nothing was started (no items, or no package).
    bool startSemanticIndexBuild(const std::vector<BrowserItem> &items);
    bool startSemanticEmbeddingBuild(const std::vector<BrowserItem> &items);
    // The commands, with their refusals in the status text.
    void buildSemanticIndex();
    void buildVisionTags();
    // Replaces a running embedding pass with one over the given items of the package.
    void scheduleIndexing(const std::vector<BrowserItem> &items, const QUrl &packageURL,
                          SemanticIndexPasses::BuildReason reason, bool followWithVisionTags);
    // Stops both passes, deletes the package's semantic rows in the background, and reports.
    void clearSemanticIndexes(const QUrl &packageURL, bool rebuild);
    // Verify C2PA Provenance over the originals of the given items, cancelling a run in progress
    // first. Runs without the verifier too: the files are hashed and listed as unavailable.
    void verifyC2PA(const std::unordered_set<Uuid> &itemIDs);
    void stopSemanticIndexBuild();
    void stopSemanticEmbeddingBuild();
    void cancelC2PAVerification();
    const CatalogBackgroundBuild &semanticIndexBuild() const { return semanticIndexBuild_; }
    const CatalogBackgroundBuild &semanticEmbeddingBuild() const { return semanticEmbeddingBuild_; }
    const CatalogBackgroundBuild &c2paVerification() const { return c2paVerification_; }
    // The store, image tower and classifier of every later pass; the installed ones without.
    void setSemanticPassServices(SemanticIndexPasses::PassServices services);
    // Whether the passes have their image model; without it nothing is indexed on its own.
    bool hasImageEncoder() const;
    // The verifier of every later run; the standard one, found when a run starts, without.
    void setC2PAService(std::optional<C2PAProvenanceService> service) { c2paService_ = std::move(service); }

    // After an open: the labels the package stores, and the embedding pass the package continues.
    void loadSemanticLabelsAfterOpen(std::vector<Uuid> itemIDs);
    void scheduleSemanticIndexAfterOpen();
    void startVisionTagBuild(const std::vector<BrowserItem> &items, const QUrl &packageURL);
    void finishSemanticEmbeddingPass(const Uuid &passID, const SemanticIndexPasses::PassCounts &counts,
                                     bool cancelled, const QString &elapsed,
                                     const std::vector<BrowserItem> &candidates, const QUrl &packageURL,
                                     bool followWithVisionTags);
    void finishVisionTagPass(const Uuid &passID, const SemanticIndexPasses::PassCounts &counts,
                             bool cancelled, const QString &elapsed,
                             const std::unordered_map<Uuid, std::vector<CatalogSemanticLabel>> &labels);
    void endSemanticBuild(CatalogBackgroundBuild &build, const Uuid &passID);
    void setSemanticBuildProgress(CatalogBackgroundBuild &build, const Uuid &passID, const QString &text);

private:
    // Starts a pass's record: stops the running one and gives the new one its identity.
    Uuid beginSemanticBuild(CatalogBackgroundBuild &build, const std::shared_ptr<std::stop_source> &stop);
    void stopBackgroundBuild(CatalogBackgroundBuild &build);
    void finishC2PAVerification(const Uuid &runID, const Uuid &sessionID,
                                const std::vector<C2PAItemCheck> &checks);

    CatalogBackgroundBuild semanticIndexBuild_;
    CatalogBackgroundBuild semanticEmbeddingBuild_;
    CatalogBackgroundBuild c2paVerification_;
    SemanticIndexPasses::PassServices semanticPassServices_ = SemanticIndexPasses::PassServices::standard();
    // Loaded by the first embedding pass and kept for the window's later ones.
    SemanticImageIndexer::Encode semanticImageEncoder_;
    std::optional<C2PAProvenanceService> c2paService_;
    OwnedPoolTasks tasks_;
};

} // namespace pondlark
