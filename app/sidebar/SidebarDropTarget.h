// What a drag dropped on a sidebar row does: items go into a catalog set, take a label, have their
// originals moved or copied into a folder, or join a presentation; a catalog set moves under
// another; files are imported into a set or with a label. One object decides from the drag's data,
// the row's kind and the modifier keys, for the hover cursor and for the drop alike.
#pragma once

#include "records/Uuid.h"
#include "sidebar/SidebarFacetSection.h"
#include "sidebar/SidebarViewActions.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QDragMoveEvent;
class QDropEvent;
class QMimeData;

namespace pondlark {

// What one drag offers the sidebar.
struct SidebarDragPayload {
    bool hasCatalogSetPath = false;
    std::optional<QString> catalogSetPath;
    bool hasItemIDs = false;
    std::vector<Uuid> itemIDs;
    // Any URL list, also one of web addresses only: the hover accepts it, the drop finds no files.
    bool hasFileURLs = false;
    QList<QUrl> fileURLs;

    // Item identifiers and catalog-set paths count only from a drag this program started: any
    // application can offer those types, and a folder drop moves originals on disk. A drag from
    // elsewhere offers its files and nothing more.
    static SidebarDragPayload read(const QMimeData &data, bool startedInThisProcess);
};

class SidebarDropTarget {
public:
    enum class Kind { catalogSet, label, folder, presentation };

    // value: the set path, the label's display name or the folder path.
    SidebarDropTarget(Kind kind, QString value, const SidebarViewActions &actions,
                      std::function<void(bool)> onTargetedChange = {});
    SidebarDropTarget(const Uuid &slideshowID, const SidebarViewActions &actions,
                      std::function<void(bool)> onTargetedChange = {});
    // The target of a catalog-set, label or folder row; none for rows that take no drops.
    static std::optional<SidebarDropTarget> forRow(const SidebarFacetRow &row,
                                                   const SidebarViewActions &actions,
                                                   std::function<void(bool)> onTargetedChange = {});

    // Move, copy or nothing (Qt::IgnoreAction). Ctrl or Alt turns a folder move into a copy.
    Qt::DropAction operation(const SidebarDragPayload &payload, Qt::KeyboardModifiers modifiers) const;
    // Whether the row's action was carried out.
    bool perform(const SidebarDragPayload &payload, Qt::KeyboardModifiers modifiers) const;

    // The handlers of the row's widget: each reads the event's data, modifiers and source, answers
    // it and tells onTargetedChange whether the row is highlighted.
    void dragMove(QDragMoveEvent &event) const;
    void dragLeave() const;
    bool drop(QDropEvent &event) const;

    // Whether a drag came from this program; tests stand in for the drag manager here.
    std::function<bool(const QDropEvent &)> startedInThisProcess;

private:
    void target(bool targeted) const;

    Kind kind_;
    QString value_;
    Uuid slideshowID_;
    const SidebarViewActions *actions_;
    std::function<void(bool)> onTargetedChange_;
};

} // namespace pondlark
