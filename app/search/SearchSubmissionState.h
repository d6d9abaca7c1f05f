// The toolbar search field's state: the text being typed, the query last submitted, and the
// catalog session they belong to, so that a query set from elsewhere keeps an unchanged draft.
#pragma once

#include "records/Uuid.h"

#include <QString>

#include <optional>

namespace pondlark {

struct SearchSubmissionState {
    QString draft;
    QString committed;
    std::optional<Uuid> sessionID;

    // Takes over the query; unless forced, the same query of the same session changes nothing.
    void commit(const QString &query, const std::optional<Uuid> &session, bool force = false);

    friend bool operator==(const SearchSubmissionState &, const SearchSubmissionState &) = default;
};

} // namespace pondlark
