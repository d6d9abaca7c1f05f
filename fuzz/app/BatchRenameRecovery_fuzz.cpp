// A rename journal found in the program's data folder may have been put there by anyone, and is
// settled at the next open over the user's files. Settled here over a folder of two files, one of
// them under a new name (the input's "@ROOT@" stands for the folder, "@DEV@", "@INOA@" and
// "@INOB@" for the device and the inodes of the two files, "@BIRTHA@" and "@BIRTHB@" for their
// birth times, so that it can name them by the identity a rename records), first by the open of a catalog recording two items and then by the
// explicit recovery: whatever it says, each file's bytes stay under exactly one name of the
// folder, and the settling fails only with the rename's own errors or a file system's.
#include "maintenance/BatchOriginalRenameService.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <sys/stat.h>

namespace {

using namespace pondlark;

const QByteArray firstBytes = "the user's first picture";
const QByteArray secondBytes = "the user's second picture";

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}

QByteArray number(std::uint64_t value)
{
    return QByteArray::number(qulonglong(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir root;
    const QString folder = root.path();
    const QString photos = folder + QStringLiteral("/photos");
    const QString journals = folder + QStringLiteral("/journals");
    QDir(journals).removeRecursively();
    QDir(photos).removeRecursively();
    QDir().mkpath(photos);
    const QString first = photos + QStringLiteral("/1.jpg");
    const QString second = photos + QStringLiteral("/b.jpg");
    put(first, firstBytes);
    put(second, secondBytes);
    struct stat firstStatus {};
    struct stat secondStatus {};
    if (::lstat(QFile::encodeName(first).constData(), &firstStatus) != 0 ||
        ::lstat(QFile::encodeName(second).constData(), &secondStatus) != 0)
        __builtin_trap();

    QByteArray journal(reinterpret_cast<const char *>(data), qsizetype(size));
    journal.replace("@ROOT@", QFile::encodeName(folder));
    journal.replace("@DEV@", number(firstStatus.st_dev));
    journal.replace("@INOA@", number(firstStatus.st_ino));
    journal.replace("@INOB@", number(secondStatus.st_ino));
    const auto birth = [](const QString &path) {
        const std::optional<FileIdentity> identity = FileIdentity::of(path);
        return identity && identity->birthTime ? QByteArray::number(qlonglong(*identity->birthTime)) : QByteArray("0");
    };
    journal.replace("@BIRTHA@", birth(first));
    journal.replace("@BIRTHB@", birth(second));
    try {
        const BatchOriginalRenameService service(journals, {}, {}, folder + QStringLiteral("/rotations"));
        put(service.journalURL(Uuid::random()).toLocalFile(), journal);
        const std::unordered_map<Uuid, QUrl> recorded{
            {*Uuid::parse("0000000A-0000-4000-8000-000000000000"), QUrl::fromLocalFile(photos + "/a.jpg")},
            {*Uuid::parse("0000000B-0000-4000-8000-000000000000"), QUrl::fromLocalFile(photos + "/2.jpg")}};
        for (int pass = 0; pass < 2; ++pass) {
            try {
                if (pass == 0)
                    service.reconcile(QUrl::fromLocalFile(folder + QStringLiteral("/Main.plk")), recorded);
                else
                    service.recoverInterrupted();
            } catch (const BatchRenameError &) {
            } catch (const FileOperationError &) {
            }
        }
    } catch (const FileOperationError &) {
    }
    QByteArrayList found;
    for (const QFileInfo &entry : QDir(photos).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                             QDir::NoDotAndDotDot)) {
        QFile file(entry.filePath());
        if (!entry.isFile() || entry.isSymLink() || !file.open(QIODevice::ReadOnly))
            __builtin_trap();
        found << file.readAll();
    }
    std::ranges::sort(found);
    if (found != QByteArrayList{firstBytes, secondBytes})
        __builtin_trap();
    return 0;
}
