// One run of the C2PA verifier over an original: offline settings, output files of its own, the
// time and size limits, cancellation, and the clean-up that leaves nothing behind.
#include "metadata/C2PAProvenanceService.h"

#include "platform/BundleResources.h"
#include "platform/ChildProcessGroup.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

namespace pondlark {

namespace {

using State = C2PAProvenanceResult::State;

constexpr qint64 outputLimitBytes = 4 * 1024 * 1024;
constexpr qint64 errorLimitBytes = 1024 * 1024;
constexpr qint64 errorDetailBytes = 64 * 1024;
constexpr std::chrono::milliseconds pollInterval{50};

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

QString newName(const QString &folder, const char *prefix, const char *suffix = "")
{
    return QDir(folder).filePath(QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                 QLatin1String(suffix));
}

// The files of one run, removed on every way out of it.
struct RunFiles {
    std::optional<QString> temporarySettings;
    std::optional<QString> standardOutput;
    std::optional<QString> standardError;
    ~RunFiles()
    {
        for (const std::optional<QString> *path : {&standardOutput, &standardError, &temporarySettings}) {
            if (*path)
                QFile::remove(**path);
        }
    }
};

enum class ReadFailure { isError, readsAsNothing };

// None, with the reason in error, when the file cannot be opened, or cannot be read and the
// caller counts that as an error.
std::optional<QByteArray> readAtMost(const QString &path, qint64 size, ReadFailure readFailure, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError) {
        if (readFailure == ReadFailure::readsAsNothing)
            return QByteArray();
        error = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Standard error cut at a limit can end inside a character; the cut character goes, so that the
// rest still reads as text.
QByteArrayView withoutIncompleteEnd(QByteArrayView bytes)
{
    qsizetype start = bytes.size();
    for (int back = 1; back <= 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) != 0x80) {
            start = bytes.size() - back;
            const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? bytes.first(start) : bytes;
        }
    }
    return bytes;
}

std::optional<QString> errorDetail(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(withoutIncompleteEnd(bytes));
    if (decoder.hasError())
        return std::nullopt;
    return text.trimmed();
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// The sizes on disk, so that a flood of output is never read to be measured.
bool overLimit(const QString &outputPath, const QString &errorPath)
{
    return fileSize(outputPath) > outputLimitBytes || fileSize(errorPath) > errorLimitBytes;
}

C2PAProvenanceResult outputLimitExceeded()
{
    return C2PAProvenanceResult::withoutReport(C2PAProvenanceResult::State::indeterminate,
                                               QStringLiteral("C2PA output limit exceeded"));
}

bool hasVerifierRelease(const QString &program)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForStarted(2000) || !process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    const QStringList words = QString::fromUtf8(process.readAllStandardOutput().left(4096)).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words.contains(QLatin1String(C2PAProvenanceService::verifierRelease));
}

} // namespace

std::optional<QString> C2PAProvenanceService::defaultVerifierPath()
{
    if (const auto bundled = BundleResources::url(QStringLiteral("helpers/c2patool"), QString())) {
        if (isExecutableFile(bundled->toLocalFile()))
            return bundled->toLocalFile();
    }
    // Another release may print another report or take other options.
    static const std::optional<QString> onPath = []() -> std::optional<QString> {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("c2patool"));
        if (found.isEmpty() || !hasVerifierRelease(found))
            return std::nullopt;
        return found;
    }();
    if (onPath)
        return onPath;
    // The reader over the packaged C2PA library, once its packages are installed and node runs
    // it; without them it could only say that a module is missing.
    if (const auto reader = BundleResources::url(QStringLiteral("helpers/c2pa-reader/c2patool"), QString())) {
        const QString path = reader->toLocalFile();
        if (isExecutableFile(path) && QFileInfo(QFileInfo(path).dir(), QStringLiteral("node_modules")).isDir() &&
            !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            return path;
    }
    return std::nullopt;
}

C2PAProvenanceService C2PAProvenanceService::standard()
{
    C2PAProvenanceService service;
    service.verifierPath = defaultVerifierPath();
    return service;
}

C2PAProvenanceResult C2PAProvenanceService::verify(const QUrl &assetURL, std::stop_token stop) const
{
    const auto unavailable = [](QString detail) {
        return C2PAProvenanceResult::withoutReport(State::unavailable, std::move(detail));
    };
    if (!verifierPath || !isExecutableFile(*verifierPath))
        return unavailable(QStringLiteral("C2PA verifier is not bundled"));
    // An absolute path can never be read by the tool as one of its options.
    const QString assetPath = assetURL.isLocalFile() ? assetURL.toLocalFile() : QString();
    if (!QDir::isAbsolutePath(assetPath) || !RegularFile::open(assetPath))
        return unavailable(QStringLiteral("Asset is not readable"));

    const QString folder = temporaryFolder.value_or(QDir::tempPath());
    RunFiles files;
    QString settings;
    if (settingsPath) {
        settings = *settingsPath;
    } else {
        settings = newName(folder, "c2pa-offline-", ".json");
        QSaveFile file(settings);
        if (!file.open(QIODevice::WriteOnly) || file.write(offlineSettingsText) < 0 || !file.commit())
            return unavailable(file.errorString());
        files.temporarySettings = settings;
    }
    const QString outputPath = newName(folder, "c2pa-out-");
    const QString errorPath = newName(folder, "c2pa-err-");
    for (const QString &path : {outputPath, errorPath}) {
        if (const auto failure = ChildProcessGroup::createOutputFile(path))
            return unavailable(*failure);
        (path == outputPath ? files.standardOutput : files.standardError) = path;
    }

    QStringList arguments{assetPath, QStringLiteral("--crjson"), QStringLiteral("--settings"), settings};
    if (trustAnchorsPath || allowedListPath || trustConfigPath) {
        arguments << QStringLiteral("trust");
        if (trustAnchorsPath)
            arguments << QStringLiteral("--trust_anchors") << *trustAnchorsPath;
        if (allowedListPath)
            arguments << QStringLiteral("--allowed_list") << *allowedListPath;
        if (trustConfigPath)
            arguments << QStringLiteral("--trust_config") << *trustConfigPath;
    }

    ChildProcessGroup process;
    if (const auto failure = process.start({*verifierPath, arguments, outputPath, errorPath}))
        return unavailable(*failure);
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    while (process.isRunning()) {
        if (std::chrono::steady_clock::now() >= deadline || stop.stop_requested()) {
            if (!process.isRunning())
                break;
            process.stop();
            return C2PAProvenanceResult::withoutReport(State::indeterminate,
                                                       stop.stop_requested()
                                                           ? QStringLiteral("C2PA verification cancelled")
                                                           : QStringLiteral("C2PA verifier timed out"));
        }
        if (overLimit(outputPath, errorPath)) {
            process.stop();
            return outputLimitExceeded();
        }
        process.waitForFinished(pollInterval);
    }
    // A tool that wrote past a limit and ended before a look saw it running went over it all the
    // same: which of the two happens is a matter of speed, and the answer must not be.
    if (overLimit(outputPath, errorPath))
        return outputLimitExceeded();

    QString readError;
    // One byte past the limit, so that the reader can tell a report that is too long.
    const std::optional<QByteArray> report = readAtMost(outputPath, outputLimitBytes + 1, ReadFailure::isError, readError);
    if (!report)
        return unavailable(readError);
    if (!report->isEmpty())
        return parseVerifierOutput(*report);
    const std::optional<QByteArray> message = readAtMost(errorPath, errorDetailBytes, ReadFailure::readsAsNothing, readError);
    if (!message)
        return unavailable(readError);
    return C2PAProvenanceResult::withoutReport(State::indeterminate, errorDetail(*message));
}

} // namespace pondlark
