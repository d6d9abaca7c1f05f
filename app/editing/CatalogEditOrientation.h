// How a window's items are shown: rotation, flips and their reset in the catalog, and playback's
// report of a slide's orientation.
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/Uuid.h"

#include <functional>
#include <vector>

namespace pondlark {

struct BrowserItem;

class CatalogEditOrientation : public CatalogEditPart {
public:
    explicit CatalogEditOrientation(EditContext &context) : CatalogEditPart(context) {}

    // Orientation of the selection, without marking the items changed.
    enum class FlipAxis { horizontal, vertical };
    // A signed quarter turn: -90 rotates left, 90 right.
    void rotateSelected(int degrees);
    void flipSelected(FlipAxis axis);
    void resetOrientation();
    // Playback's report of a slide's orientation: no undo, no mark, no status.
    void updateItemOrientation(const Uuid &itemID, int rotationDegrees, bool flippedHorizontally,
                               bool flippedVertically);

private:
    // "<verb> <title>: <orientation>" for one item, else "<verb> <n> items".
    QString orientationStatusText(const QString &verb, const std::vector<std::size_t> &indexes) const;
    void orientSelected(const std::function<void(BrowserItem &)> &change, const QString &actionName,
                        const QString &verb, const QString &refusal);
};

} // namespace pondlark
