// The update manifest and its release notes come from a server: any bytes must give a manifest or
// an error, a parsed manifest's canonical "latest" must be pure ASCII that reads back to the same
// canonical form, and the notes of any text must render without running away.
#include "platform/Ed25519.h"
#include "records/CatalogJSON.h"
#include "settings/CanonicalJSON.h"
#include "settings/UpdateManifest.h"
#include "settings/UpdateNotesText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const pondlark::UpdateManifest::ParseResult result = pondlark::UpdateManifest::parse(bytes);
    if (const auto *manifest = std::get_if<pondlark::UpdateManifest>(&result)) {
        for (const char byte : manifest->canonicalLatest)
            if (static_cast<unsigned char>(byte) < 0x20 || static_cast<unsigned char>(byte) > 0x7E)
                __builtin_trap();
        const auto again = pondlark::CanonicalJSON::encode(
            pondlark::parseCatalogJSON(manifest->canonicalLatest.toStdString()));
        if (std::get<QByteArray>(again) != manifest->canonicalLatest)
            __builtin_trap();
        for (const QUrl &url : {manifest->latest.notesURL, manifest->latest.downloadURL})
            if (url.scheme() != QStringLiteral("https") || url.host().isEmpty())
                __builtin_trap();
        static const auto key = pondlark::Ed25519PublicKey::fromRawBytes(QByteArray(32, '\x01'));
        if (key)
            (void)manifest->isSignedBy(*key);
        (void)pondlark::UpdateNotesText::lines(manifest->latest.notesMarkdown);
    }
    (void)pondlark::UpdateNotesText::lines(QString::fromUtf8(bytes));
    return 0;
}
