// A stand-in for a catalog window: it owns the values the toolbar shows, takes the toolbar's writes
// and hands the changed values back at once, as the window's bindings do, and records every command.
#pragma once

#include "window/PondlarkToolbar.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pondlark {

// The inputs are the one source of truth: a write changes them and calls the toolbar's setInputs
// before returning, so the toolbar is updated while still inside its own handler. The actions hold
// this object's address, so it must stay where it was made.
struct ToolbarTestWindow {
    ToolbarInputs inputs;
    QStringList calls;
    std::vector<qint64> reportedSizes;
    std::vector<bool> focusReports;
    // Declared last and so destroyed first, while the values and lists its actions write to still
    // exist.
    std::unique_ptr<PondlarkToolbar> bar;

    explicit ToolbarTestWindow(int width = 1180, ToolbarInputs initial = {})
        : inputs(std::move(initial))
    {
        bar = std::make_unique<PondlarkToolbar>(inputs, actions());
        bar->resize(width, PondlarkToolbar::barHeight);
        bar->show();
        // Drops whatever focus changes were reported while the bar was being shown, so a test sees
        // just its own.
        focusReports.clear();
    }

    void update() { bar->setInputs(inputs); }

    ToolbarActions actions()
    {
        ToolbarActions made;
        made.setSearchQuery = [this](const QString &query) {
            // Recorded before the update, so a command set off by the update would come later in
            // the list.
            calls << QStringLiteral("setSearchQuery:") + query;
            inputs.searchQuery = query;
            update();
        };
        made.setViewMode = [this](BrowserViewMode mode) {
            calls << QStringLiteral("setViewMode:%1").arg(static_cast<int>(mode));
            inputs.viewMode = mode;
            update();
        };
        made.setSortKey = [this](BrowserSortKey key) {
            calls << QStringLiteral("setSortKey:") + displayTitle(key);
            inputs.sortKey = key;
            update();
        };
        made.setSortAscending = [this](bool ascending) {
            // The flag is printed as a number, giving setSortAscending:1 or setSortAscending:0.
            calls << QStringLiteral("setSortAscending:%1").arg(ascending);
            inputs.sortAscending = ascending;
            update();
        };
        // Focus reports and thumbnail sizes go to lists of their own and never appear in the
        // recorded calls.
        made.onSearchFocusChange = [this](bool focused) { focusReports.push_back(focused); };
        made.onThumbnailSizeChange = [this](qint64 size) {
            reportedSizes.push_back(size);
            inputs.thumbnailSize = size;
            update();
        };
        // The closure keeps the bare pointer, which is fine for the string literals passed below.
        // These commands change no input and cause no update.
        const auto record = [this](const char *name) {
            return [this, name] { calls << QString::fromLatin1(name); };
        };
        made.onSearchSubmitted = record("onSearchSubmitted");
        made.onReshuffleRandomSort = record("onReshuffleRandomSort");
        made.onCompare = record("onCompare");
        made.onReviewFamilies = record("onReviewFamilies");
        made.onOpenIViewCatalog = record("onOpenIViewCatalog");
        made.onImportImages = record("onImportImages");
        made.onSaveCatalog = record("onSaveCatalog");
        made.onRunSlideshow = record("onRunSlideshow");
        made.onRelinkOriginals = record("onRelinkOriginals");
        made.onRotateLeft = record("onRotateLeft");
        made.onRotateRight = record("onRotateRight");
        made.onFlipHorizontal = record("onFlipHorizontal");
        made.onFlipVertical = record("onFlipVertical");
        made.onResetOrientation = record("onResetOrientation");
        made.onToggleMetadata = record("onToggleMetadata");
        made.onToggleSidebar = record("onToggleSidebar");
        return made;
    }
};

} // namespace pondlark
