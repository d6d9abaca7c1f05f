// Matching one offline record to a file: by its recorded path, its mounted volume, a folder move
// learned this session, the longest recorded folder suffix under the chosen root, its file name
// and its truncated name, the first rule that answers deciding. Never writes or opens for writing.
#pragma once

#include "originals/RelinkFileTreeIndex.h"
#include "originals/RelinkRecords.h"
#include "platform/MountedVolumes.h"

#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace pondlark {

struct AdaptiveRelinkPlanner;

class OfflineOriginalRelinkMatcher {
public:
    // The index and planner must outlive the matcher. volumes: the mounted volumes, read once per
    // scan (MountedVolumes::current()), or stand-ins in tests.
    OfflineOriginalRelinkMatcher(const RelinkFileTreeIndex &index, const AdaptiveRelinkPlanner *learning,
                                 std::vector<MountedVolume> volumes)
        : index_(&index), learning_(learning), volumes_(std::move(volumes))
    {
    }

    const RelinkFileTreeIndex &index() const { return *index_; }
    const AdaptiveRelinkPlanner *learning() const { return learning_; }
    const std::vector<MountedVolume> &volumes() const { return volumes_; }

    RelinkMatch match(const RelinkCatalogEntry &entry) const;

    std::optional<QUrl> recordedPathTarget(const RelinkCatalogEntry &entry) const;
    std::optional<QUrl> mountedVolumeTarget(const RelinkCatalogEntry &entry) const;
    // The file and the number of folder levels matched. Only a path below the root that is the
    // recorded suffix exactly (after NFC) counts: letters differing in case name another file here.
    std::optional<std::pair<QUrl, int>> folderSuffixTarget(const RelinkCatalogEntry &entry) const;
    std::vector<QUrl> filenameCandidates(const RelinkCatalogEntry &entry) const;
    std::vector<RelinkCandidate> rankedCandidates(const std::vector<QUrl> &urls, const RelinkCatalogEntry &entry) const;
    static std::optional<QUrl> filenamePreselection(const std::vector<RelinkCandidate> &ranked);

private:
    struct EntryFacts;
    std::optional<QUrl> mountedVolumeTarget(const RelinkCatalogEntry &entry, const QStringList &names) const;
    std::optional<std::pair<QUrl, int>> folderSuffixTarget(const EntryFacts &facts) const;
    std::vector<RelinkFileTreeIndex::FileIndex> filenameFiles(const EntryFacts &facts) const;
    std::vector<RelinkCandidate> rankedFiles(const std::vector<RelinkFileTreeIndex::FileIndex> &files,
                                             const QStringList &folders) const;

    const RelinkFileTreeIndex *index_;
    const AdaptiveRelinkPlanner *learning_;
    std::vector<MountedVolume> volumes_;
};

// The stem (case kept) and lower-cased extension of a name the old file system cut short
// ("Summer Holiday Pictur#1A2B3.JPG"); none for any other name.
std::optional<std::pair<QString, QString>> truncatedFilenameParts(const QString &filename);

} // namespace pondlark
