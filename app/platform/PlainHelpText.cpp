// A tooltip takes any text that looks like markup as markup, so such a text goes in escaped.
#include "platform/PlainHelpText.h"

#include <QTextDocument>

namespace pondlark {

QString plainHelpText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace pondlark
