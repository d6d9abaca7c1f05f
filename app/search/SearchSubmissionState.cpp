// Taking over a search query.
#include "search/SearchSubmissionState.h"

namespace pondlark {

void SearchSubmissionState::commit(const QString &query, const std::optional<Uuid> &session, bool force)
{
    if (!force && committed == query && sessionID == session)
        return;
    draft = query;
    committed = query;
    sessionID = session;
}

} // namespace pondlark
