// Ranked opening phases and the cover's log line.
#include "catalog/CatalogOpeningTracker.h"

#include "diagnostics/ApplicationLog.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace pondlark {

// Turns phase texts into ranks, so that the progress of one open does not step back, and formats
// the state as a log line. begin sets a state of order 0, advance replaces it while the generation
// matches and the rank does not fall, and finish clears it. Each change raises notificationCount
// by one. The rank is the place in the array plus one, so the array's order is the rule: "Decoding
// items" ranks 3 and "Sorting" 9.
std::int64_t CatalogOpeningState::phaseRank(const QString &phase)
{
    static const std::array<QString, 9> phases{QStringLiteral("Reading catalog indexes"),
                                               QStringLiteral("Reading item rows"),
                                               QStringLiteral("Decoding items"),
                                               QStringLiteral("Preparing catalog libraries"),
                                               QStringLiteral("Reading presentation assets"),
                                               QStringLiteral("Checking previews"),
                                               QStringLiteral("Preparing items"),
                                               QStringLiteral("Checking unreferenced assets"),
                                               QStringLiteral("Sorting")};
    const auto found = std::find(phases.begin(), phases.end(), phase);
    return found == phases.end() ? 0 : (found - phases.begin()) + 1;
}

QString CatalogOpeningState::panelLogLine(bool isHidden, const std::optional<CatalogOpeningState> &state,
                                          const QString &windowDescription, const QDateTime &now)
{
    const QString dash = QStringLiteral("-");
    QString elapsed = dash;
    if (state) {
        // A clock set back since the start would give a negative span; it is logged as 0ms.
        const qint64 milliseconds = std::max<qint64>(0, state->startedAt.msecsTo(now));
        elapsed = QString::number(milliseconds) + QStringLiteral("ms");
    }
    // An unknown count is logged as -1, which keeps it apart from a real count of 0.
    const std::int64_t items = state && state->itemCount ? *state->itemCount : -1;
    // The phase, the window's title and the catalog's name come from outside: quoted and escaped,
    // so that a name with a line break cannot end the line early or forge another.
    return QStringLiteral("CATALOG-OPEN PANEL %1 gen=%2 elapsed=%3 phase=%4 items=%5 window=%6 catalog=%7")
        .arg(isHidden ? QStringLiteral("hidden") : QStringLiteral("shown"),
             state ? QString::number(state->generation) : dash, elapsed, quotedLogValue(state ? state->phase : dash),
             QString::number(items), quotedLogValue(windowDescription), quotedLogValue(state ? state->name : dash));
}

void CatalogOpeningTracker::begin(std::int64_t generation, const QString &name, const QDateTime &startedAt)
{
    const bool isIView = QFileInfo(name).suffix().toLower() == u"ivc";
    // Neither first text is in the ranked list, which agrees with the order 0 set here: any phase
    // may follow.
    current = CatalogOpeningState{
        generation,
        name,
        isIView ? QStringLiteral("Reading iView catalog…") : QStringLiteral("Reading catalog"),
        std::nullopt,
        0,
        startedAt};
    ++notificationCount;
}

void CatalogOpeningTracker::advance(std::int64_t generation, const QString &phase,
                                    std::optional<std::int64_t> itemCount)
{
    // Drops reports that come after finish, or from an open that a later begin has replaced.
    if (!current || current->generation != generation)
        return;
    const std::int64_t rank = CatalogOpeningState::phaseRank(phase);
    // An equal rank passes, so that a phase can report a new count. Once "Preparing items" (7) is
    // shown, a late "Decoding items" (3) is ignored.
    if (rank < current->phaseOrder)
        return;
    CatalogOpeningState next = *current;
    next.phase = phase;
    next.phaseOrder = rank;
    // A report without a count keeps the last one known.
    if (itemCount)
        next.itemCount = itemCount;
    if (next == *current)
        return;
    current = std::move(next);
    ++notificationCount;
}

void CatalogOpeningTracker::finish()
{
    if (!current)
        return;
    current.reset();
    ++notificationCount;
}

} // namespace pondlark
