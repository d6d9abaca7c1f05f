// Lazily made pasteboard data and the uri-list form of files.
#include "platform/LazyMimeData.h"

#include <QVariant>

namespace pondlark {

void LazyMimeData::setProvider(const QString &mimeType, Provider provider)
{
    // A type set again keeps its first place, so formats() never lists it twice.
    if (!entries_.contains(mimeType))
        order_.append(mimeType);
    // Replacing the whole entry also drops bytes already made, so the next request runs the new
    // provider.
    entries_[mimeType] = Entry{std::move(provider), std::nullopt};
}

void LazyMimeData::setBytes(const QString &mimeType, const QByteArray &bytes)
{
    setProvider(mimeType, [bytes] { return std::optional<QByteArray>(bytes); });
}

void LazyMimeData::setFileURLs(const QList<QUrl> &urls)
{
    setBytes(QStringLiteral("text/uri-list"), uriListBytes(urls));
}

QStringList LazyMimeData::formats() const
{
    return order_;
}

bool LazyMimeData::hasFormat(const QString &mimeType) const
{
    return entries_.contains(mimeType);
}

std::optional<QByteArray> LazyMimeData::bytes(const QString &mimeType) const
{
    const auto found = entries_.find(mimeType);
    if (found == entries_.end())
        return std::nullopt;
    Entry &entry = found->second;
    // The outer optional records that the provider was asked, the inner one what it gave. Both
    // branches yield the inner type, so a failure is stored too and not tried again, and the
    // dereference below always has a value.
    if (!entry.made)
        entry.made = entry.provider ? entry.provider() : std::nullopt;
    return *entry.made;
}

QVariant LazyMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    Q_UNUSED(type);
    // QMimeData turns bytes into the text or URL list asked for.
    if (auto made = bytes(mimeType))
        return *made;
    return {};
}

QByteArray uriListBytes(const QList<QUrl> &urls)
{
    QByteArray bytes;
    for (const QUrl &url : urls) {
        // The encoded form holds no raw line breaks, so CR LF only ever ends an entry.
        bytes += url.toEncoded();
        bytes += "\r\n";
    }
    return bytes;
}

QList<QUrl> fileURLsFromUriList(const QByteArray &bytes)
{
    QList<QUrl> urls;
    for (QByteArray line : bytes.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // "file:a.txt" counts as a local file yet gives the relative path "a.txt", dropped here.
        if (path.isEmpty() || !path.startsWith(u'/'))
            continue;
        urls.append(url);
    }
    return urls;
}

} // namespace pondlark
