// The release an update manifest names: what the update check, its window and the status bar's
// notice pass around.
#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

namespace pondlark {

struct UpdateRelease {
    QString version;
    QString label;
    QString build;
    QString published;
    QString minimumMacOS;
    QString notesMarkdown;
    QUrl notesURL;
    QUrl downloadURL;
    QString sha256;
    std::int64_t sizeBytes = 0;

    // "Pondlark 2.1", or "Pondlark 2.1 rc1" with a label.
    static QString displayName(const QString &version, const QString &label);
    QString displayName() const { return displayName(version, label); }

    friend bool operator==(const UpdateRelease &, const UpdateRelease &) = default;
};

} // namespace pondlark
