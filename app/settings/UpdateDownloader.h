// The download of a verified release into a folder: hashed while the bytes arrive, kept only when
// the digest equals the release's signed checksum. Nothing is opened or installed here.
#pragma once

#include "settings/UpdateRelease.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkRequest;

namespace pondlark {

struct UpdateDownloadError {
    enum class Case { badStatus, transport, fileSystem, checksumMismatch };
    Case kind = Case::transport;
    int status = 0;      // badStatus
    QString description; // transport, fileSystem

    static UpdateDownloadError badStatus(int code) { return {Case::badStatus, code, {}}; }
    static UpdateDownloadError transport(QString text) { return {Case::transport, 0, std::move(text)}; }
    static UpdateDownloadError fileSystem(QString text) { return {Case::fileSystem, 0, std::move(text)}; }
    static UpdateDownloadError checksumMismatch() { return {Case::checksumMismatch, 0, {}}; }

    // The sentence the update window shows.
    QString message() const;
    friend bool operator==(const UpdateDownloadError &, const UpdateDownloadError &) = default;
};

// A download the user stopped: no error, and no file left behind.
struct UpdateDownloadCancelled {
    friend bool operator==(const UpdateDownloadCancelled &, const UpdateDownloadCancelled &) = default;
};

// The path of the verified file, an error, or the stop the user asked for.
using UpdateDownloadOutcome = std::variant<QString, UpdateDownloadError, UpdateDownloadCancelled>;

class UpdateDownloadTask;

class UpdateDownloader : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype chunkBytes = 65'536;
    using Progress = std::function<void(double fraction)>;
    using Completion = std::function<void(UpdateDownloadOutcome)>;

    explicit UpdateDownloader(std::shared_ptr<QNetworkAccessManager> session, QObject *parent = nullptr);
    ~UpdateDownloader() override;

    static std::shared_ptr<QNetworkAccessManager> makeSession();

    // Starts the download of release into folder; progress reports fractions up to 0.999 while
    // bytes arrive and 1.0 once the checksum matched; done runs once with the outcome.
    std::shared_ptr<UpdateDownloadTask> download(const UpdateRelease &release, const QString &folder,
                                                 Progress progress, Completion done);

    // The request to follow a redirect with: only to an https address, built afresh like the
    // download's own; none refuses it.
    static std::optional<QNetworkRequest> redirectRequest(const QUrl &proposed);
    // folder/name when free, else name-2, name-3 and so on before the extension.
    static QString uniqueDestination(const QString &folder, const QString &name);

private:
    std::shared_ptr<QNetworkAccessManager> session_;
};

// One running download; cancelling it stops at the next chunk or at once while no bytes flow.
class UpdateDownloadTask : public QObject {
    Q_OBJECT

public:
    ~UpdateDownloadTask() override;
    void cancel();
    bool isFinished() const { return finished_; }

private:
    friend class UpdateDownloader;
    struct Transfer;
    UpdateDownloadTask(std::shared_ptr<QNetworkAccessManager> session, UpdateRelease release, QString folder,
                       UpdateDownloader::Progress progress, UpdateDownloader::Completion done);
    void start(const QNetworkRequest &request);
    void readBody();
    void onFinished();
    void finish(UpdateDownloadOutcome outcome);

    std::shared_ptr<QNetworkAccessManager> session_;
    std::unique_ptr<Transfer> transfer_;
    bool cancelled_ = false;
    bool finished_ = false;
    int redirects_ = 0;
};

} // namespace pondlark
