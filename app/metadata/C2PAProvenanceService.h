// Checking an original's content credentials with the C2PA verifier, reading its report, and the
// identities that tie a provenance reading to the exact file that was read.
#pragma once

#include "metadata/C2PAProvenanceResult.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stop_token>

namespace pondlark {

struct C2PAProvenanceService {
    // The verifier and the files handed to it; absent ones are left out of its arguments.
    std::optional<QString> verifierPath;
    std::optional<QString> settingsPath;
    std::optional<QString> trustAnchorsPath;
    std::optional<QString> allowedListPath;
    std::optional<QString> trustConfigPath;

    // Where a run's settings and output files go; the user's temporary folder when absent.
    std::optional<QString> temporaryFolder;
    // A run still going after this long is stopped; tests shorten it.
    std::chrono::milliseconds timeLimit{30'000};

    // The release whose report and command line this service reads.
    static constexpr const char *verifierRelease = "0.27.20";
    // The generated settings of a run that is given none: no network of any kind.
    static constexpr const char *offlineSettingsText =
        R"({"verify":{"verify_trust":true,"remote_manifest_fetch":false,"ocsp_fetch":false},)"
        R"("core":{"allowed_network_hosts":[],"decode_identity_assertions":false}})";

    // The verifier the bundle carries ("helpers/c2patool", an executable regular file), else one
    // on PATH whose version is verifierRelease, else the bundle's reader over the C2PA library
    // ("helpers/c2pa-reader/c2patool") when its packages are installed; absent otherwise.
    static std::optional<QString> defaultVerifierPath();
    // The service every caller uses: the default verifier, generated offline settings.
    static C2PAProvenanceService standard();
    // A copy whose texts share nothing with this one, for a background task: Qt shares a copied
    // text's characters and counts their users in code ThreadSanitizer cannot see, so a task
    // holding a shared copy seems to read what its window frees when it closes.
    C2PAProvenanceService unsharedCopy() const;

    // Runs the verifier over the asset (an absolute local path) on the calling thread and reads
    // its report; never throws. A stop request ends the run as cancelled.
    C2PAProvenanceResult verify(const QUrl &assetURL, std::stop_token stop = {}) const;

    // The report reader: never fails; a report it cannot use gives a result saying why.
    static C2PAProvenanceResult parseVerifierOutput(QByteArrayView output);
    // A manifest whose own validation results vouch for it (an untrusted signer alone allowed).
    static bool isValidatedManifest(const QJsonObject &manifest);
    // The members labelled "c2pa.actions" or "c2pa.actions__<n>".
    static QJsonObject actionAssertions(const QJsonObject &assertions);
    // The texts under "digitalSourceType" keys, searched no deeper than level 15.
    static QStringList digitalSourceTypes(const QJsonValue &value, int depth);
    // The claims of the manifests (the first 64) as observations, validated only for a valid report.
    static AIProvenanceImport makeProvenanceImport(const QJsonArray &manifests, const QString &verificationState,
                                                   const QString &signerTrust);

    // The lower-case SHA-256 of the whole file, read in 64 KiB blocks; none when it cannot be read
    // or the stop was requested meanwhile.
    static std::optional<QString> contentFingerprint(const QUrl &fileURL, std::stop_token stop = {});

    // "<size>:<modification seconds>:<modification nanoseconds>:<inode>" of the file a path names
    // (links followed); none when its status cannot be read. Equal texts: not replaced or rewritten.
    static std::optional<QString> provenanceFileVersionKey(const QUrl &fileURL);
    // "quick1:" + the lower-case SHA-256 of "<size>:<seconds>:<nanoseconds>", the first 64 KiB and,
    // above 128 KiB, the last 64 KiB; none when it is no regular file or cannot be opened. The
    // inode is left out, so a copy put back in place with its time keeps its fingerprint.
    static std::optional<QString> provenanceQuickFingerprint(const QUrl &fileURL);
};

} // namespace pondlark
