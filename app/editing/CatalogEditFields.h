// The descriptive fields of a window's items: rating, label, keywords, hierarchy, catalog sets,
// the AI-origin override and notes, each an edit of the items with its undo.
#pragma once

#include "editing/CatalogEditPart.h"
#include "records/AIOriginAssessment.h"
#include "records/Uuid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <unordered_set>

namespace pondlark {

struct SlideshowAnnotationAction;

class CatalogEditFields : public CatalogEditPart {
public:
    explicit CatalogEditFields(EditContext &context) : CatalogEditPart(context) {}

    // Field edits of the selection, each one undo step.
    void setRating(int rating);
    void setKeywords(const QStringList &keywords);
    void setHierarchicalKeywords(const QStringList &keywords);
    // Normalised, later duplicates ignoring case dropped, in natural order, each added to the
    // catalog's set list with the sets it is nested in.
    void setCatalogSets(const QStringList &paths);
    void setAIOriginOverride(std::optional<AIOriginAssessment::Kind> kind);
    // The label of the given items (drops, imports): a colour when the text names one. Returns
    // whether any item changed.
    bool assignLabel(const QList<Uuid> &itemIDs, const QString &labelText);
    void rateComparisonCandidate(int rating, const Uuid &itemID);
    // A rating or label key pressed during playback, for the item shown.
    void applyAnnotation(const Uuid &itemID, const SlideshowAnnotationAction &action);
    // The notes typed for the item under the selection they were typed under (ItemNotesEditing);
    // whether any item changed.
    bool setNotes(const std::optional<QString> &notes, const Uuid &itemID,
                  const std::unordered_set<Uuid> &selection);
};

} // namespace pondlark
