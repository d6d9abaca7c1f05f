/*
 * Turns the attached screens into a list of displays and picks from it the one for the audience
 * and the one for the presenter. The list starts with the primary screen, and both the fallback
 * picks and the numbering of repeated texts follow that order. A remembered choice is kept as
 * compact JSON in the user defaults, decoded on reading, and matched against the current list by
 * id first and by name second. The menu rows carry the same kind of choice, so a picked row can be
 * stored as it is.
 */
#include "slideshow/PresenterDisplay.h"

#include "platform/UserDefaults.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QUuid>

#include <map>

namespace pondlark {

namespace {

// The namespace of the monitor ids: the same monitor gives the same id on every run.
const QUuid displayNamespace(QStringLiteral("{6F1C2B0E-93A4-4D27-8B5E-2C7D1A4F9E30}"));

// A stored choice is two short texts; anything larger is not one.
constexpr qsizetype maximumChoiceBytes = 4096;

QString rawDisplayID(const QScreen &screen)
{
    // Without a serial number, two monitors of one model would hash to the same id, so the
    // platform's screen name stands in.
    if (screen.serialNumber().isEmpty())
        return screen.name();
    // The line feeds keep the fields apart: "AB" with "C" and "A" with "BC" would otherwise join
    // into the same text and give the same id.
    const QString edid = screen.manufacturer() + QLatin1Char('\n') + screen.model() + QLatin1Char('\n') +
                         screen.serialNumber();
    return QUuid::createUuidV5(displayNamespace, edid).toString(QUuid::WithoutBraces).toUpper();
}

QString displayName(const QScreen &screen)
{
    return screen.model().isEmpty() ? screen.name() : screen.model();
}

// " (2)", " (3)" after the second and later copies of a text, in list order.
void numberRepeats(std::vector<PresenterDisplay> &displays, QString PresenterDisplay::*field)
{
    std::map<QString, int> seen;
    for (PresenterDisplay &display : displays) {
        // The count is taken under the text as it was before its suffix: three displays named "X"
        // become "X", "X (2)" and "X (3)".
        const int count = ++seen[display.*field];
        if (count > 1)
            display.*field += QStringLiteral(" (%1)").arg(count);
    }
}

} // namespace

bool PresenterDisplay::isPresent(const std::vector<PresenterDisplay> &displays) const
{
    for (const PresenterDisplay &display : displays) {
        if (display.id == id)
            return true;
    }
    // Names are tried only after every id has failed, so a display found under a new id still
    // counts as present while its name is unchanged.
    for (const PresenterDisplay &display : displays) {
        if (display.name == name)
            return true;
    }
    return false;
}

namespace {

// Primary first, then the rest in the platform's order.
QList<QScreen *> orderedScreens(const QList<QScreen *> &screens, const QScreen *primary)
{
    QList<QScreen *> ordered;
    for (QScreen *screen : screens) {
        // Null entries are dropped. A primary that is null or not in the list moves nothing, and
        // the given order stays.
        if (screen && screen == primary)
            ordered.prepend(screen);
        else if (screen)
            ordered.append(screen);
    }
    return ordered;
}

} // namespace

std::vector<PresenterDisplay> presenterDisplays(const QList<QScreen *> &screens, const QScreen *primary)
{
    std::vector<PresenterDisplay> displays;
    for (const QScreen *screen : orderedScreens(screens, primary))
        displays.push_back({rawDisplayID(*screen), displayName(*screen), screen->geometry(), screen->availableGeometry()});
    // Ids and names are numbered separately: two monitors of one model with different serial
    // numbers keep their plain ids but read "X" and "X (2)".
    numberRepeats(displays, &PresenterDisplay::id);
    numberRepeats(displays, &PresenterDisplay::name);
    return displays;
}

std::vector<PresenterDisplay> attachedPresenterDisplays()
{
    return presenterDisplays(QGuiApplication::screens(), QGuiApplication::primaryScreen());
}

std::optional<PresenterDisplay>
PresenterDisplayChoice::matchingDisplay(const std::vector<PresenterDisplay> &displays) const
{
    for (const PresenterDisplay &display : displays) {
        if (display.id == displayID)
            return display;
    }
    // A separate pass, so that an earlier display with the same name cannot win over an exact id
    // further down the list.
    for (const PresenterDisplay &display : displays) {
        if (display.name == displayName)
            return display;
    }
    return std::nullopt;
}

QByteArray PresenterDisplayChoice::encoded() const
{
    const QJsonObject object{{QStringLiteral("displayID"), displayID}, {QStringLiteral("displayName"), displayName}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PresenterDisplayChoice> PresenterDisplayChoice::decode(const QByteArray &json)
{
    // Checked before parsing, so an oversized text is never parsed; exactly 4096 bytes still
    // passes.
    if (json.size() > maximumChoiceBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("displayID"));
    const QJsonValue name = object.value(QStringLiteral("displayName"));
    // A missing key gives an undefined value, which is no string, so absent and mistyped fields
    // are refused alike. Empty strings pass.
    if (!id.isString() || !name.isString())
        return std::nullopt;
    return PresenterDisplayChoice{id.toString(), name.toString()};
}

// With displays A, B and C and the presenter on B, nothing remembered gives audience A and
// presenter B. Remembering B gives audience B and moves the presenter to A.
PresenterDisplayPlan PresenterDisplayPlan::resolve(const std::vector<PresenterDisplay> &displays,
                                                   const std::optional<QString> &presenterScreenID,
                                                   const std::optional<PresenterDisplayChoice> &remembered)
{
    if (displays.size() < 2)
        return {};
    const auto firstOtherThan = [&displays](const QString &id) -> std::optional<PresenterDisplay> {
        for (const PresenterDisplay &display : displays) {
            if (display.id != id)
                return display;
        }
        return std::nullopt;
    };
    // Stays the first display when no presenter screen is given or its id is not in the list.
    PresenterDisplay presenter = displays.front();
    if (presenterScreenID) {
        for (const PresenterDisplay &display : displays) {
            if (display.id == *presenterScreenID) {
                presenter = display;
                break;
            }
        }
    }
    // A remembered display that is no longer attached gives none here, and the choice falls
    // through to the first other display.
    std::optional<PresenterDisplay> audience = remembered ? remembered->matchingDisplay(displays) : std::nullopt;
    if (!audience)
        audience = firstOtherThan(presenter.id);
    if (!audience)
        return {};
    if (audience->id == presenter.id) {
        // The remembered display holds the catalog window: the show still goes there.
        const std::optional<PresenterDisplay> other = firstOtherThan(audience->id);
        if (!other)
            return {};
        presenter = *other;
    }
    return {audience, presenter};
}

QString PresenterDisplayMenuEntry::identifier() const
{
    return choice ? choice->displayID : QStringLiteral("automatic");
}

std::vector<PresenterDisplayMenuEntry> PresenterDisplayMenuEntry::entries(const std::vector<PresenterDisplay> &displays)
{
    // This row carries no choice: handed to setRememberedDisplay it removes the stored key, and
    // resolve then falls back to the first other display.
    std::vector<PresenterDisplayMenuEntry> rows{{QStringLiteral("Automatic (other display)"), std::nullopt}};
    for (const PresenterDisplay &display : displays)
        rows.push_back({display.name, PresenterDisplayChoice{display.id, display.name}});
    return rows;
}

const QString PresenterModePreferences::rememberedDisplayKey = QStringLiteral("presenterMode.rememberedDisplay");
const QString PresenterModePreferences::annotationKeysEnabledKey =
    QStringLiteral("presenterMode.annotationKeysEnabled");

std::optional<PresenterDisplayChoice> PresenterModePreferences::rememberedDisplay() const
{
    const std::optional<QString> stored = defaults_.stringValue(rememberedDisplayKey);
    if (!stored)
        return std::nullopt;
    // A stored text that does not decode reads as no choice, just like an absent key.
    return PresenterDisplayChoice::decode(stored->toUtf8());
}

void PresenterModePreferences::setRememberedDisplay(const std::optional<PresenterDisplayChoice> &choice)
{
    if (choice)
        defaults_.setString(rememberedDisplayKey, QString::fromUtf8(choice->encoded()));
    else
        defaults_.remove(rememberedDisplayKey);
}

bool PresenterModePreferences::annotationKeysEnabled() const
{
    return defaults_.boolValue(annotationKeysEnabledKey, false);
}

void PresenterModePreferences::setAnnotationKeysEnabled(bool enabled)
{
    defaults_.setBool(annotationKeysEnabledKey, enabled);
}

} // namespace pondlark
