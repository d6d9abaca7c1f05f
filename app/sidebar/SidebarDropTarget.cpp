// Reading a drag for the sidebar and carrying out its drop.
#include "sidebar/SidebarDropTarget.h"

#include "browser/drag/ItemPasteboardFormats.h"
#include "platform/LazyMimeData.h"

#include <QDropEvent>
#include <QMimeData>

namespace pondlark {

// Turns a drag's data into a payload and, by the kind of row under it, picks a drop action and
// calls the matching handler. Hovering and dropping take the same path: the event is read afresh
// into a payload, and nothing is kept between events. The answer to a hover rests on the payload's
// flags, which say what formats are offered, while carrying out a drop rests on the decoded
// values, so an accepted hover can still end in a refused drop.
SidebarDragPayload SidebarDragPayload::read(const QMimeData &data, bool startedInThisProcess)
{
    SidebarDragPayload payload;
    if (startedInThisProcess) {
        const QString text = data.hasText() ? data.text() : QString();
        // The flag follows the presence of the format, even when its text is blank; the path is
        // set only from text that is left after trimming.
        if (data.hasFormat(catalogSetPathMimeType())) {
            payload.hasCatalogSetPath = true;
            const QString path = QString::fromUtf8(data.data(catalogSetPathMimeType())).trimmed();
            if (!path.isEmpty())
                payload.catalogSetPath = path;
        }
        if (!payload.catalogSetPath)
            payload.catalogSetPath = decodeDraggedCatalogSetPath(text);
        // A path recovered from plain text raises the flag too, so a drag without the typed format
        // is still accepted on hover.
        payload.hasCatalogSetPath = payload.hasCatalogSetPath || payload.catalogSetPath.has_value();

        if (data.hasFormat(itemIDsMimeType())) {
            payload.hasItemIDs = true;
            payload.itemIDs = decodeItemIDsFromData(data.data(itemIDsMimeType()));
        }
        // Typed data that holds no valid identifier falls back to the plain text.
        if (payload.itemIDs.empty())
            payload.itemIDs = decodeDraggedItemIDs(text);
        payload.hasItemIDs = payload.hasItemIDs || !payload.itemIDs.empty();
    }
    // Outside the branch above, so files are read from drags of either origin.
    payload.hasFileURLs = data.hasUrls();
    if (payload.hasFileURLs)
        payload.fileURLs = fileURLsFromUriList(data.data(QStringLiteral("text/uri-list")));
    return payload;
}

// Qt gives an event a source object only when the drag began in this application, which the
// default check relies on. The actions are kept by address and must outlive the target.
SidebarDropTarget::SidebarDropTarget(Kind kind, QString value, const SidebarViewActions &actions,
                                     std::function<void(bool)> onTargetedChange)
    : startedInThisProcess([](const QDropEvent &event) { return event.source() != nullptr; }), kind_(kind),
      value_(std::move(value)), actions_(&actions), onTargetedChange_(std::move(onTargetedChange))
{
}

// The presentation branches use the identifier and never the text value, so that stays empty. A
// delegating constructor can't initialise members beside the delegation, hence the assignment in
// the body.
SidebarDropTarget::SidebarDropTarget(const Uuid &slideshowID, const SidebarViewActions &actions,
                                     std::function<void(bool)> onTargetedChange)
    : SidebarDropTarget(Kind::presentation, QString(), actions, std::move(onTargetedChange))
{
    slideshowID_ = slideshowID;
}

std::optional<SidebarDropTarget> SidebarDropTarget::forRow(const SidebarFacetRow &row,
                                                           const SidebarViewActions &actions,
                                                           std::function<void(bool)> onTargetedChange)
{
    switch (row.facet.kind) {
    case SidebarFacet::Kind::catalogSet:
        return SidebarDropTarget(Kind::catalogSet, row.facet.text(), actions, std::move(onTargetedChange));
    case SidebarFacet::Kind::label:
        return SidebarDropTarget(Kind::label, row.facet.text(), actions, std::move(onTargetedChange));
    case SidebarFacet::Kind::folder:
        return SidebarDropTarget(Kind::folder, row.facet.text(), actions, std::move(onTargetedChange));
    default:
        return std::nullopt;
    }
}

namespace {

bool copyModifier(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier);
}

// A handler that isn't set counts as an action not carried out, so the drop is refused instead of
// calling an empty std::function, which would throw.
template <class Function, class... Arguments>
bool call(const Function &function, const Arguments &...arguments)
{
    return function && function(arguments...);
}

} // namespace

// A catalog-set path outranks items and files on a catalog-set row. Folder rows look at item
// identifiers alone: a drag with nothing but files gets Qt::IgnoreAction there.
Qt::DropAction SidebarDropTarget::operation(const SidebarDragPayload &payload,
                                            Qt::KeyboardModifiers modifiers) const
{
    switch (kind_) {
    case Kind::catalogSet:
        if (payload.hasCatalogSetPath)
            return Qt::MoveAction;
        return payload.hasItemIDs || payload.hasFileURLs ? Qt::CopyAction : Qt::IgnoreAction;
    case Kind::label:
        return payload.hasItemIDs || payload.hasFileURLs ? Qt::CopyAction : Qt::IgnoreAction;
    case Kind::folder:
        if (!payload.hasItemIDs)
            return Qt::IgnoreAction;
        return copyModifier(modifiers) ? Qt::CopyAction : Qt::MoveAction;
    case Kind::presentation:
        return payload.hasItemIDs ? Qt::CopyAction : Qt::IgnoreAction;
    }
    return Qt::IgnoreAction;
}

// At most one handler runs, the first whose data is there. A drag carrying three items and their
// file URLs onto a label assigns the three items and imports nothing.
bool SidebarDropTarget::perform(const SidebarDragPayload &payload, Qt::KeyboardModifiers modifiers) const
{
    const SidebarViewActions &actions = *actions_;
    switch (kind_) {
    case Kind::catalogSet:
        if (payload.catalogSetPath)
            return call(actions.onMoveCatalogSet, *payload.catalogSetPath, value_);
        if (!payload.itemIDs.empty())
            return call(actions.onAssignItemIDsToCatalogSet, payload.itemIDs, value_);
        if (!payload.fileURLs.isEmpty())
            return call(actions.onImportFileURLsToCatalogSet, payload.fileURLs, value_);
        return false;
    case Kind::label:
        if (!payload.itemIDs.empty())
            return call(actions.onAssignItemIDsToLabel, payload.itemIDs, value_);
        if (!payload.fileURLs.isEmpty())
            return call(actions.onImportFileURLsToLabel, payload.fileURLs, value_);
        return false;
    case Kind::folder:
        if (payload.itemIDs.empty())
            return false;
        if (copyModifier(modifiers))
            return call(actions.onCopyItemIDsToFolder, payload.itemIDs, value_);
        return call(actions.onMoveItemIDsToFolder, payload.itemIDs, value_);
    case Kind::presentation:
        if (payload.itemIDs.empty())
            return false;
        return call(actions.onAddItemIDsToSlideshow, payload.itemIDs, slideshowID_);
    }
    return false;
}

void SidebarDropTarget::target(bool targeted) const
{
    if (onTargetedChange_)
        onTargetedChange_(targeted);
}

// The payload and modifiers are read on every move, so pressing Ctrl over a folder row changes the
// answer from move to copy at the next event.
void SidebarDropTarget::dragMove(QDragMoveEvent &event) const
{
    const Qt::DropAction action =
        event.mimeData() ? operation(SidebarDragPayload::read(*event.mimeData(), startedInThisProcess(event)),
                                     event.modifiers())
                         : Qt::IgnoreAction;
    // Told before the event is answered and also with false, so a row that can't take the drag
    // loses its highlight.
    target(action != Qt::IgnoreAction);
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return;
    }
    // Set before accept(), which keeps the action set here; acceptProposedAction() would put the
    // proposed one back.
    event.setDropAction(action);
    event.accept();
}

void SidebarDropTarget::dragLeave() const
{
    target(false);
}

bool SidebarDropTarget::drop(QDropEvent &event) const
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, ahead of every
    // return and of the handler's work.
    target(false);
    if (!event.mimeData()) {
        event.ignore();
        return false;
    }
    const SidebarDragPayload payload =
        SidebarDragPayload::read(*event.mimeData(), startedInThisProcess(event));
    // The keys held at the moment of release decide between moving and copying.
    if (!perform(payload, event.modifiers())) {
        event.ignore();
        return false;
    }
    event.setDropAction(operation(payload, event.modifiers()));
    event.accept();
    return true;
}

} // namespace pondlark
