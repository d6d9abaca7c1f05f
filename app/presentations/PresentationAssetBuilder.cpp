// Fingerprints come from the original's path, size and modification time, never its content, so
// an unchanged original is recognised without reading it; only small thumbnail bytes are hashed.
// A record comes from a catalog that may have been made elsewhere: its file is used only under a
// name this builder or a package save would give it, and only as a regular file that is not a link.
#include "presentations/PresentationAssetBuilder.h"

#include "diagnostics/ApplicationLog.h"
#include "items/FolderPaths.h"
#include "platform/FileMoves.h"
#include "platform/FileValues.h"
#include "platform/ImageThumbnailSource.h"
#include "platform/SHA256.h"
#include "records/CatalogError.h"
#include "thumbnails/PreviewJPEG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

#include <sys/stat.h>

namespace pondlark {

namespace {

// The first field of every fingerprint. Changing it makes all stored ones differ, so assets whose
// original is at hand are built again.
const QString fingerprintVersion = QStringLiteral("presentation-assets-v1");

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                   QStringLiteral("avi")};
    return set;
}

// The videos that may be copied into the package. An avi counts as a video but is not among them,
// so it never gets a new copy.
const QSet<QString> &copyableVideoExtensions()
{
    static const QSet<QString> set{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v")};
    return set;
}

// Originals that get no still of their own; the item falls back to an earlier still or its
// thumbnail.
const QSet<QString> &neverDecodedExtensions()
{
    static const QSet<QString> set{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aif"),
                                   QStringLiteral("aiff"), QStringLiteral("wav"), QStringLiteral("flac"),
                                   QStringLiteral("pdf")};
    return set;
}

QString videoMediaType(const QString &extension)
{
    if (extension == u"mov")
        return QStringLiteral("com.apple.quicktime-movie");
    if (extension == u"mp4")
        return QStringLiteral("public.mpeg-4");
    if (extension == u"m4v")
        return QStringLiteral("com.apple.m4v-video");
    return QStringLiteral("public.movie");
}

QString idText(const Uuid &id)
{
    return QString::fromStdString(id.uuidString());
}

// Ends the build of the item with an exception, for files that cannot be written. An item that
// merely has nothing to show is returned through skipped() instead.
[[noreturn]] void fail(const QString &description)
{
    throw CatalogError(description.toStdString());
}

// A name this builder or a package save gives the role's file of the item: "<ID>.jpg" or
// "<ID>.<ext>" of a copyable video, the save's own "<save UUID>-" before it or not; UUIDs in their
// upper-case text.
bool isOwnAssetName(const QString &filename, const Uuid &itemID, PresentationAssetRole role)
{
    const QString id = idText(itemID);
    QStringView name(filename);
    constexpr qsizetype uuidLength = 36;
    // Tells the two forms apart by the character after the first 36: "<ID>.jpg" has a dot there,
    // "<save UUID>-<ID>.jpg" a hyphen. The hyphens inside a UUID stand earlier and cannot be
    // mistaken for it.
    if (name.size() > uuidLength && name[uuidLength] == u'-') {
        const QString prefix = name.left(uuidLength).toString();
        const auto save = Uuid::parse(prefix.toStdString());
        // Parsing alone could accept other spellings of a UUID; writing it back and comparing
        // admits just the one idText gives.
        if (!save || idText(*save) != prefix)
            return false;
        name = name.mid(uuidLength + 1);
    }
    // The length test comes before the index, which would otherwise read past the end of a name
    // that is the bare ID.
    if (!name.startsWith(id) || name.size() <= id.size() || name[id.size()] != u'.')
        return false;
    // Everything after the first dot counts as the extension and must match whole. "<ID>.jpg/../x"
    // gives "jpg/../x" and is refused, so no path separator passes.
    const QString extension = name.mid(id.size() + 1).toString();
    if (role == PresentationAssetRole::stillImage)
        return extension == u"jpg";
    return copyableVideoExtensions().contains(extension);
}

bool isRegularFileNotLink(const QString &path)
{
    // lstat looks at the link itself, where stat would report the file it points to. A missing
    // file fails here too.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

const PresentationAssetRecord *recordOf(const std::map<PresentationAssetRole, PresentationAssetRecord> &existing,
                                        PresentationAssetRole role)
{
    const auto found = existing.find(role);
    return found == existing.end() ? nullptr : &found->second;
}

struct EncodedStill {
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// Absent when the source cannot be opened, decoded or encoded, which lets the caller try its next
// source. The width and height are those of the reduced image, not of the original.
std::optional<EncodedStill> presentationAssetJPEG(const std::optional<ImageThumbnailSource> &source)
{
    if (!source)
        return std::nullopt;
    const auto image =
        source->thumbnail(presentationAssetMaximumPixelSize, ImageThumbnailSource::Creation::fromImageAlways);
    if (!image)
        return std::nullopt;
    auto bytes = previewJPEGData(*image, 0.9);
    if (!bytes)
        return std::nullopt;
    return EncodedStill{std::move(*bytes), image->width(), image->height()};
}

// Copied beside the old file under a hidden name and renamed over it, so a failed copy leaves the
// old video or nothing, never part of a file.
void copyVideo(const QString &original, const QString &destination, const QString &name)
{
    const QFileInfo target(destination);
    // For "<ID>.mov" this is ".<ID>.mov.partial" in the same folder, so the rename stays within
    // one file system. The name is the same on each run, hence the removal of one left by an
    // interrupted copy.
    const QString partial = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial");
    if (fileOrLinkExists(partial) && !QFile::remove(partial))
        fail(QStringLiteral("The unfinished copy of the video \"%1\" could not be removed.").arg(name));
    if (const auto failure = copyToNewFile(original, partial))
        fail(QStringLiteral("The video \"%1\" could not be copied into the catalog: %2").arg(name, failure->description));
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(partial);
        fail(QStringLiteral("The video \"%1\" could not be put in place in the catalog.").arg(name));
    }
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    // The conditions run in order, so commit is reached only after all bytes were accepted.
    // Without a commit QSaveFile discards its temporary file and an older asset at the path stays
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("The presentation asset \"%1\" could not be written: %2")
                 .arg(QFileInfo(path).fileName(), file.errorString()));
}

PresentationAssetBuildResult reused(const PresentationAssetRecord &record)
{
    return {record, PresentationAssetBuildDisposition::reused, std::nullopt};
}

PresentationAssetBuildResult skipped(const QString &reason)
{
    return {std::nullopt, PresentationAssetBuildDisposition::skipped, reason};
}

} // namespace

QString PresentationAssetSource::fileExtension() const
{
    // A title names no file: with an original, only the original's own extension counts.
    if (originalURL)
        return QFileInfo(originalURL->toLocalFile()).suffix().trimmed().toLower();
    // Without an original, a title "Beach.MOV" gives "mov" and sends the item down the video
    // branch, where an earlier copy can still be reused.
    return QFileInfo(title).suffix().toLower();
}

// Absent for an original that is missing or no regular file, which callers treat as having no
// original. stat follows links here, so a link to a regular file is accepted. The path is a field
// of its own: a moved original gets a new fingerprint even with the same size and time.
std::optional<QString> presentationAssetSourceFingerprint(const QUrl &original, PresentationAssetRole role)
{
    const QString path = standardizedPath(original);
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const FileValues values = readFileValues(path);
    if (!values.sizeBytes)
        return std::nullopt;
    return QStringList{fingerprintVersion,
                       QString::fromUtf8(storedText(role)),
                       QString::fromUtf8(storedText(PresentationAssetSourceKind::original)),
                       path,
                       QString::number(*values.sizeBytes),
                       // Never printf: after setlocale a decimal comma would change every fingerprint.
                       QString::number(values.modifiedAt.value_or(0.0), 'f', 6),
                       QStringLiteral("max=%1").arg(presentationAssetMaximumPixelSize)}
        .join(u'|');
}

// Hashes the content because a thumbnail has no path or time to go by. Its "thumbnail_derived"
// field keeps it from ever equalling an original's fingerprint, so a still made from a thumbnail
// is replaced once the original can be decoded.
QString presentationAssetThumbnailFingerprint(const QByteArray &bytes)
{
    return QStringList{fingerprintVersion,
                       QStringLiteral("still_image"),
                       QStringLiteral("thumbnail_derived"),
                       QString::number(bytes.size()),
                       sha256Hex(bytes),
                       QStringLiteral("max=%1").arg(presentationAssetMaximumPixelSize)}
        .join(u'|');
}

// Takes the first source that serves. A video tries its matching copy, a new copy, then any
// earlier copy; other items try the matching still, then a new one from the original. What is left
// falls to any earlier still, then the thumbnail, then a skip. Unwritable files throw instead of
// moving on to the next source.
PresentationAssetBuildResult buildPresentationAsset(const PresentationAssetSource &source,
                                                    const std::map<PresentationAssetRole, PresentationAssetRecord> &existing,
                                                    const QUrl &packageURL, bool forceRebuild,
                                                    const std::optional<QUrl> &existingPackageURL,
                                                    CatalogTime generatedAt)
{
    // Assets decode one at a time on the save's task.
    ImageThumbnailSource::allowLargeDecodes();
    // Earlier files are looked for in the existing package while new ones are written to
    // packageURL. A reused record is returned without its file being copied, so when the two
    // differ the caller must still bring that file over.
    const QUrl existingRoot = existingPackageURL.value_or(packageURL);
    // A record whose name is not the builder's own, or whose file is a folder or a link, counts
    // as no record.
    const auto keepsExisting = [&](PresentationAssetRole role) -> const PresentationAssetRecord * {
        // The record's own role must agree with the key it is filed under. The name is checked
        // before the path is built from it and looked up on the disk.
        const PresentationAssetRecord *record = recordOf(existing, role);
        return record && record->role == role && isOwnAssetName(record->filename, record->itemID, role) &&
                       isRegularFileNotLink(record->fileURL(existingRoot).toLocalFile())
                   ? record
                   : nullptr;
    };
    const auto reusesByFingerprint = [&](PresentationAssetRole role, const QString &fingerprint) {
        const PresentationAssetRecord *record = keepsExisting(role);
        // forceRebuild turns off this match only. The fallbacks call keepsExisting directly, so a
        // forced build that finds no usable original still keeps the earlier asset.
        return !forceRebuild && record && record->sourceFingerprint == fingerprint ? record : nullptr;
    };

    const QString root = packageURL.toLocalFile() + QStringLiteral("/presentation-assets");
    const QString images = root + QStringLiteral("/images");
    const QString videos = root + QStringLiteral("/videos");
    if (!QDir().mkpath(images) || !QDir().mkpath(videos))
        fail(QStringLiteral("The presentation asset folders could not be created."));

    const QString extension = source.fileExtension();
    const QString id = idText(source.itemID);

    if (videoExtensions().contains(extension)) {
        const bool copyable = copyableVideoExtensions().contains(extension);
        std::optional<QString> fingerprint;
        // Stays empty for an avi, for an item without an original and for an original that is
        // gone; nothing is copied then.
        if (source.originalURL && copyable)
            fingerprint = presentationAssetSourceFingerprint(*source.originalURL, PresentationAssetRole::video);
        if (fingerprint) {
            if (const auto *record = reusesByFingerprint(PresentationAssetRole::video, *fingerprint))
                return reused(*record);
            const QString name = id + u'.' + extension;
            const QString destination = videos + u'/' + name;
            // The fingerprint was taken before the copy. If the original changes meanwhile, the
            // record holds the old size and time, and the next build sees a mismatch and copies
            // again. A failed copy throws, so no record is made for it.
            copyVideo(source.originalURL->toLocalFile(), destination, name);
            PresentationAssetRecord record;
            record.itemID = source.itemID;
            record.role = PresentationAssetRole::video;
            record.filename = name;
            record.mediaType = videoMediaType(extension);
            // Measured on the finished copy, not taken from the original.
            record.byteCount = readFileValues(destination).sizeBytes.value_or(0);
            record.sourceFingerprint = *fingerprint;
            record.generatedAt = generatedAt;
            record.sourceKind = PresentationAssetSourceKind::original;
            return {record, PresentationAssetBuildDisposition::generated, std::nullopt};
        }
        // The original cannot be used, so an earlier copy serves whatever its fingerprint.
        if (const auto *record = keepsExisting(PresentationAssetRole::video))
            return reused(*record);
        // An avi ends here, even with a thumbnail. A mov, mp4 or m4v without original or copy goes
        // on below and may still be shown as a still image.
        if (!copyable)
            return skipped(QStringLiteral("Unsupported video format"));
    } else if (source.originalURL && !neverDecodedExtensions().contains(extension)) {
        if (const auto fingerprint =
                presentationAssetSourceFingerprint(*source.originalURL, PresentationAssetRole::stillImage)) {
            if (const auto *record = reusesByFingerprint(PresentationAssetRole::stillImage, *fingerprint))
                return reused(*record);
            if (const auto still =
                    presentationAssetJPEG(ImageThumbnailSource::fromFile(source.originalURL->toLocalFile()))) {
                const QString name = id + QStringLiteral(".jpg");
                writeAtomically(images + u'/' + name, still->bytes);
                PresentationAssetRecord record{source.itemID, PresentationAssetRole::stillImage, name,
                                               QStringLiteral("public.jpeg"), still->width, still->height,
                                               still->bytes.size(), *fingerprint, generatedAt,
                                               PresentationAssetSourceKind::original};
                return {record, PresentationAssetBuildDisposition::generated, std::nullopt};
            }
            // A readable original that does not decode is worth knowing about: its still now
            // comes from an older asset or the thumbnail.
            appendIndexingLog(QStringLiteral("ERROR presentation-asset item=") + id + QStringLiteral(" original=") +
                              quotedLogValue(source.originalURL->toLocalFile()) +
                              QStringLiteral(" message=\"The original could not be decoded\""));
        }
    }

    // Reached when the original is missing, does not decode or is of a kind never decoded. The
    // fingerprint is not compared, and an earlier still goes before the thumbnail because it may
    // have been made from the original.
    if (const auto *record = keepsExisting(PresentationAssetRole::stillImage))
        return reused(*record);

    // The last source, with the same file name as a still from the original; sourceKind and the
    // fingerprint tell the two apart.
    if (source.thumbnailData) {
        const QString fingerprint = presentationAssetThumbnailFingerprint(*source.thumbnailData);
        if (const auto still = presentationAssetJPEG(ImageThumbnailSource::fromData(*source.thumbnailData))) {
            const QString name = id + QStringLiteral(".jpg");
            writeAtomically(images + u'/' + name, still->bytes);
            PresentationAssetRecord record{source.itemID, PresentationAssetRole::stillImage, name,
                                           QStringLiteral("public.jpeg"), still->width, still->height,
                                           still->bytes.size(), fingerprint, generatedAt,
                                           PresentationAssetSourceKind::thumbnailDerived};
            return {record, PresentationAssetBuildDisposition::generated, std::nullopt};
        }
    }
    return skipped(QStringLiteral("No usable presentation source"));
}

} // namespace pondlark
