// The tests and appliers of the several overlapping names a record gives its original: the HFS
// path, POSIX copies, the full and the shortened file name, and the volume name.
#include "legacy/IViewCatalogParser.h"

#include "items/BrowserText.h"

#include <map>

namespace pondlark {

namespace {

// Accented letters and the digits of other scripts fail, which QChar's own letter test would let
// through.
bool isASCIILetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

bool firstPartPasses(const QString &part)
{
    return !part.isEmpty() && isASCIILetterOrDigit(part.front()) && !detail::IViewCatalogParserSteps::containsNonPrintableASCII(part);
}

// "Photos/2004/" gives "2004"; an empty text or one of slashes alone gives nothing.
std::optional<QString> lastNonEmptySlashPart(const QString &text)
{
    const QStringList parts = text.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.last();
}

// Without the dot: "a.tar.gz" gives "gz". A name with no dot and one ending in a dot both give an
// empty string.
QString pathExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// Unicode scalar order after canonical normalisation.
bool scalarLess(const QString &left, const QString &right)
{
    // Normalising first makes composed and decomposed spellings of a name compare equal. Comparing
    // code points instead of UTF-16 units puts characters stored as surrogate pairs behind the
    // whole basic plane.
    const QList<uint> a = left.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> b = right.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

bool detail::IViewCatalogParserSteps::endsInMediaExtension(const QString &text)
{
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // Only the text is lowered, so "scan.JPG" matches an entry "jpg", and entries of
    // mediaExtensions() have to be in lower case.
    const QString extension = text.mid(dot + 1).toLower();
    for (const QString &known : mediaExtensions())
        if (extension == known)
            return true;
    return false;
}

// The weaker test, for paths standing where an indexed record keeps them: "Disk:a.jpg" passes here
// but fails isPlausibleHFSPathCandidate, which wants three parts and a media extension because the
// scan tries paths at arbitrary offsets. Empty parts do not count in either test.
bool detail::IViewCatalogParserSteps::looksLikeHFSPath(const QString &text)
{
    const QStringList parts = text.split(u':', Qt::SkipEmptyParts);
    return parts.size() >= 2 && firstPartPasses(parts.front()) && !containsASCIIControl(text);
}

bool detail::IViewCatalogParserSteps::isPlausibleHFSPathCandidate(const QString &text)
{
    const QStringList parts = text.split(u':', Qt::SkipEmptyParts);
    return parts.size() >= 3 && firstPartPasses(parts.front()) && endsInMediaExtension(parts.back()) &&
           !containsASCIIControl(text);
}

// "Disk:Photos:a.jpg" gives "Disk" and "Photos/a.jpg". A single part is taken as the volume and
// leaves the relative path empty.
std::pair<std::optional<QString>, QString> detail::IViewCatalogParserSteps::splitHFSPath(const QString &text)
{
    QStringList parts = text.split(u':', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {std::nullopt, QString()};
    QString volume = parts.takeFirst();
    return {std::move(volume), parts.join(u'/')};
}

void detail::IViewCatalogParserSteps::applyHFSPath(const QString &text, IViewCatalogRecord &record)
{
    auto [volume, relative] = splitHFSPath(text);
    record.hfsPath = text;
    record.volumeName = std::move(volume);
    // Read from relative before the next line moves it away. For a path of only a volume, filename
    // is unset while posixPath is set but empty.
    record.filename = lastNonEmptySlashPart(relative);
    record.posixPath = std::move(relative);
}

void detail::IViewCatalogParserSteps::applyPOSIXPath(const QString &text, IViewCatalogRecord &record)
{
    // applyHFSPath sets both fields, so a POSIX copy cannot replace what an HFS path gave. Without
    // an HFS path the latest copy wins, but the file name stays that of the first one that had a
    // name.
    if (text.isEmpty() || (record.hfsPath && record.posixPath))
        return;
    record.posixPath = text;
    if (!record.filename)
        record.filename = lastNonEmptySlashPart(text);
}

bool detail::IViewCatalogParserSteps::isPlausibleShortName(const QString &text, bool colonAllowed)
{
    return !text.isEmpty() && scalarCount(text) <= 512 && !text.contains(u'/') &&
           (colonAllowed || !text.contains(u':')) && !containsControlOrReplacement(text);
}

bool detail::IViewCatalogParserSteps::isPlausibleMediaFilename(const QString &text)
{
    return !text.isEmpty() && !text.contains(u'/') && !text.contains(u':') && !containsNonPrintableASCII(text) &&
           endsInMediaExtension(text);
}

// "Holiday pictur#1A2B.jpg" passes: at most 31 characters, and behind the last # four to eight
// digits or capitals A to F, followed by a dot or the end. "Song #12.jpg" fails with a run of two,
// and lower-case hex ends the run early.
bool detail::IViewCatalogParserSteps::isTruncatedMacName(const QString &text)
{
    if (scalarCount(text) > 31)
        return false;
    const qsizetype hash = text.lastIndexOf(u'#');
    if (hash < 0)
        return false;
    qsizetype run = 0;
    qsizetype i = hash + 1;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            break;
        ++run;
    }
    return run >= 4 && run <= 8 && (i == text.size() || text[i] == u'.');
}

// Expects the record's own path to be applied already. With an HFS path the fields serve only to
// restore a shortened file name; without one they fill the gaps.
void detail::IViewCatalogParserSteps::applyTLVFields(const RecordTLVFields &fields, const std::optional<QString> &fallbackName,
                                        IViewCatalogRecord &record)
{
    if (record.hfsPath) {
        if (!record.filename || !isTruncatedMacName(*record.filename))
            return;
        // This refers into the record itself, so shortFilename has to be copied from it before
        // filename is overwritten below.
        const QString &shortName = *record.filename;
        const QString prefix = lowercasedText(shortName.left(shortName.lastIndexOf(u'#')));
        const QString extension = lowercasedText(pathExtension(shortName));
        // The order is the preference: the full file name field first, then the last part of the
        // POSIX copy.
        std::vector<QString> candidates;
        if (fields.fullFilename)
            candidates.push_back(*fields.fullFilename);
        if (fields.posixPath)
            if (const auto last = lastNonEmptySlashPart(*fields.posixPath))
                candidates.push_back(*last);
        for (const QString &candidate : candidates) {
            if (equalIgnoringCase(candidate, shortName) || !isPlausibleShortName(candidate, true))
                continue;
            const QString lowered = lowercasedText(candidate);
            // For "Holiday pictur#1A2B.jpg" the candidate "Holiday pictures.JPG" fits: it starts
            // with "holiday pictur" and has the same extension, ignoring case.
            if (!lowered.startsWith(prefix) || lowercasedText(pathExtension(candidate)) != extension)
                continue;
            record.shortFilename = shortName;
            record.filename = candidate;
            if (record.posixPath) {
                // Splitting keeps empty parts, so the list has at least one entry and last() is
                // valid. hfsPath keeps the shortened name.
                QStringList parts = record.posixPath->split(u'/');
                parts.last() = candidate;
                record.posixPath = parts.join(u'/');
            }
            return;
        }
        return;
    }
    // The POSIX copy goes first because it may supply the file name too; the full name field and
    // then fallbackName are used only if it did not.
    if (fields.posixPath)
        applyPOSIXPath(*fields.posixPath, record);
    if (!record.filename)
        record.filename = fields.fullFilename ? fields.fullFilename : fallbackName;
    if (!record.volumeName)
        record.volumeName = fields.volumeName;
}

// Names differing only in case form one group, and the most frequent spelling replaces the others:
// three "Disk" and one "DISK" all become "Disk". On a tie the lower code points win, so "DISK"
// beats "Disk". Returns one name for each group.
QStringList detail::IViewCatalogParserSteps::unifyVolumeNames(std::vector<IViewCatalogRecord> &records)
{
    std::unordered_map<QString, std::map<QString, std::int64_t>> spellings;
    for (const IViewCatalogRecord &record : records)
        if (record.volumeName)
            ++spellings[caseFoldedText(*record.volumeName)][*record.volumeName];
    std::unordered_map<QString, QString> winners;
    QStringList names;
    for (const auto &[key, counts] : spellings) {
        const QString *best = nullptr;
        std::int64_t bestCount = 0;
        for (const auto &[spelling, count] : counts)
            if (!best || count > bestCount || (count == bestCount && scalarLess(spelling, *best))) {
                best = &spelling;
                bestCount = count;
            }
        winners.emplace(key, *best);
        names.append(*best);
    }
    // A second pass, since a winner is known only after all records are counted. Each folded name
    // was entered by the first loop, so at() finds it.
    for (IViewCatalogRecord &record : records)
        if (record.volumeName)
            record.volumeName = winners.at(caseFoldedText(*record.volumeName));
    // The hash map yields its groups in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end(), scalarLess);
    return names;
}

void detail::IViewCatalogParserSteps::applyFilenameField(QByteArrayView run, IViewCatalogRecord &record)
{
    // A name already present stays, so of several fields the first with a plausible candidate
    // counts. A later applyHFSPath still overwrites it.
    if (record.filename)
        return;
    for (const QString &candidate : textCandidates(run))
        if (isPlausibleMediaFilename(candidate)) {
            record.filename = candidate;
            return;
        }
}

void detail::IViewCatalogParserSteps::applyVolumeNameField(QByteArrayView run, IViewCatalogRecord &record)
{
    if (record.volumeName)
        return;
    for (const QString &candidate : textCandidates(run))
        if (isASCIILetterOrDigit(candidate.front()) && !containsNonPrintableASCII(candidate)) {
            record.volumeName = candidate;
            return;
        }
}

} // namespace pondlark
