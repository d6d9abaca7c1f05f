// The window commands that do more than forward one call: they choose between this window and
// another, pick the items to work on, compose status texts, ask before clearing, or animate.
// Main thread only.
#pragma once

#include "preview/MediaImageZoom.h"
#include "preview/ZoomCommandAnimation.h"

#include <QString>

#include <functional>

namespace pondlark {

class CatalogBrowserModel;
class CatalogDocumentController;
class CatalogEditRemoval;
class MediaImageZoomController;
class SlideshowPresenter;
struct WindowDocumentCommands;

namespace WindowCommandHandlers {

// A new untitled catalog in this window when the window can take one; whether it did.
bool newCatalogInCurrentWindow(CatalogDocumentController &document);
// Shows only the selection, or asks for one.
void showSelectedItems(CatalogBrowserModel &browser);
// The effective selection, in any order, with the user choosing how far the removal goes.
void deleteSelectedItems(CatalogEditRemoval &removal);
// Brings the presenter's floating control panel to the front without giving it the keys.
void showPresenterControls(const SlideshowPresenter &presenter);

struct SemanticIndexConfirmation {
    QString title;
    QString message;
    QString confirmTitle;
    bool rebuilds = false;
};
extern const SemanticIndexConfirmation clearSemanticIndexes;
extern const SemanticIndexConfirmation rebuildAllSemanticIndexes;
// Asks through the document, and clears (and rebuilds) the package it answers with.
void confirmAndClearSemanticIndexes(const WindowDocumentCommands &document,
                                    const SemanticIndexConfirmation &confirmation);

} // namespace WindowCommandHandlers

namespace WindowCommandHandlers {
// Applies the command to the zoom inside the shared animation, even when nothing changes.
void zoomMediaImage(MediaImageZoomController &zoom, MediaImageZoomCommand command);
} // namespace WindowCommandHandlers

} // namespace pondlark
