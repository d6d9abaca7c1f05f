// The journal goes through the kit's JSON coder like the rename journal: dates as seconds since
// 2001, UUIDs in upper case, keys sorted.
#include "maintenance/WriteRotationRecords.h"

#include "items/BrowserItem.h"
#include "platform/FileValues.h"
#include "platform/OrientationTag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <set>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace pondlark {
namespace {

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// ---- Errors and texts

WriteRotationError WriteRotationError::journalExists(const QString &journalPath, const QString &settledBy)
{
    // settledBy follows the path after a semicolon. When it is empty the separator goes too, so
    // the text ends with the path itself.
    return {Case::journalExists, QStringLiteral("An unfinished write to originals must be recovered first: ") + journalPath +
                                     (settledBy.isEmpty() ? QString() : QStringLiteral("; ") + settledBy)};
}
// Shares the journalExists case, so code that looks at kind() handles a waiting rename like an
// unfinished write, and only the text tells them apart. An absent and an empty catalog name both
// read as "the catalog".
WriteRotationError WriteRotationError::renamePending(const QString &journalPath, const std::optional<QString> &catalogName)
{
    return {Case::journalExists, QStringLiteral("A rename of these originals waits for its catalog to be saved; save ") +
                                     (catalogName && !catalogName->isEmpty() ? *catalogName : QStringLiteral("the catalog")) +
                                     QStringLiteral(" first: ") + journalPath};
}
WriteRotationError WriteRotationError::invalidJournal(const QString &text)
{
    return {Case::invalidJournal, QStringLiteral("The rotation recovery journal is invalid: ") + text};
}
WriteRotationError WriteRotationError::changedSincePreview(const QString &filePath)
{
    return {Case::changedSincePreview, QStringLiteral("The file changed after the review was prepared: ") + nameOf(filePath)};
}
WriteRotationError WriteRotationError::backupFailed(const QString &filePath, const QString &text)
{
    return {Case::backupFailed, QStringLiteral("Could not back up ") + nameOf(filePath) + QStringLiteral(": ") + text};
}
WriteRotationError WriteRotationError::backupMismatch(const QString &filePath)
{
    return {Case::backupMismatch,
            QStringLiteral("The backup copy of ") + nameOf(filePath) + QStringLiteral(" does not match the original.")};
}
WriteRotationError WriteRotationError::restoreFailed(const QString &filePath, const QString &text)
{
    return {Case::restoreFailed,
            QStringLiteral("Could not restore ") + nameOf(filePath) + QStringLiteral(" from its backup: ") + text};
}
WriteRotationError WriteRotationError::operationInProgress()
{
    return {Case::operationInProgress, QStringLiteral("Another write to original files is already running.")};
}

// Joins the damaged entries into one line, such as "a.jpg (reason; its backup is at /b/a.jpg),
// c.jpg (reason)". Each copy's path is added on its own condition, so an entry may name both
// copies, one or none. With no damaged entries the result is an empty string.
QString WriteRotationRecovery::leftAloneText() const
{
    QStringList names;
    for (const Damaged &entry : damaged) {
        QString text = QFileInfo(entry.filePath).fileName() + QStringLiteral(" (") + entry.reason;
        if (!entry.backupPath.isEmpty())
            text += QStringLiteral("; its backup is at ") + entry.backupPath;
        if (!entry.stagedPath.isEmpty())
            text += QStringLiteral("; the copy being written is at ") + entry.stagedPath;
        names << text + u')';
    }
    return names.join(QStringLiteral(", "));
}

QString orientationUnreadableText(const QString &path)
{
    return QStringLiteral("Could not read ") + nameOf(path) + QStringLiteral(" as an image.");
}
QString orientationUnsupportedTypeText(const QString &path)
{
    return nameOf(path) + QStringLiteral(" is not a format whose orientation tag Pondlark can write.");
}
QString orientationWriteFailedText(const QString &path, const QString &message)
{
    return QStringLiteral("Could not write ") + nameOf(path) + QStringLiteral(": ") + message;
}
QString orientationVerificationFailedText(const QString &path, const QString &message)
{
    return QStringLiteral("The written file ") + nameOf(path) + QStringLiteral(" did not verify: ") + message;
}

QString writeRotationSkipDescription(WriteRotationSkipReason reason)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a newly added reason that lacks its text. The return after the switch serves only a
    // value outside the enumerators.
    switch (reason) {
    case WriteRotationSkipReason::nothingToWrite:
        return QStringLiteral("No rotation or flip in the catalog; nothing to write.");
    case WriteRotationSkipReason::catalogNotSaved:
        return QStringLiteral("Save the catalog first.");
    case WriteRotationSkipReason::missingOriginal:
        return QStringLiteral("The original file is missing or offline.");
    case WriteRotationSkipReason::unsupportedFormat:
        return QStringLiteral("Only JPEG, TIFF, PNG and HEIC carry an orientation tag Pondlark can write (RAW is "
                              "skipped; no sidecars are written).");
    case WriteRotationSkipReason::unreadable:
        return QStringLiteral("The file could not be read as an image.");
    case WriteRotationSkipReason::readOnly:
        return QStringLiteral("The file is read-only.");
    case WriteRotationSkipReason::duplicateOriginal:
        return QStringLiteral("More than one selected item points at this file.");
    case WriteRotationSkipReason::symbolicLink:
        return QStringLiteral("The file is a symbolic link; Pondlark does not write through links.");
    case WriteRotationSkipReason::mirrorNotShowable:
        return QStringLiteral("A HEIC with more than 8 bits per channel cannot be shown flipped; the flip is not "
                              "written.");
    }
    return {};
}

// ---- Facts and plan

std::optional<WriteRotationFileFacts> WriteRotationFileFacts::collect(const QString &path)
{
    // Both spellings are needed below: the cleaned name shows whether the name itself is a link,
    // while the canonical one is the file that would be read and written. Cleaning also drops a
    // trailing slash, with which lstat would follow a link instead of describing it.
    const QString cleaned = QDir::cleanPath(path);
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    // Qt gives an empty canonical path when nothing exists there, which includes a link whose
    // target is gone. The plan then finds no facts for the item and reports its original as
    // missing.
    if (canonical.isEmpty())
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(canonical);
    struct stat status {};
    // Folders, devices and pipes end here, so whatever gets facts is a regular file.
    if (::stat(encoded.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // The name itself, not what it leads to: links in the folders above it only spell the folder
    // another way, a link at the name leads to another file.
    struct stat name {};
    if (::lstat(QFile::encodeName(cleaned).constData(), &name) != 0)
        return std::nullopt;
    const FileValues values = readFileValues(canonical);
    if (!values.sizeBytes || !values.modifiedAt)
        return std::nullopt;
    WriteRotationFileFacts facts;
    facts.canonicalPath = canonical;
    // These answers are permissions at this moment, asked of the system rather than worked out
    // from mode bits. They can change before a write begins, so they serve the plan and do not
    // replace handling an error when the file is written.
    facts.isReadable = ::access(encoded.constData(), R_OK) == 0;
    facts.isWritable = ::access(encoded.constData(), W_OK) == 0;
    // Putting another file at a name changes the folder, not the file, so it takes write and
    // search permission on the folder. A writable file in a locked folder is therefore possible,
    // and an entry's inPlace is meant for that case.
    facts.directoryIsWritable =
        ::access(QFile::encodeName(QFileInfo(canonical).absolutePath()).constData(), W_OK | X_OK) == 0;
    facts.hasOtherLinks = status.st_nlink > 1;
    facts.isSymbolicLink = S_ISLNK(name.st_mode);
    // An unreadable file keeps an absent orientation and canShowMirrored at its default of true.
    // That default decides nothing in build, which turns such a file away as unreadable before it
    // looks at mirroring.
    if (facts.isReadable) {
        facts.orientation = OrientationTag::read(canonical);
        facts.canShowMirrored = OrientationTag::canShowMirrored(canonical);
    }
    facts.size = *values.sizeBytes;
    facts.modified = *values.modifiedAt;
    // When no identity comes back from the path, one is made from the device and inode numbers of
    // the stat above, so collected facts carry an identity in either case.
    facts.identity = FileIdentity::of(encoded).value_or(
        FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)});
    return facts;
}

// Each item meets the tests in a fixed order and the first that fails gives its one reason, so
// moving a test changes what the user is told. Items that pass become candidates; a second pass
// then takes out those that share a file. Since everything comes from the arguments, the result is
// only as fresh as the facts handed in.
WriteRotationPlan WriteRotationPlan::build(const std::vector<BrowserItem> &items, bool catalogIsSaved,
                                           const std::map<QString, WriteRotationFileFacts> &facts)
{
    WriteRotationPlan plan;
    // Item IDs by the canonical path they reach, so two items that spell one file differently, for
    // instance through a linked folder, fall into the same group.
    std::map<QString, std::vector<Uuid>> groups;
    for (const BrowserItem &item : items) {
        // An item without a URL has no path at all, while a URL that is not a local file gives an
        // empty one. The empty path passes the !ownPath test below, so it is left to the lookup in
        // the facts to turn it away.
        const std::optional<QString> ownPath =
            item.fileURL ? std::optional<QString>((*item.fileURL).toLocalFile()) : std::nullopt;
        const auto skip = [&](WriteRotationSkipReason reason) {
            plan.skipped.push_back({item.id, item.title, ownPath, reason});
        };
        // The remainder is taken before the narrowing to int, so a large turn cannot overflow: 450
        // becomes 90 and 720 becomes 0. A negative turn keeps its sign here, -90 staying -90, and
        // is left for normalizedCatalogRotation to bring into range.
        const int rotation = normalizedCatalogRotation(int(item.rotationDegrees % 360));
        // Tested ahead of the unsaved catalog, so an item without a turn is reported as having
        // nothing to write even when the catalog has changes. A full turn of 360 counts as none.
        if (rotation == 0 && !item.isFlippedHorizontally && !item.isFlippedVertically) {
            skip(WriteRotationSkipReason::nothingToWrite);
            continue;
        }
        if (!catalogIsSaved) {
            skip(WriteRotationSkipReason::catalogNotSaved);
            continue;
        }
        if (!ownPath || item.originalStatus != BrowserItemOriginalStatus::available) {
            skip(WriteRotationSkipReason::missingOriginal);
            continue;
        }
        // The facts are keyed by the cleaned path, not the canonical one, so whoever fills the map
        // must clean the path in the same way. A key spelled otherwise makes a present file look
        // missing.
        const auto found = facts.find(QDir::cleanPath(*ownPath));
        if (found == facts.end()) {
            skip(WriteRotationSkipReason::missingOriginal);
            continue;
        }
        const WriteRotationFileFacts &fileFacts = found->second;
        // The name decides here; the writer checks the content's type again.
        if (!OrientationTag::isWritableExtension(QFileInfo(*ownPath).suffix().toLower())) {
            skip(WriteRotationSkipReason::unsupportedFormat);
            continue;
        }
        // The range has to be checked before the conversion below, because EXIF defines only the
        // values 1 to 8. A tag of 0 or 9 is treated like a file without a readable tag.
        if (!fileFacts.isReadable || !fileFacts.orientation || *fileFacts.orientation < 1 ||
            *fileFacts.orientation > 8) {
            skip(WriteRotationSkipReason::unreadable);
            continue;
        }
        const FileOrientation current = fileOrientationFromEXIF(*fileFacts.orientation);
        // Left out like a read-only file, yet still one of the items that reach the file: the
        // file's own item is not written under another selected item's record either.
        if (fileFacts.isSymbolicLink) {
            skip(WriteRotationSkipReason::symbolicLink);
            // Say one item points at a.jpg and another at a link to it. The link's item is skipped
            // here but still counts, so the group holds two IDs and the a.jpg item is later moved
            // to duplicateOriginal. The link's item is no candidate, so it is not listed a second
            // time.
            groups[fileFacts.canonicalPath].push_back(item.id);
            continue;
        }
        if (!fileFacts.isWritable) {
            skip(WriteRotationSkipReason::readOnly);
            continue;
        }
        // The catalog's turn comes on top of the tag the file already has; it does not replace it.
        // A file with tag 3, shown turned by 180 degrees, and a catalog turn of 180 come out
        // upright as tag 1.
        const FileOrientation wanted = current.applying(
            FileOrientation::fromCatalog(rotation, item.isFlippedHorizontally, item.isFlippedVertically));
        // What counts is the combined result, not the item's flips. A file already mirrored can be
        // held back for a plain rotation, and one flip of a mirrored file can cancel the mirror
        // and pass.
        if (wanted.mirrored && !fileFacts.canShowMirrored) {
            skip(WriteRotationSkipReason::mirrorNotShowable);
            continue;
        }
        WriteRotationCandidate candidate;
        candidate.itemID = item.id;
        candidate.title = item.title;
        candidate.filePath = fileFacts.canonicalPath;
        candidate.currentOrientation = current;
        candidate.newOrientation = wanted;
        candidate.catalogRotation = rotation;
        candidate.flippedHorizontally = item.isFlippedHorizontally;
        candidate.flippedVertically = item.isFlippedVertically;
        // Size, date and identity are carried along as they were when the facts were collected, so
        // that a later step can tell whether the file at this path is still the one the plan was
        // made from.
        candidate.observedSize = fileFacts.size;
        candidate.observedModified = fileFacts.modified;
        candidate.observedIdentity = fileFacts.identity;
        candidate.directoryIsWritable = fileFacts.directoryIsWritable;
        candidate.hasOtherLinks = fileFacts.hasOtherLinks;
        plan.candidates.push_back(candidate);
        groups[fileFacts.canonicalPath].push_back(item.id);
    }
    // When several items reach one file none of them wins: all their candidates are dropped, since
    // each may ask for a different turn and the file has only one tag.
    std::set<Uuid> duplicates;
    for (const auto &[path, ids] : groups)
        if (ids.size() > 1)
            duplicates.insert(ids.begin(), ids.end());
    if (duplicates.empty())
        return plan;
    std::vector<WriteRotationCandidate> kept;
    // Duplicates are appended after the items skipped in the first pass, so skipped does not
    // follow the session's order throughout, while the kept candidates do. Their entry names the
    // canonical path, where the earlier ones name the item's own path.
    for (const WriteRotationCandidate &candidate : plan.candidates) {
        if (duplicates.count(candidate.itemID))
            plan.skipped.push_back(
                {candidate.itemID, candidate.title, candidate.filePath, WriteRotationSkipReason::duplicateOriginal});
        else
            kept.push_back(candidate);
    }
    plan.candidates = std::move(kept);
    return plan;
}

// ---- Journal

namespace {

using JSON = OperationJournalJSON;

std::string urlText(const QString &path, bool folder = false)
{
    return JSON::fileURLText(path, folder);
}

QString pathAt(const JSONObjectReader &reader, std::string_view key)
{
    return JSON::pathAt(reader, key);
}

// These words are the stored format. entryAt compares against this same function, so changing one
// makes journals already on disk unreadable. A new state needs its word here and a place in
// entryAt's list, or a journal that holds it is refused.
const char *stateText(WriteRotationEntryState state)
{
    switch (state) {
    case WriteRotationEntryState::planned:
        return "planned";
    case WriteRotationEntryState::backedUp:
        return "backedUp";
    case WriteRotationEntryState::staged:
        return "staged";
    case WriteRotationEntryState::replacing:
        return "replacing";
    case WriteRotationEntryState::done:
        return "done";
    }
    return "planned";
}

// Stored words as well, matched again in WriteRotationJournal::decoded, whose list of candidates
// must grow together with this switch.
const char *locationText(WriteRotationBackupLocation location)
{
    switch (location) {
    case WriteRotationBackupLocation::besideOriginals:
        return "besideOriginals";
    case WriteRotationBackupLocation::applicationSupport:
        return "applicationSupport";
    case WriteRotationBackupLocation::mixed:
        return "mixed";
    }
    return "besideOriginals";
}

// The counterpart of entryAt: a key added or renamed here must change there too, or the value is
// lost or the journal refused. An absent hash or identity leaves its key out, which entryAt reads
// back as absent, so "not recorded yet" survives the round trip.
CatalogJSONValue entryValue(const WriteRotationJournalEntry &entry)
{
    JSONObjectWriter writer(JSON::encoder());
    writer.setString("backupURL", urlText(entry.backupPath));
    writer.setInteger("catalogRotation", entry.catalogRotation);
    writer.setInteger("currentOrientation", entry.currentOrientation);
    if (entry.identity)
        writer.set("fileIdentity", JSON::identityValue(*entry.identity));
    writer.setString("fileURL", urlText(entry.filePath));
    writer.setBool("flippedHorizontally", entry.flippedHorizontally);
    writer.setBool("flippedVertically", entry.flippedVertically);
    writer.setBool("inPlace", entry.inPlace);
    writer.setUuid("itemID", entry.itemID);
    writer.setInteger("newOrientation", entry.newOrientation);
    if (entry.originalSHA256)
        writer.setString("originalSHA256", entry.originalSHA256->toStdString());
    writer.setInteger("originalSize", entry.originalSize);
    if (entry.stagedSHA256)
        writer.setString("stagedSHA256", entry.stagedSHA256->toStdString());
    // The key differs from the field's name, stagedIdentity, and entryAt asks for this same
    // spelling. A mismatch would raise no error, because the key is optional; the identity would
    // just read as absent.
    if (entry.stagedIdentity)
        writer.set("stagedFileIdentity", JSON::identityValue(*entry.stagedIdentity));
    writer.setInteger("stagedSize", entry.stagedSize);
    if (entry.stagedTailSHA256)
        writer.setString("stagedTailSHA256", entry.stagedTailSHA256->toStdString());
    writer.setInteger("stagedTailSize", entry.stagedTailSize);
    writer.setString("stagedURL", urlText(entry.stagedPath));
    writer.setString("state", std::string(stateText(entry.state)));
    writer.setString("title", entry.title.toStdString());
    if (entry.writtenSHA256)
        writer.setString("writtenSHA256", entry.writtenSHA256->toStdString());
    writer.setInteger("writtenSize", entry.writtenSize);
    return writer.finish();
}

// The range is checked on the 64-bit value, before the narrowing: 4294967297 would otherwise
// shrink to 1 on the usual platforms and pass for a valid orientation.
int orientationAt(const JSONObjectReader &reader, std::string_view key)
{
    const std::int64_t value = reader.requiredInteger(key);
    if (value < 1 || value > 8)
        JSON::corrupted(reader.pathTo(key), "Orientation value out of range.");
    return int(value);
}

// Keys that every entry has from the start are required; sizes, hashes and identities are
// optional, since an entry may be stored before they are known. A missing or malformed required
// value throws, and decoded turns that into invalidJournal for the whole journal, so no entry is
// dropped silently.
WriteRotationJournalEntry entryAt(const CatalogJSONValue &value, const JSONCodingPath &path)
{
    const JSONObjectReader reader(value, path, JSON::decoder());
    WriteRotationJournalEntry entry;
    entry.itemID = reader.requiredUuid("itemID");
    entry.title = QString::fromStdString(reader.requiredString("title"));
    entry.filePath = pathAt(reader, "fileURL");
    entry.backupPath = pathAt(reader, "backupURL");
    entry.stagedPath = pathAt(reader, "stagedURL");
    entry.currentOrientation = orientationAt(reader, "currentOrientation");
    entry.newOrientation = orientationAt(reader, "newOrientation");
    entry.catalogRotation = int(reader.requiredInteger("catalogRotation"));
    entry.flippedHorizontally = reader.requiredBool("flippedHorizontally");
    entry.flippedVertically = reader.requiredBool("flippedVertically");
    entry.inPlace = reader.requiredBool("inPlace");
    entry.originalSize = reader.optionalInteger("originalSize");
    if (const auto hash = reader.optionalString("originalSHA256"))
        entry.originalSHA256 = QString::fromStdString(*hash);
    entry.identity = JSON::optionalIdentityAt(reader, "fileIdentity");
    entry.stagedIdentity = JSON::optionalIdentityAt(reader, "stagedFileIdentity");
    entry.stagedSize = reader.optionalInteger("stagedSize");
    if (const auto hash = reader.optionalString("stagedSHA256"))
        entry.stagedSHA256 = QString::fromStdString(*hash);
    entry.stagedTailSize = reader.optionalInteger("stagedTailSize");
    if (const auto hash = reader.optionalString("stagedTailSHA256"))
        entry.stagedTailSHA256 = QString::fromStdString(*hash);
    entry.writtenSize = reader.optionalInteger("writtenSize");
    if (const auto hash = reader.optionalString("writtenSHA256"))
        entry.writtenSHA256 = QString::fromStdString(*hash);
    const std::string state = reader.requiredString("state");
    bool known = false;
    for (const auto candidate : {WriteRotationEntryState::planned, WriteRotationEntryState::backedUp,
                                 WriteRotationEntryState::staged, WriteRotationEntryState::replacing,
                                 WriteRotationEntryState::done})
        if (state == stateText(candidate)) {
            entry.state = candidate;
            known = true;
        }
    // An unknown word is an error rather than a fall back to planned, the field's default. That
    // default would claim that the original had not been touched yet, when the entry may be much
    // further on.
    if (!known)
        JSON::corrupted(reader.pathTo("state"), "Cannot initialize EntryState from invalid String value " + state);
    return entry;
}

} // namespace

// The entries' list stands in the root object at depth 1, so an entry's own lines are indented
// by two levels; a JSON text holds no raw line break but those of the layout.
std::string WriteRotationJournalText::entryText(const WriteRotationJournalEntry &entry)
{
    return JSON::listElementText(entryValue(entry));
}

// Encodes the journal once with an empty list of entries and cuts that text in two at the list,
// then encodes each entry on its own. Later changes to the journal are not seen: an entry's new
// text must be handed in through setEntryText, and a change to any other field needs a new object.
WriteRotationJournalText::WriteRotationJournalText(const WriteRotationJournal &journal)
{
    JSONObjectWriter writer(JSON::encoder());
    std::vector<std::string> folders;
    // The flag marks these URLs as folders; decoded passes the same flag when it turns them back
    // into paths.
    for (const QString &folder : journal.backupFolders)
        folders.push_back(urlText(folder, true));
    writer.setStringArray("backupFolders", folders);
    writer.setString("backupLocation", std::string(locationText(journal.backupLocation)));
    if (journal.catalogIdentity)
        writer.set("catalogIdentity", JSON::identityValue(*journal.catalogIdentity));
    if (journal.catalogURL)
        writer.setString("catalogURL", JSON::fileURLText(*journal.catalogURL));
    writer.setDate("createdAt", journal.createdAt);
    // A placeholder that must stay, empty and under this key: it marks the spot where the text is
    // split and the entries' texts go in.
    writer.set("entries", CatalogJSONValue::array({}));
    writer.setUuid("operationID", journal.operationID);
    // Written only when true, and a missing key is read as false. A journal that is not settled
    // therefore carries no trace of the flag; waitsForFiles below works the same way.
    if (journal.settled)
        writer.setBool("settled", true);
    if (journal.undoes)
        writer.setUuid("undoesOperationID", *journal.undoes);
    writer.setInteger("version", journal.version);
    if (journal.waitsForFiles)
        writer.setBool("waitsForFiles", true);
    // The list's closing bracket belongs to neither piece, which is why assemble adds it between
    // the elements and the tail.
    std::tie(head_, tail_) = JSON::splitAtEmptyList(JSON::text(writer.finish()).toStdString(), "entries");
    entries_.reserve(journal.entries.size());
    for (const WriteRotationJournalEntry &entry : journal.entries)
        entries_.push_back(entryText(entry));
}

// Clearing rather than replacing the string lets a caller that assembles again and again reuse its
// buffer. The predicate receives an entry's index in the journal, and an empty one keeps them all.
void WriteRotationJournalText::assemble(std::string &out, const std::function<bool(std::size_t)> &keeps) const
{
    out.clear();
    out += head_;
    JSON::appendListElements(out, entries_, keeps);
    out += ']';
    out += tail_;
}

// Goes through the same pieces a run uses, so the two ways of producing a journal's text cannot
// drift apart.
QByteArray WriteRotationJournal::encoded() const
{
    std::string text;
    WriteRotationJournalText(*this).assemble(text);
    return QByteArray::fromStdString(text);
}

// Gives back either a complete journal or an invalidJournal error: whatever standard exception the
// parser, the readers or entryAt raise is turned into that one type, so callers need not know the
// JSON layer's errors.
WriteRotationJournal WriteRotationJournal::decoded(const QByteArray &bytes)
{
    WriteRotationJournal journal;
    try {
        const CatalogJSONValue value = parseCatalogJSON(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const JSONObjectReader reader(value, {}, JSON::decoder());
        // Checked before the other keys, so a journal of another version is refused for its
        // version and not for some key it lacks. The version field is not assigned, because its
        // default of 1 is the one value that gets past this line.
        if (reader.requiredInteger("version") != 1)
            throw WriteRotationError::invalidJournal(QStringLiteral("unsupported journal version"));
        journal.operationID = reader.requiredUuid("operationID");
        journal.undoes = reader.optionalUuid("undoesOperationID");
        journal.settled = reader.optionalBool("settled").value_or(false);
        journal.waitsForFiles = reader.optionalBool("waitsForFiles").value_or(false);
        journal.createdAt = reader.requiredDate("createdAt");
        journal.catalogURL = JSON::optionalURLAt(reader, "catalogURL");
        journal.catalogIdentity = JSON::optionalIdentityAt(reader, "catalogIdentity");
        const std::string location = reader.requiredString("backupLocation");
        bool known = false;
        for (const auto candidate : {WriteRotationBackupLocation::besideOriginals,
                                     WriteRotationBackupLocation::applicationSupport, WriteRotationBackupLocation::mixed})
            if (location == locationText(candidate)) {
                journal.backupLocation = candidate;
                known = true;
            }
        // As with an entry's state, an unknown word is refused instead of leaving the default
        // besideOriginals standing.
        if (!known)
            JSON::corrupted(reader.pathTo("backupLocation"),
                      "Cannot initialize WriteRotationBackupLocation from invalid String value " + location);
        for (const std::string &folder : reader.requiredStringArray("backupFolders"))
            journal.backupFolders.push_back(JSON::pathOfURLText(reader, "backupFolders", folder, true));
        journal.entries = json::decodeEach(reader.require("entries"), reader.pathTo("entries"), entryAt);
    } catch (const WriteRotationError &) {
        // WriteRotationError is itself a std::exception, so this handler must come first. Without
        // it the version error would be wrapped once more by the next one and say twice that the
        // journal is invalid.
        throw;
    } catch (const std::exception &error) {
        throw WriteRotationError::invalidJournal(QString::fromUtf8(error.what()));
    }
    return journal;
}

} // namespace pondlark
