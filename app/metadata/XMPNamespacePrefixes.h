// The prefixes an XMP packet binds to a namespace. XML names a namespace by its URI and leaves the
// prefix to the writer: editors write the IPTC extension as "Iptc4xmpExt", Exiv2 as "iptcExt", and
// any other prefix is as valid.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace pondlark {

inline constexpr QLatin1StringView iptcExtensionNamespace{"http://iptc.org/std/Iptc4xmpExt/2008-02-29/"};
// The prefix the literal look-ups and markers name.
inline constexpr QLatin1StringView iptcExtensionPrefix{"Iptc4xmpExt"};

class XMPNamespacePrefixes {
public:
    // A hostile packet could bind thousands of prefixes, each of which would lengthen every
    // pattern built from them; real packets bind one.
    static constexpr qsizetype maximumPrefixes = 16;

    XMPNamespacePrefixes() = default;

    // The prefixes that the texts together bind to the namespace (xmlns:prefix="uri", either
    // quote), each once, in the order first met, other than `covered`, which the caller looks up
    // literally already. The texts are taken together: a packet cut into lines declares a prefix
    // on one line and uses it on another.
    static XMPNamespacePrefixes boundIn(const QStringList &texts, QLatin1StringView namespaceURI,
                                        QLatin1StringView covered);

    bool isEmpty() const { return prefixes_.isEmpty(); }
    const QStringList &prefixes() const { return prefixes_; }

    // A pattern that matches "prefix:localName" under any of the prefixes, never as the tail of a
    // longer name; the prefix is its first capture group. Empty when there are no prefixes.
    QString qualifiedNamePattern(QStringView localName) const;
    // Whether the text holds a name qualified by one of the prefixes.
    bool qualifiesANameIn(const QString &text) const;

private:
    QStringList prefixes_;
};

} // namespace pondlark
