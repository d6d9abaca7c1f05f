// Downloading a release: status first, then the body through one buffer of a chunk that is hashed
// and written as it fills, then the checksum, and only then a file that stays.
#include "settings/UpdateDownloader.h"

#include "platform/MainThread.h"
#include "platform/SHA256.h"
#include "settings/UpdateNetworkAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace pondlark {

namespace {

// Given to every request of a download, so each redirect followed starts with a fresh limit.
constexpr auto downloadTimeout = 30s;
// Qt's own limit for the redirects it follows by itself.
constexpr int maximumRedirects = 50;

} // namespace

QString UpdateDownloadError::message() const
{
    switch (kind) {
    case Case::badStatus:
        return QStringLiteral("The download server answered with status ") + QString::number(status) + u'.';
    case Case::transport:
        return QStringLiteral("The download failed: ") + description;
    case Case::fileSystem:
        return QStringLiteral("Could not write the download: ") + description;
    case Case::checksumMismatch:
        return QStringLiteral("The downloaded file did not match the signed checksum, so it was deleted. Try again later.");
    }
    // Reached only by a kind outside the enumerators, since each of them returns above.
    return {};
}

UpdateDownloader::UpdateDownloader(std::shared_ptr<QNetworkAccessManager> session, QObject *parent)
    : QObject(parent), session_(std::move(session))
{
}

UpdateDownloader::~UpdateDownloader() = default;

std::shared_ptr<QNetworkAccessManager> UpdateDownloader::makeSession()
{
    return makeUpdateNetworkSession();
}

// Builds the request for a redirect's target, or none when the target is invalid or leaves HTTPS;
// onFinished then ends the download with the redirect's status.
std::optional<QNetworkRequest> UpdateDownloader::redirectRequest(const QUrl &proposed)
{
    if (!proposed.isValid() || proposed.scheme().toLower() != QStringLiteral("https"))
        return std::nullopt;
    return makeUpdateRequest(proposed, downloadTimeout);
}

QString UpdateDownloader::uniqueDestination(const QString &folder, const QString &name)
{
    const QDir directory(folder);
    const QString candidate = directory.filePath(name);
    // A dangling link occupies its name as much as a file does.
    if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
        return candidate;
    // The number goes before the last extension: when "Pondlark-12.zip" is taken,
    // "Pondlark-12-2.zip" is tried, then "Pondlark-12-3.zip". The name is free only at the time of
    // the check; readBody guards the moment of creation.
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString extension = info.suffix();
    for (int n = 2;; ++n) {
        const QString next =
            directory.filePath(base + u'-' + QString::number(n) + (extension.isEmpty() ? QString() : u'.' + extension));
        if (!QFileInfo(next).exists() && !QFileInfo(next).isSymLink())
            return next;
    }
}

std::shared_ptr<UpdateDownloadTask> UpdateDownloader::download(const UpdateRelease &release, const QString &folder,
                                                               Progress progress, Completion done)
{
    // The caller has to keep the returned task, since its destructor aborts an unfinished transfer
    // and then done is never called.
    std::shared_ptr<UpdateDownloadTask> task(
        new UpdateDownloadTask(session_, release, folder, std::move(progress), std::move(done)));
    task->start(makeUpdateRequest(release.downloadURL, downloadTimeout));
    return task;
}

// The state of one download, carried across redirects. The reply changes with each redirect, while
// file, hash and counters come into use with the first 2xx body.
struct UpdateDownloadTask::Transfer {
    UpdateRelease release;
    QString folder;
    UpdateDownloader::Progress progress;
    UpdateDownloader::Completion done;
    // Null before the first request and again once the outcome is settled; readBody and onFinished
    // do nothing without it.
    QNetworkReply *reply = nullptr;
    // Set once a 2xx answer began its body.
    bool receiving = false;
    QFile file;
    SHA256Context hasher;
    QByteArray buffer;
    qint64 count = 0;
    // Zero when neither the server nor the release gives a size, in which case only the final 1.0
    // is reported.
    qint64 expectedTotal = 0;
    // Below zero, so that the first full chunk is reported however small its share.
    double lastReported = -1;
    // Set before the reply is aborted, so that onFinished reports this cause and not the abort.
    std::optional<UpdateDownloadError> failure;

    void discardFile()
    {
        // An empty name means this download created no file, so there is nothing to remove.
        if (file.fileName().isEmpty())
            return;
        file.close();
        QFile::remove(file.fileName());
    }

    // Hashes and writes what the buffer holds; false when the write failed.
    bool flushChunk()
    {
        if (buffer.isEmpty())
            return true;
        // File and hash take the same bytes in the same order, so the checksum compared at the end
        // describes what was written.
        hasher.update(buffer.constData(), std::size_t(buffer.size()));
        const bool written = file.write(buffer) == buffer.size();
        buffer.clear();
        if (!written)
            failure = UpdateDownloadError::transport(file.errorString());
        return written;
    }
};

UpdateDownloadTask::UpdateDownloadTask(std::shared_ptr<QNetworkAccessManager> session, UpdateRelease release,
                                       QString folder, UpdateDownloader::Progress progress,
                                       UpdateDownloader::Completion done)
    : session_(std::move(session)), transfer_(std::make_unique<Transfer>())
{
    transfer_->release = std::move(release);
    transfer_->folder = std::move(folder);
    transfer_->progress = std::move(progress);
    transfer_->done = std::move(done);
}

UpdateDownloadTask::~UpdateDownloadTask()
{
    if (QNetworkReply *reply = transfer_->reply) {
        // Disconnected before the abort, which would otherwise emit finished into an object being
        // destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // A task dropped midway removes its partial file; after finish the file is either already gone
    // or the finished download, which must stay.
    if (!finished_)
        transfer_->discardFile();
}

void UpdateDownloadTask::start(const QNetworkRequest &request)
{
    QNetworkReply *reply = session_->get(request);
    transfer_->reply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &UpdateDownloadTask::readBody);
    connect(reply, &QNetworkReply::finished, this, &UpdateDownloadTask::onFinished);
}

void UpdateDownloadTask::cancel()
{
    if (finished_)
        return;
    // Set before the abort, because that runs onFinished at once, and onFinished needs the flag to
    // report a cancellation instead of a network error. A call after the end changes nothing.
    cancelled_ = true;
    if (transfer_->reply)
        transfer_->reply->abort();
}

void UpdateDownloadTask::readBody()
{
    Transfer &t = *transfer_;
    QNetworkReply *reply = t.reply;
    if (finished_ || !reply || t.failure || cancelled_)
        return;
    if (!t.receiving) {
        // Without a status the bytes are left in the reply for a later call.
        const std::optional<int> status = httpStatus(*reply);
        if (!status)
            return;
        if (*status < 200 || *status > 299) {
            // A redirect's or an error page's body is never written anywhere.
            reply->readAll();
            return;
        }
        t.receiving = true;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A missing length header reads as 0, and the size named in the release is used instead.
        t.expectedTotal = announced >= 1 ? announced : t.release.sizeBytes;
        const QString name = QStringLiteral("Pondlark-") + t.release.build + QStringLiteral(".zip");
        // The name stays inside the folder whatever the build text holds.
        const bool plainName = QFileInfo(name).fileName() == name && !name.contains(u'\0');
        if (plainName)
            t.file.setFileName(UpdateDownloader::uniqueDestination(t.folder, name));
        // NewOnly makes the opening fail if something took the name after uniqueDestination
        // looked, so an existing file is never overwritten.
        if (!plainName || !t.file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Forgets the name, since a file found there now is not this download's and
            // discardFile would delete it.
            t.file.setFileName(QString());
            t.failure = UpdateDownloadError::fileSystem(QStringLiteral("cannot create ") + name);
            reply->abort();
            return;
        }
        t.buffer.reserve(UpdateDownloader::chunkBytes);
    }
    while (reply->bytesAvailable() > 0) {
        // Reads at most the space left in the chunk, so the buffer fills to exactly chunkBytes and
        // never beyond. A shorter remainder stays in it until onFinished flushes it.
        const QByteArray bytes = reply->read(UpdateDownloader::chunkBytes - t.buffer.size());
        t.buffer.append(bytes);
        t.count += bytes.size();
        if (t.buffer.size() < UpdateDownloader::chunkBytes)
            continue;
        if (!t.flushChunk()) {
            reply->abort();
            return;
        }
        if (cancelled_)
            return;
        if (t.expectedTotal > 0) {
            // Held below 1 because 1.0 is reported only after the checksum has matched; it also
            // covers a server that sends more than it announced.
            const double fraction = std::min(0.999, double(t.count) / double(t.expectedTotal));
            // Reports come at steps of at least half a percent: after 0.100 the next is at 0.105
            // or later.
            if (fraction - t.lastReported >= 0.005) {
                t.lastReported = fraction;
                if (t.progress)
                    t.progress(fraction);
                // The receiver may have cancelled from within the call, which has already run
                // onFinished and released the reply.
                if (cancelled_ || finished_)
                    return;
            }
        }
    }
}

void UpdateDownloadTask::onFinished()
{
    Transfer &t = *transfer_;
    QNetworkReply *reply = t.reply;
    if (finished_ || !reply)
        return;
    // Cancellation and recorded failures are looked at before the reply's own error, because both
    // abort the reply and would otherwise appear as a network failure.
    if (cancelled_) {
        t.discardFile();
        return finish(UpdateDownloadCancelled{});
    }
    if (t.failure) {
        t.discardFile();
        return finish(*t.failure);
    }
    if (transferFailed(*reply)) {
        t.discardFile();
        return finish(UpdateDownloadError::transport(reply->errorString()));
    }
    const std::optional<int> status = httpStatus(*reply);
    if (!status)
        return finish(UpdateDownloadError::transport(QStringLiteral("no usable reply")));
    if (*status >= 300 && *status <= 399) {
        // Location may be relative, so it is resolved against the address that answered.
        const QUrl target = reply->url().resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
        const std::optional<QNetworkRequest> next =
            reply->header(QNetworkRequest::LocationHeader).isValid() && redirects_ < maximumRedirects
                ? UpdateDownloader::redirectRequest(target)
                : std::nullopt;
        // A redirect without a target, past the limit of 50 or away from HTTPS is reported as a
        // bad status.
        if (!next)
            return finish(UpdateDownloadError::badStatus(*status));
        ++redirects_;
        t.reply = nullptr;
        reply->deleteLater();
        return start(*next);
    }
    if (*status < 200 || *status > 299)
        return finish(UpdateDownloadError::badStatus(*status));
    // The rest of the body; an empty body starts its file here.
    readBody();
    if (t.failure) {
        t.discardFile();
        return finish(*t.failure);
    }
    // Writes the last, partly filled chunk; without it both file and checksum would lack the end
    // of the body.
    if (!t.flushChunk()) {
        t.discardFile();
        return finish(*t.failure);
    }
    // Bytes may still sit in QFile's own buffer, so a full disk can show only here; this has to
    // succeed before the file is judged.
    if (!t.file.flush()) {
        const QString description = t.file.errorString();
        t.discardFile();
        return finish(UpdateDownloadError::transport(description));
    }
    t.file.close();
    // The hash is finished only after the last flush. The release's checksum is lower-cased so
    // that capitals in the manifest make no difference.
    if (sha256HexString(t.hasher.finish()) != t.release.sha256.toLower()) {
        QFile::remove(t.file.fileName());
        return finish(UpdateDownloadError::checksumMismatch());
    }
    if (t.progress)
        t.progress(1.0);
    finish(t.file.fileName());
}

void UpdateDownloadTask::finish(UpdateDownloadOutcome outcome)
{
    // From here on cancel does nothing and the destructor leaves the file alone.
    finished_ = true;
    // Clearing the pointer keeps the destructor from aborting a reply that is already due for
    // deletion.
    if (QNetworkReply *reply = std::exchange(transfer_->reply, nullptr))
        reply->deleteLater();
    // Handed over at the main thread's next turn, so that the receiver may let go of this task.
    postToMainThread([done = transfer_->done, outcome = std::move(outcome)] {
        if (done)
            done(outcome);
    });
}

} // namespace pondlark
