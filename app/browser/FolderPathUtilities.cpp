// Folder, path and Trash utilities.
#include "browser/FolderPathUtilities.h"

#include "browser/PondlarkError.h"
#include "platform/Trash.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace pondlark {
namespace {

// Compares and rewrites folder paths and puts trashed items back. Comparison uses one form,
// standardized and then composed to NFC, so that a decomposed letter equals its composed twin;
// isSameOrDescendantPath and rebasedPath both rely on it. putBackFromTrash checks the disk before
// it moves anything, and its result can go straight to trashRestoreFailureText, where none means
// success and gives no text.
QString identityPath(const QString &path)
{
    return standardizedPath(path).normalized(QString::NormalizationForm_C);
}

} // namespace

QString productVersionDisplayName(const QString &version, const QString &label)
{
    QString title = QStringLiteral("Pondlark ") + version;
    if (!label.isEmpty())
        title += u' ' + label;
    return title;
}

std::optional<QString> validatedFolderName(const QString &text)
{
    // Only the ends are trimmed, so spaces inside a name stay. A name of nothing but spaces
    // becomes empty and is refused.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u':'))
        return std::nullopt;
    return trimmed;
}

bool isSameOrDescendantPath(const QString &path, const QString &ancestor)
{
    const QString candidate = identityPath(path);
    const QString base = identityPath(ancestor);
    if (candidate == base)
        return true;
    // The slash keeps siblings apart: with base /a, the path /a/b starts with "/a/" but /ab does
    // not. The root already ends in a slash, and a second one would search for "//".
    return candidate.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QString rebasedPath(const QString &path, const QString &from, const QString &to)
{
    const QString standardized = standardizedPath(path);
    // A path outside from is returned standardized but otherwise in place.
    if (!isSameOrDescendantPath(path, from))
        return standardized;
    const QString base = identityPath(from);
    const QString target = standardizedPath(to);
    // The cut below counts characters of base within candidate, so both must be in the same NFC
    // form; a decomposed spelling is longer and would be cut at the wrong place.
    const QString candidate = identityPath(path);
    if (candidate == base)
        return target;
    // The root ancestor keeps its "/", which belongs to the remainder then.
    const QString remainder = candidate.mid(base.endsWith(u'/') ? base.size() - 1 : base.size());
    // The remainder starts with "/": moving /a/b/c from /a/b to /x leaves "/c" and gives "/x/c". A
    // root target adds nothing, since "/" + "/c" would double the slash.
    return target == u"/" ? remainder : target + remainder;
}

bool containsOnlyHiddenEntries(const QStringList &entryNames)
{
    return std::ranges::all_of(entryNames, [](const QString &name) { return name.startsWith(u'.'); });
}

bool fileOrLinkExists(const QString &path)
{
    struct stat status {};
    // lstat looks at a link itself and not at its target. Any failure of the call reads as not
    // existing.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

std::optional<TrashPutBackFailure> putBackFromTrash(const QString &trashedPath, const QString &originalPath)
{
    using Kind = TrashPutBackFailure::Kind;
    const QString trashed = standardizedPath(trashedPath);
    const QString original = standardizedPath(originalPath);
    // The order of the checks decides which reason is reported when several apply; a missing
    // trashed item comes first.
    if (!fileOrLinkExists(trashed))
        return TrashPutBackFailure{Kind::trashedItemMissing, {}};
    if (fileOrLinkExists(original))
        return TrashPutBackFailure{Kind::originalLocationOccupied, {}};
    // The parent folder is required, not created. A symbolic link to a folder passes, as isDir
    // follows links.
    if (!QFileInfo(QFileInfo(original).path()).isDir())
        return TrashPutBackFailure{Kind::originalParentMissing, {}};
    if (const std::optional<MoveFailure> failure = Trash::putBack(trashed, original)) {
        // Taken between the check and the move: still occupied, and nothing was replaced.
        if (failure->errorNumber == EEXIST || failure->errorNumber == ENOTEMPTY)
            return TrashPutBackFailure{Kind::originalLocationOccupied, {}};
        return TrashPutBackFailure{Kind::moveFailed, failure->description};
    }
    return std::nullopt;
}

std::optional<QString> trashRestoreFailureText(const std::optional<TrashPutBackFailure> &outcome)
{
    if (!outcome)
        return std::nullopt;
    switch (outcome->kind) {
    case TrashPutBackFailure::Kind::trashedItemMissing:
        return QStringLiteral("The Trash may have been emptied.");
    case TrashPutBackFailure::Kind::originalLocationOccupied:
        return QStringLiteral(
            "Something already exists at its original location. Its files are still in the Trash.");
    case TrashPutBackFailure::Kind::originalParentMissing:
        return QStringLiteral(
            "Its original parent folder no longer exists. Its files are still in the Trash.");
    case TrashPutBackFailure::Kind::moveFailed:
        // Only this kind carries a description of its own; the others use fixed sentences.
        return outcome->errorDescription + QStringLiteral(" Its files are still in the Trash.");
    }
    return std::nullopt;
}

} // namespace pondlark
