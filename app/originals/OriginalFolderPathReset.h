// The small file tests shared by the availability, relink and viewer code: whether an original
// can be read, and the file at a location that may carry the other spelling of its extension.
#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <vector>

namespace pondlark::OriginalFolderPathReset {

// A regular file (links followed) that opens for reading; false on any error.
bool isReadableRegularFile(const QUrl &fileURL);
// The standardised URL when something other than a folder exists there, else the first
// equivalent-extension spelling that exists and is no folder, else nothing. Readability is not
// tested.
std::optional<QUrl> existingFileURL(const QUrl &fileURL);
// The same test on a local path, answering with the path found.
std::optional<QString> existingFilePath(const QString &path);
// tif <-> tiff and jpg <-> jpeg (judged lower-cased, produced lower-case); empty otherwise.
std::vector<QUrl> equivalentExtensionURLs(const QUrl &fileURL);

// The first test of existingFilePath for many paths in a row, each given as folder and name
// (the path folder + "/" + name), without making the path as a text: a folder that follows
// itself is encoded once. One per thread.
class PlainPathTest {
public:
    // True: existingFilePath(folder + "/" + name) gives that path itself, which standardizing
    // leaves as it is and where something other than a folder exists. False tells nothing: the
    // path may need standardizing, hold characters left to the full conversion, or be missing.
    bool existsAsGiven(QAnyStringView folder, QAnyStringView name);

private:
    QString folder_;
    bool folderIsPlain_ = false;
    // The folder's bytes, then those of the last name.
    QByteArray path_;
    qsizetype folderBytes_ = 0;
};

} // namespace pondlark::OriginalFolderPathReset
