// Whether the result of a catalog open may still be installed when it reaches the main thread:
// every open takes a ticket of the window's state, and anything that happened since rejects it.
#pragma once

#include "records/Uuid.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace pondlark {

struct CatalogOpenRequestGate {
    struct Context {
        Uuid sessionID;
        // Standardized; none for an untitled catalog.
        std::optional<QUrl> catalogURL;
        std::int64_t changeRevision = 0;
        std::int64_t itemsRevision = 0;
        std::int64_t saveGeneration = 0;
        bool hasUnsavedChanges = false;
        bool isSaving = false;

        friend bool operator==(const Context &, const Context &) = default;
    };

    struct Ticket {
        std::int64_t generation = 0;
        Context source;
        QUrl targetURL;
        bool isReload = false;
        QDateTime startedAt;
    };

    std::int64_t generation = 0;

    Ticket issue(Context current, QUrl targetURL, bool isReload,
                 QDateTime now = QDateTime::currentDateTime());
    // Raising the generation alone rejects every outstanding ticket.
    void invalidate() { ++generation; }

    bool isCurrent(const Ticket &ticket, const Context &current) const;
    // None exactly when the ticket is current, but for a ticket issued while saving: the caller
    // logs "unknown" then.
    std::optional<QString> supersedeReason(const Ticket &ticket, const Context &current) const;
};

} // namespace pondlark
