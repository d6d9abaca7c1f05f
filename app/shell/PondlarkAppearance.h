// The application-wide appearance setting and the light and dark palettes of the Fusion style.
#pragma once

#include <QPalette>
#include <QString>

#include <array>
#include <optional>

namespace pondlark {

class UserDefaults;
class UserDefaultsChanges;

enum class PondlarkAppearanceMode { system, light, dark };

inline constexpr std::array<PondlarkAppearanceMode, 3> allAppearanceModes{
    PondlarkAppearanceMode::system, PondlarkAppearanceMode::light, PondlarkAppearanceMode::dark};

QString appearanceModeRawValue(PondlarkAppearanceMode mode);
// Exact, case-sensitive match of "system", "light" or "dark".
std::optional<PondlarkAppearanceMode> appearanceModeFromRawValue(const QString &text);
// "System", "Light", "Dark": the titles of the View menu's choice.
QString appearanceModeTitle(PondlarkAppearanceMode mode);

namespace PondlarkAppearance {

inline const QString defaultsKey = QStringLiteral("pondlarkAppearanceMode");

// The stored mode; absent or any other text is "system".
PondlarkAppearanceMode storedMode(const UserDefaults &defaults);
QPalette lightPalette();
QPalette darkPalette();
// Sets the Fusion style once and the palette of the mode on the whole application; "system" goes
// back to the palette the platform gave at the first call.
void apply(PondlarkAppearanceMode mode);
// Applies the stored mode now and again whenever the setting changes, for every window at once.
void follow(UserDefaultsChanges &settings);

} // namespace PondlarkAppearance

} // namespace pondlark
