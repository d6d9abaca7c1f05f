// One progress update for a window's status area, from folder sync or the fingerprint pass.
#pragma once

#include <QString>

#include <optional>

namespace pondlark {

struct FolderSyncProgressUpdate {
    QString text;
    std::optional<double> fraction;
    friend bool operator==(const FolderSyncProgressUpdate &, const FolderSyncProgressUpdate &) = default;
};

} // namespace pondlark
