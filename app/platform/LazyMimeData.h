// Pasteboard and drag data whose bytes are made only when a receiver asks for a format, as the
// pasteboard's lazy data providers do; drags hand one of these to QDrag.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

namespace pondlark {

class LazyMimeData : public QMimeData {
public:
    // Returns no value when the data cannot be made; the format then carries nothing.
    using Provider = std::function<std::optional<QByteArray>()>;

    // Formats are offered in the order they were first set.
    void setProvider(const QString &mimeType, Provider provider);
    void setBytes(const QString &mimeType, const QByteArray &bytes);
    // The files as "text/uri-list", one URL per line ending in CR LF.
    void setFileURLs(const QList<QUrl> &urls);

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

    // The bytes of a format, made now when not made before; none when the format is absent or
    // its provider failed.
    std::optional<QByteArray> bytes(const QString &mimeType) const;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    struct Entry {
        Provider provider;
        std::optional<std::optional<QByteArray>> made;
    };
    QStringList order_;
    mutable std::map<QString, Entry> entries_;
};

// "text/uri-list" bytes of the URLs.
QByteArray uriListBytes(const QList<QUrl> &urls);
// The URLs of "text/uri-list" bytes from any program: comment lines and blank lines skipped,
// only absolute file URLs with a path kept.
QList<QUrl> fileURLsFromUriList(const QByteArray &bytes);

} // namespace pondlark
