// Fingerprints come from the original's path, size and modification time, never its content, so
// an unchanged original is recognised without reading it; only small thumbnail bytes are hashed.
#include "presentations/PresentationAssetBuilder.h"

#include "items/FolderPaths.h"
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

#include <sys/stat.h>

namespace pondlark {

namespace {

const QString fingerprintVersion = QStringLiteral("presentation-assets-v1");

const QSet<QString> &videoExtensions()
{
    static const QSet<QString> set{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                   QStringLiteral("avi")};
    return set;
}

const QSet<QString> &copyableVideoExtensions()
{
    static const QSet<QString> set{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v")};
    return set;
}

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

[[noreturn]] void fail(const QString &description)
{
    throw CatalogError(description.toStdString());
}

bool isPresentNonFolder(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISDIR(status.st_mode);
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

void writeAtomically(const QString &path, const QByteArray &bytes)
{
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
    if (originalURL) {
        const QString extension = QFileInfo(originalURL->toLocalFile()).suffix().trimmed().toLower();
        if (!extension.isEmpty())
            return extension;
    }
    return QFileInfo(title).suffix().toLower();
}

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
                       QString::asprintf("%.6f", values.modifiedAt.value_or(0.0)),
                       QStringLiteral("max=%1").arg(presentationAssetMaximumPixelSize)}
        .join(u'|');
}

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

PresentationAssetBuildResult buildPresentationAsset(const PresentationAssetSource &source,
                                                    const std::map<PresentationAssetRole, PresentationAssetRecord> &existing,
                                                    const QUrl &packageURL, bool forceRebuild,
                                                    const std::optional<QUrl> &existingPackageURL,
                                                    CatalogTime generatedAt)
{
    const QUrl existingRoot = existingPackageURL.value_or(packageURL);
    const auto fileOf = [&](const PresentationAssetRecord &record) { return record.fileURL(existingRoot).toLocalFile(); };
    const auto keepsExisting = [&](PresentationAssetRole role) -> const PresentationAssetRecord * {
        const PresentationAssetRecord *record = recordOf(existing, role);
        return record && isPresentNonFolder(fileOf(*record)) ? record : nullptr;
    };
    const auto reusesByFingerprint = [&](PresentationAssetRole role, const QString &fingerprint) {
        const PresentationAssetRecord *record = recordOf(existing, role);
        return !forceRebuild && record && record->sourceFingerprint == fingerprint && isPresentNonFolder(fileOf(*record))
                   ? record
                   : nullptr;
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
        if (source.originalURL && copyable)
            fingerprint = presentationAssetSourceFingerprint(*source.originalURL, PresentationAssetRole::video);
        if (fingerprint) {
            if (const auto *record = reusesByFingerprint(PresentationAssetRole::video, *fingerprint))
                return reused(*record);
            const QString name = id + u'.' + extension;
            const QString destination = videos + u'/' + name;
            if (QFileInfo::exists(destination) && !QFile::remove(destination))
                fail(QStringLiteral("The old presentation video \"%1\" could not be removed.").arg(name));
            if (!QFile::copy(source.originalURL->toLocalFile(), destination))
                fail(QStringLiteral("The video \"%1\" could not be copied into the catalog.").arg(name));
            PresentationAssetRecord record;
            record.itemID = source.itemID;
            record.role = PresentationAssetRole::video;
            record.filename = name;
            record.mediaType = videoMediaType(extension);
            record.byteCount = readFileValues(destination).sizeBytes.value_or(0);
            record.sourceFingerprint = *fingerprint;
            record.generatedAt = generatedAt;
            record.sourceKind = PresentationAssetSourceKind::original;
            return {record, PresentationAssetBuildDisposition::generated, std::nullopt};
        }
        if (const auto *record = keepsExisting(PresentationAssetRole::video))
            return reused(*record);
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
        }
    }

    if (const auto *record = keepsExisting(PresentationAssetRole::stillImage))
        return reused(*record);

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
