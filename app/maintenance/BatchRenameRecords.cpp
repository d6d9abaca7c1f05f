// Texts of the rename errors, the path keys and the guard.
#include "maintenance/BatchRenameRecords.h"

#include "items/FolderPaths.h"

#include <QFileInfo>

#include <mutex>

namespace pondlark {

// Words the rename errors, derives the path keys and keeps rename operations from overlapping.
// Each factory pairs a case with a payload for code to read and a full sentence for the user,
// which the constructor stores as the UTF-8 text behind what(). The path functions build on
// filePath: some follow links through the disk, others keep the name as spelled. The guard is one
// flag under a mutex, shared by the whole process.
BatchRenameError::BatchRenameError(Case errorCase, QString payload, const QString &description,
                                   std::optional<Uuid> itemID)
    : std::runtime_error(description.toStdString()), case_(errorCase), payload_(std::move(payload)),
      itemID_(std::move(itemID))
{
}

BatchRenameError BatchRenameError::invalidTemplate(const QString &message)
{
    return {Case::invalidTemplate, message, message};
}

// The payload stays empty; the item is carried by itemID instead, for the caller to look up.
BatchRenameError BatchRenameError::missingOriginal(const Uuid &itemID)
{
    return {Case::missingOriginal, {}, QStringLiteral("A selected item has no readable original."), itemID};
}

BatchRenameError BatchRenameError::unwritableDirectory(const QUrl &folder)
{
    const QString path = filePath(folder);
    return {Case::unwritableDirectory, path,
            QStringLiteral("The original\u2019s directory does not allow renaming files: ") + path};
}

BatchRenameError BatchRenameError::missingCaptureDate(const Uuid &itemID)
{
    return {Case::missingCaptureDate, {}, QStringLiteral("A selected item has no capture date for {date}."), itemID};
}

BatchRenameError BatchRenameError::conflictingReferences(const QUrl &file)
{
    const QString path = filePath(file);
    return {Case::conflictingReferences, path,
            QStringLiteral("References to the same original would give it different names: ") + path};
}

// The sentence shows just the file name, as in "Two files would become a.jpg.", while the payload
// keeps the full path.
BatchRenameError BatchRenameError::duplicateDestination(const QUrl &destination)
{
    const QString path = filePath(destination);
    return {Case::duplicateDestination, path,
            QStringLiteral("Two files would become ") + QFileInfo(path).fileName() + u'.'};
}

BatchRenameError BatchRenameError::destinationExists(const QUrl &destination)
{
    const QString path = filePath(destination);
    return {Case::destinationExists, path, QStringLiteral("A destination already exists: ") + path};
}

BatchRenameError BatchRenameError::changed(const QUrl &file)
{
    const QString path = filePath(file);
    return {Case::changed, path, QStringLiteral("The file changed after preview: ") + path};
}

BatchRenameError BatchRenameError::journalExists(const QUrl &journal, const QString &settledBy)
{
    const QString path = filePath(journal);
    return {Case::journalExists, path,
            QStringLiteral("An unfinished rename must be recovered first: ") + path +
                (settledBy.isEmpty() ? QString() : QStringLiteral("; ") + settledBy)};
}

BatchRenameError BatchRenameError::rotationPending(const QUrl &journal, bool unreadable,
                                                   const std::optional<QString> &catalogName,
                                                   const QString &waitingSettledBy)
{
    const QString path = filePath(journal);
    // An unreadable journal takes precedence: even with waitingSettledBy given, it falls through
    // to the text below.
    if (!unreadable && !waitingSettledBy.isEmpty())
        return {Case::journalExists, path,
                QStringLiteral("A write of rotation to these originals waits for their folders: ") + path +
                    QStringLiteral("; ") + waitingSettledBy};
    // For a readable journal and a catalog named Trips the text ends "save Trips first: " and the
    // path; without a name it says "the catalog".
    return {Case::journalExists, path,
            (unreadable ? QStringLiteral("An unfinished write to originals must be recovered first: ")
                        : QStringLiteral("A write of rotation to these originals waits for its catalog to be saved; save ") +
                              catalogName.value_or(QStringLiteral("the catalog")) + QStringLiteral(" first: ")) +
                path};
}

BatchRenameError BatchRenameError::invalidJournal(const QString &detail)
{
    return {Case::invalidJournal, detail, QStringLiteral("The rename recovery journal is invalid: ") + detail};
}

BatchRenameError BatchRenameError::moveFailed(const QString &message)
{
    return {Case::moveFailed, message, message};
}

// Both causes survive only in the sentence; the payload is the journal's path, where the recovery
// information remains.
BatchRenameError BatchRenameError::rollbackFailed(const QString &operation, const QString &rollback,
                                                  const QUrl &journal)
{
    const QString path = filePath(journal);
    return {Case::rollbackFailed, path,
            QStringLiteral("The rename failed (") + operation + QStringLiteral("), and automatic rollback also failed (") +
                rollback + QStringLiteral("). Recovery information remains at ") + path + u'.'};
}

BatchRenameError BatchRenameError::operationInProgress()
{
    return {Case::operationInProgress, {}, QStringLiteral("Another original-file rename is already running.")};
}

// Without a place the text stands as given and the payload is empty. Reconciling relies on this
// when it joins several finished descriptions into one error.
BatchRenameError BatchRenameError::unsettled(const QString &what, const std::optional<QUrl> &setAsideAt)
{
    if (!setAsideAt)
        return {Case::unsettled, {}, what};
    const QString path = filePath(*setAsideAt);
    return {Case::unsettled, path,
            what + QStringLiteral("; its journal, set aside, holds no rename back: ") + path};
}

QString renameErrorDescription(const std::exception &error)
{
    // The matching half of toStdString in the constructor, which writes UTF-8; a local 8-bit
    // reading could garble names outside ASCII.
    return QString::fromUtf8(error.what());
}

QString filePath(const QUrl &fileURL)
{
    return fileURL.isLocalFile() ? localFilePath(fileURL) : fileURL.path();
}

QString resolvedPath(const QUrl &fileURL)
{
    const QString standardized = standardizedPath(filePath(fileURL));
    const QFileInfo info(standardized);
    // Empty when nothing exists at the path, which is the normal case for a new name not yet
    // taken.
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty())
        return target;
    // Nothing there (yet): its folder may still be reached through a link.
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    // Only the last component may be missing; if the folder is missing too, the path is returned
    // with its links unresolved.
    if (folder.isEmpty())
        return standardized;
    // With /link pointing to /data, /link/new.jpg becomes /data/new.jpg. The root is handled
    // apart, since joining it would give "//new.jpg".
    return folder == QStringLiteral("/") ? u'/' + info.fileName() : folder + u'/' + info.fileName();
}

QUrl resolvedURL(const QUrl &fileURL)
{
    return QUrl::fromLocalFile(resolvedPath(fileURL));
}

// The last component is resolved as well, so a link and its target share one key, unlike in
// locationKey.
QString foldedPathKey(const QUrl &fileURL)
{
    return identityPath(resolvedPath(fileURL));
}

QString foldedName(const QUrl &fileURL)
{
    // An accented letter stored as one code point or as a letter plus combining mark gives the
    // same name; letter case still counts.
    return QFileInfo(filePath(fileURL)).fileName().normalized(QString::NormalizationForm_C);
}

// If /photos/a.jpg is a link to /store/b.jpg, this gives /photos/a.jpg where resolvedPath gives
// /store/b.jpg. The rollback depends on that to tell a move's source, temporary and new names
// apart by place.
QString locationKey(const QUrl &fileURL)
{
    const QFileInfo info(standardizedPath(filePath(fileURL)));
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    const QString parent = folder.isEmpty() ? info.path() : folder;
    return (parent == QStringLiteral("/") ? QString() : parent) + u'/' + info.fileName();
}

namespace BatchRenameOperationState {
namespace {

// Protects the flag alone and is not held while an operation runs, so a second caller is refused
// instead of blocked.
std::mutex lock;
bool active = false;

} // namespace

void runGuarded(const std::function<void()> &body)
{
    {
        const std::lock_guard guard(lock);
        // Thrown before Release exists, so a refused call cannot clear the flag of the operation
        // that is running. A guarded call made from within body is refused too, even on the same
        // thread.
        if (active)
            throw BatchRenameError::operationInProgress();
        active = true;
    }
    // Clears the flag in its destructor, so it is also reset when body throws; otherwise one
    // failed rename would block all later ones in the process.
    struct Release {
        ~Release()
        {
            const std::lock_guard guard(lock);
            active = false;
        }
    } release;
    body();
}

// A snapshot that may be outdated on return; only runGuarded tests and sets the flag in one step.
bool isActive()
{
    const std::lock_guard guard(lock);
    return active;
}

} // namespace BatchRenameOperationState

} // namespace pondlark
