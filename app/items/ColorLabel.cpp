// The seven colour labels: names and the lenient reading of label texts.
#include "items/ColorLabel.h"

namespace pondlark {

QString displayName(ColorLabel label)
{
    // There is no default case, so compilers that check enum switches can point out a label added
    // without a name.
    switch (label) {
    case ColorLabel::red:
        return QStringLiteral("Red");
    case ColorLabel::orange:
        return QStringLiteral("Orange");
    case ColorLabel::yellow:
        return QStringLiteral("Yellow");
    case ColorLabel::green:
        return QStringLiteral("Green");
    case ColorLabel::blue:
        return QStringLiteral("Blue");
    case ColorLabel::purple:
        return QStringLiteral("Purple");
    case ColorLabel::grey:
        return QStringLiteral("Gray");
    }
    // Reached only by a value outside the enumeration; gives a null QString.
    return {};
}

std::optional<ColorLabel> colorLabelFromLabelText(const QString &labelText)
{
    // Lower case here means the stored texts must be lower case too, or they would never match.
    const QString text = labelText.trimmed().toLower();
    for (const ColorLabel label : allColorLabels) {
        // Grey waits until after the loop, where both spellings are tested together.
        if (label != ColorLabel::grey && text == QLatin1StringView(storedText(label)))
            return label;
    }
    if (text == u"gray" || text == u"grey")
        return ColorLabel::grey;
    return std::nullopt;
}

} // namespace pondlark
