// The inspector column of a catalog window: it chooses the item the metadata panel shows, hands the
// panel its counts, flags and label names, and turns the panel's seven edits into edits of the
// selection. It edits nothing itself; a change of the selected item starts loading that item's
// embedded metadata.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "items/BrowserItem.h"
#include "items/ColorLabel.h"
#include "records/AIOriginAssessment.h"
#include "records/Uuid.h"
#endif

#include "window/WindowRegion.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class MetadataPanelFoldState;
class UnreadableImages;
class UserDefaults;
class UserDefaultsChanges;

// What the panel shows.
struct MetadataPanelInputs {
    std::optional<BrowserItem> item;
    std::int64_t itemCount = 0;
    std::int64_t selectedItemCount = 0;
    bool isLoadingMetadata = false;
    bool isOriginalMissing = false;
    // A thumbnail load of the window found no picture in the readable original.
    bool cannotBeShown = false;
    QStringList labelNames;
    double previewWidth = 0;
    MetadataPanelFoldState *foldState = nullptr;
    bool isPreviewExpanded = true;
};

// The panel's edits; each acts on the selection.
struct MetadataPanelCallbacks {
    std::function<void(int rating)> onRatingChange;
    std::function<void(std::optional<ColorLabel> label, std::optional<QString> text)> onLabelChange;
    std::function<void(const QStringList &keywords)> onKeywordsChange;
    std::function<void(const QStringList &catalogSetPaths)> onCatalogSetsChange;
    std::function<void(const QStringList &paths)> onHierarchicalKeywordsChange;
    std::function<void(std::optional<AIOriginAssessment::Kind> kind)> onAIOriginChange;
    std::function<void(const Uuid &itemID, const std::optional<QString> &notes)> onNotesChange;
    // Flips the stored preview setting for every window at once.
    std::function<void()> onTogglePreviewExpanded;
};

// The metadata panel as the region hosts it.
class MetadataPanelHost {
public:
    virtual ~MetadataPanelHost() = default;
    virtual QWidget *widget() = 0;
    // On every evaluation; the callbacks stay valid for as long as the region lives.
    virtual void show(const MetadataPanelInputs &inputs, const MetadataPanelCallbacks &callbacks) = 0;
};

// The edit operations behind the callbacks, by the signatures of the window's edit controller and
// browser model. An empty one does nothing.
struct MetadataRegionOperations {
    // Clamps to 0...5, sets the rating of the selected items and says so in the status line.
    std::function<void(int rating)> setRating;
    // One undo step named actionName that applies change to each selected item; nothing when none is.
    std::function<void(const QString &actionName, const std::function<void(BrowserItem &)> &change)>
        applyToSelectedItems;
    std::function<void(const QStringList &keywords, const QString &actionName)> setKeywords;
    // Normalises the paths and registers them in the set library.
    std::function<void(const QStringList &paths)> setCatalogSets;
    std::function<void(const QStringList &paths, const QString &actionName)> setHierarchicalKeywords;
    // The manual override of each selected item's AI-origin assessment; none clears it.
    std::function<void(std::optional<AIOriginAssessment::Kind> kind, const QString &actionName)> setAIOrigin;
    // Changes the named item, and the given selection when the item belongs to it.
    std::function<void(const std::optional<QString> &notes, const Uuid &itemID,
                       const std::unordered_set<Uuid> &selection)>
        setNotes;
    // Cancels the previous load and loads the embedded metadata of the selected item.
    std::function<void()> loadSelectedItemMetadata;
};

// The label text a label edit stores: the text trimmed when that leaves something, else the
// label's name, else none.
std::optional<QString> labelTextForEdit(std::optional<ColorLabel> label, const std::optional<QString> &text);

class MainMetadataRegion : public WindowRegion {
    Q_OBJECT

public:
    static constexpr const char *previewExpandedKey = "metadataPreviewExpanded";

    // panel: none leaves the column empty in the inspector's colour. Empty operations: the ones
    // the window's controllers have (rating, metadata loading).
    MainMetadataRegion(CatalogBrowserModel &browser, CatalogDocumentController &document,
                       MetadataRegionOperations operations, std::unique_ptr<MetadataPanelHost> panel,
                       UserDefaults *defaults = nullptr, QWidget *parent = nullptr);
    ~MainMetadataRegion() override;

    // The window's record of pictures that cannot be read, followed from now on; none: nothing
    // is known of them.
    void setUnreadableImages(const UnreadableImages *images);
    // The inspector column's width, which the panel and its preview take.
    void setPreviewWidth(double width);
    MetadataPanelInputs currentInputs();
    const MetadataPanelCallbacks &callbacks() const { return callbacks_; }
    MetadataPanelHost *panel() const { return panel_.get(); }

protected:
    void evaluate() override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void runTimed(const QString &actionName, const std::function<void()> &edit);

    CatalogBrowserModel &browser_;
    CatalogDocumentController &document_;
    MetadataRegionOperations operations_;
    std::unique_ptr<MetadataPanelHost> panel_;
    UserDefaults *defaults_;
    const UnreadableImages *unreadableImages_ = nullptr;
    MetadataPanelCallbacks callbacks_;
    WatchedValue<std::optional<Uuid>> selectedItemID_;
    // The selection the panel last showed: the one a note being typed belongs to, also when it is
    // committed as the user clicks another item.
    std::unordered_set<Uuid> shownSelection_;
    std::unique_ptr<UserDefaultsChanges> ownSettingsChanges_;
    double previewWidth_ = 280;
};

} // namespace pondlark
