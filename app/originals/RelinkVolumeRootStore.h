// The folders where each volume's offline originals were last found by their recorded layout,
// remembered per catalog in the user's settings so that the next relink of that catalog starts
// from the right folder.
#pragma once

#include "originals/RelinkRecords.h"
#include "platform/UserDefaults.h"

#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

namespace pondlark {

class RelinkVolumeRootStore {
public:
    explicit RelinkVolumeRootStore(UserDefaults &defaults) : defaults_(&defaults) {}

    // "relink.volumeRoots." and the standardized catalog path, or "<unsaved>".
    static QString defaultsKey(const std::optional<QUrl> &catalogURL);
    // Trimmed of white space (not of line breaks) and lower-cased.
    static QString volumeKey(const QString &volumeName);

    // The stored volume keys and their folders; empty when nothing, or anything but a dictionary
    // of texts, is stored.
    std::map<QString, QUrl> roots(const std::optional<QUrl> &catalogURL) const;
    // The root of the volume with the most entries among those that have one; ties by key.
    std::optional<QUrl> suggestedRoot(const std::vector<RelinkCatalogEntry> &entries,
                                      const std::optional<QUrl> &catalogURL) const;
    // Sets each volume's root to the scanned folder, keeping the other volumes' roots.
    void remember(const QStringList &volumeNames, const QUrl &scannedRoot, const std::optional<QUrl> &catalogURL);

private:
    std::optional<QVariantMap> storedTexts(const std::optional<QUrl> &catalogURL) const;

    UserDefaults *defaults_;
};

} // namespace pondlark
