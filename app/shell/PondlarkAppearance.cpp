// Appearance modes and palettes.
#include "shell/PondlarkAppearance.h"

#include "platform/UserDefaults.h"
#include "platform/UserDefaultsChanges.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace pondlark {

// Turns the stored text into a mode and the mode into a palette set on the whole application.
// follow reads the mode through storedMode, hands it to apply and does so again when the settings
// signal a different one. apply keeps two things for the life of the process, the platform's
// palette and the fact that the style was set, so its first call has to come before other code
// replaces the palette.
QString appearanceModeRawValue(PondlarkAppearanceMode mode)
{
    switch (mode) {
    case PondlarkAppearanceMode::system:
        return QStringLiteral("system");
    case PondlarkAppearanceMode::light:
        return QStringLiteral("light");
    case PondlarkAppearanceMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the enumeration, since the switch returns for each
    // enumerator.
    return {};
}

std::optional<PondlarkAppearanceMode> appearanceModeFromRawValue(const QString &text)
{
    // Searches with the function that writes the text, so the two directions cannot disagree. A
    // mode left out of allAppearanceModes would not be read back.
    for (const PondlarkAppearanceMode mode : allAppearanceModes)
        if (appearanceModeRawValue(mode) == text)
            return mode;
    return std::nullopt;
}

QString appearanceModeTitle(PondlarkAppearanceMode mode)
{
    switch (mode) {
    case PondlarkAppearanceMode::system:
        return QStringLiteral("System");
    case PondlarkAppearanceMode::light:
        return QStringLiteral("Light");
    case PondlarkAppearanceMode::dark:
        return QStringLiteral("Dark");
    }
    return {};
}

namespace PondlarkAppearance {

PondlarkAppearanceMode storedMode(const UserDefaults &defaults)
{
    const auto stored = defaults.stringValue(defaultsKey);
    if (!stored)
        return PondlarkAppearanceMode::system;
    return appearanceModeFromRawValue(*stored).value_or(PondlarkAppearanceMode::system);
}

namespace {

QPalette paletteOf(QColor window, QColor base, QColor alternateBase, QColor text, QColor button,
                   QColor disabledText, QColor highlight, QColor link)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternateBase);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, link);
    // Setting a role without a group sets it for every group, so the disabled colours must come
    // after the calls above, which would otherwise overwrite them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

QPalette &platformPalette()
{
    // Read once, at the first call, and kept; later calls return this copy even after the
    // application's palette has changed.
    static QPalette palette = QApplication::palette();
    return palette;
}

} // namespace

QPalette lightPalette()
{
    return paletteOf(QColor(236, 236, 236), QColor(255, 255, 255), QColor(245, 245, 245), QColor(29, 29, 31),
                     QColor(246, 246, 246), QColor(160, 160, 164), QColor(0, 99, 225), QColor(0, 88, 208));
}

QPalette darkPalette()
{
    return paletteOf(QColor(40, 40, 40), QColor(30, 30, 30), QColor(46, 46, 46), QColor(232, 232, 234),
                     QColor(58, 58, 60), QColor(118, 118, 122), QColor(10, 110, 230), QColor(84, 160, 255));
}

void apply(PondlarkAppearanceMode mode)
{
    // Called for its side effect: the platform's palette must be captured before the style and
    // palette are replaced, or system mode would bring back one of ours.
    platformPalette();
    // The initializer of a static runs once, so later calls skip the style. When Fusion cannot be
    // created the current style stays. QApplication takes ownership of the style.
    static const bool styled = [] {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        return true;
    }();
    (void)styled;
    switch (mode) {
    case PondlarkAppearanceMode::system:
        QApplication::setPalette(platformPalette());
        return;
    case PondlarkAppearanceMode::light:
        QApplication::setPalette(lightPalette());
        return;
    case PondlarkAppearanceMode::dark:
        QApplication::setPalette(darkPalette());
        return;
    }
}

void follow(UserDefaultsChanges &settings)
{
    // Shared with the closure below, which needs the last applied mode after this function has
    // returned.
    auto applied = std::make_shared<PondlarkAppearanceMode>(storedMode(settings.defaults()));
    apply(*applied);
    // The settings object is also the context, so the connection ends with it and the captured
    // reference is not used afterwards.
    QObject::connect(&settings, &UserDefaultsChanges::changed, &settings, [&settings, applied] {
        const PondlarkAppearanceMode mode = storedMode(settings.defaults());
        // A signal that leaves the mode unchanged ends here, sparing every widget a palette
        // change.
        if (mode == *applied)
            return;
        *applied = mode;
        apply(mode);
    });
}

} // namespace PondlarkAppearance

} // namespace pondlark
