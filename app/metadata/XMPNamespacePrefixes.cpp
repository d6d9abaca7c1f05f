// Namespace declarations found in the texts of an XMP packet, and patterns over the names they
// qualify.
#include "metadata/XMPNamespacePrefixes.h"

#include <QRegularExpression>

namespace pondlark {

namespace {

// A name character of XML that ASCII holds: what may stand before a prefix and still belong to it.
const QLatin1StringView notAfterNameCharacter("(?<![A-Za-z0-9._:-])");

} // namespace

XMPNamespacePrefixes XMPNamespacePrefixes::boundIn(const QStringList &texts, QLatin1StringView namespaceURI,
                                                   QLatin1StringView covered)
{
    XMPNamespacePrefixes result;
    const QRegularExpression declaration(
        QStringLiteral("xmlns:([A-Za-z_][A-Za-z0-9._-]*)[ \\t\\r\\n]*=[ \\t\\r\\n]*([\"'])") +
        QRegularExpression::escape(QString(namespaceURI)) + QStringLiteral("\\2"));
    for (const QString &text : texts) {
        if (!text.contains(namespaceURI))
            continue;
        for (QRegularExpressionMatchIterator matches = declaration.globalMatch(text); matches.hasNext();) {
            const QString prefix = matches.next().captured(1);
            if (prefix == covered || result.prefixes_.contains(prefix))
                continue;
            if (result.prefixes_.size() == maximumPrefixes)
                return result;
            result.prefixes_.append(prefix);
        }
    }
    return result;
}

QString XMPNamespacePrefixes::qualifiedNamePattern(QStringView localName) const
{
    if (prefixes_.isEmpty())
        return {};
    QStringList escaped;
    for (const QString &prefix : prefixes_)
        escaped.append(QRegularExpression::escape(prefix));
    return QString(notAfterNameCharacter) + QStringLiteral("(") + escaped.join(QLatin1Char('|')) + QStringLiteral("):") +
           QRegularExpression::escape(localName);
}

bool XMPNamespacePrefixes::qualifiesANameIn(const QString &text) const
{
    if (prefixes_.isEmpty())
        return false;
    // A plain search first: most texts hold none of the prefixes at all.
    bool mayHold = false;
    for (const QString &prefix : prefixes_)
        mayHold = mayHold || text.contains(prefix + QLatin1Char(':'));
    if (!mayHold)
        return false;
    const QRegularExpression name(qualifiedNamePattern(QStringView()) + QStringLiteral("[A-Za-z_]"));
    return name.match(text).hasMatch();
}

} // namespace pondlark
