// The gate's rules, checked in a fixed order so the log names the first thing that changed.
#include "catalog/CatalogOpenRequestGate.h"

#include "items/FolderPaths.h"

namespace pondlark {

// An open gets a ticket with a copy of the window's context and a fresh generation, and when its
// result arrives the ticket is compared with the context of that moment. isCurrent decides, and
// supersedeReason tests the conditions one by one to name the cause, so a field added to Context
// needs a check there too. Issuing raises the generation: after tickets 4 and 5, ticket 4 is
// rejected even if nothing else changed.
CatalogOpenRequestGate::Ticket CatalogOpenRequestGate::issue(Context current, QUrl targetURL, bool isReload,
                                                             QDateTime now)
{
    ++generation;
    return Ticket{generation, std::move(current), std::move(targetURL), isReload, std::move(now)};
}

bool CatalogOpenRequestGate::isCurrent(const Ticket &ticket, const Context &current) const
{
    // Saving is tested apart from the comparison, because a ticket taken during a save equals a
    // context that is still saving.
    if (ticket.generation != generation || !(ticket.source == current) || current.isSaving)
        return false;
    if (!ticket.isReload)
        return true;
    // An untitled catalog has no URL, equals no target and so cannot be reloaded.
    return current.catalogURL == standardizedFileURL(ticket.targetURL) && !current.hasUnsavedChanges;
}

std::optional<QString> CatalogOpenRequestGate::supersedeReason(const Ticket &ticket,
                                                               const Context &current) const
{
    const Context &source = ticket.source;
    if (ticket.generation != generation)
        return QStringLiteral("superseded");
    if (source.sessionID != current.sessionID)
        return QStringLiteral("session-changed");
    if (source.catalogURL != current.catalogURL)
        return QStringLiteral("source-url-changed");
    if (source.changeRevision != current.changeRevision)
        return QStringLiteral("change-revision");
    if (source.itemsRevision != current.itemsRevision)
        return QStringLiteral("items-revision");
    if (source.saveGeneration != current.saveGeneration)
        return QStringLiteral("save-generation");
    if (source.hasUnsavedChanges != current.hasUnsavedChanges)
        return QStringLiteral("dirty-state");
    if (current.isSaving)
        return QStringLiteral("saving");
    if (!ticket.isReload)
        return std::nullopt;
    // The dirty flags are equal by now, so "reload-dirty" means that the changes were there when
    // the ticket was issued.
    if (current.catalogURL == standardizedFileURL(ticket.targetURL))
        return current.hasUnsavedChanges ? std::optional<QString>(QStringLiteral("reload-dirty"))
                                         : std::nullopt;
    return QStringLiteral("reload-url");
}

} // namespace pondlark
