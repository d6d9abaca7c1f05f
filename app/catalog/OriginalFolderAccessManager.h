// Live access to the folders of a catalog's originals, opened from its saved grants and held until
// the catalog changes; publishes the set of folders now open.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <unordered_map>
#include <vector>

namespace pondlark {

struct OriginalFolderAccessGrant;

// What one renewal of access found: grants opened, those of them whose bookmark is stale (still
// opened), and grants that did not open.
struct OriginalFolderAccessCounts {
    int active = 0;
    int stale = 0;
    int failed = 0;
    friend bool operator==(const OriginalFolderAccessCounts &, const OriginalFolderAccessCounts &) = default;
};

class OriginalFolderAccessManager : public QObject {
    Q_OBJECT

public:
    explicit OriginalFolderAccessManager(QObject *parent = nullptr);
    ~OriginalFolderAccessManager() override;

    const QSet<QString> &activeFolderPaths() const { return activeFolderPaths_; }

    // Ends all access, then opens every grant that opens; the others are counted as failed.
    OriginalFolderAccessCounts activate(const std::vector<OriginalFolderAccessGrant> &grants);
    void stopAccessingAll();

Q_SIGNALS:
    void activeFolderPathsChanged();

private:
    struct Entry {
        QUrl url;
        bool didAccess = false;
    };
    void endAccess();

    QSet<QString> activeFolderPaths_;
    std::unordered_map<QString, Entry> activeEntries_;
};

} // namespace pondlark
