// Which screen shows a presenter show and which keeps the catalog window: the screens as the
// presenter sees them, the audience screen the user picked, and the plan taken at each start.
#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QScreen;

namespace pondlark {

class UserDefaults;

// One attached screen. Frames are in global, y-down coordinates; the whole screen, panels included.
struct PresenterDisplay {
    // Upper-case UUID text derived from the monitor's EDID, else the screen's name; made unique.
    QString id;
    QString name;
    QRect frame;
    // The part of the frame that panels leave free.
    QRect availableFrame;

    // The same id, else the same name, is still in the list.
    bool isPresent(const std::vector<PresenterDisplay> &displays) const;
    friend bool operator==(const PresenterDisplay &, const PresenterDisplay &) = default;
};

// The given screens, the primary one first, then the others in the order given. Repeated names
// and ids (Xvfb names every screen alike) get " (2)", " (3)" in that order.
std::vector<PresenterDisplay> presenterDisplays(const QList<QScreen *> &screens, const QScreen *primary);
// The application's screens.
std::vector<PresenterDisplay> attachedPresenterDisplays();
// Where the presenter reads the screens from; tests hand a list of their own, since Xvfb can
// neither plug nor unplug a screen.
using PresenterDisplaySource = std::function<std::vector<PresenterDisplay>()>;

struct PresenterDisplayChoice {
    QString displayID;
    // The name when picked: finds the display again should its id change.
    QString displayName;

    // The first display with the id, else the first with the name.
    std::optional<PresenterDisplay> matchingDisplay(const std::vector<PresenterDisplay> &displays) const;
    // Compact JSON object of the two members.
    QByteArray encoded() const;
    // Both members must be strings; other members are ignored; anything else is no choice.
    static std::optional<PresenterDisplayChoice> decode(const QByteArray &json);
    friend bool operator==(const PresenterDisplayChoice &, const PresenterDisplayChoice &) = default;
};

struct PresenterDisplayPlan {
    // Both absent: one screen only, the show plays full screen where it started.
    std::optional<PresenterDisplay> audience;
    std::optional<PresenterDisplay> presenter;
    bool isDual() const { return audience.has_value(); }

    static PresenterDisplayPlan resolve(const std::vector<PresenterDisplay> &displays,
                                        const std::optional<QString> &presenterScreenID,
                                        const std::optional<PresenterDisplayChoice> &remembered);
};

// One row of the "Presentation display" picker.
struct PresenterDisplayMenuEntry {
    QString title;
    // Absent for the automatic row.
    std::optional<PresenterDisplayChoice> choice;

    // The choice's display id, or "automatic".
    QString identifier() const;
    static std::vector<PresenterDisplayMenuEntry> entries(const std::vector<PresenterDisplay> &displays);
};

// The remembered audience display and the annotation-keys switch, in the given settings.
class PresenterModePreferences {
public:
    explicit PresenterModePreferences(UserDefaults &defaults) : defaults_(defaults) {}
    static const QString rememberedDisplayKey;
    static const QString annotationKeysEnabledKey;

    std::optional<PresenterDisplayChoice> rememberedDisplay() const;
    // None removes the key.
    void setRememberedDisplay(const std::optional<PresenterDisplayChoice> &choice);
    bool annotationKeysEnabled() const;
    void setAnnotationKeysEnabled(bool enabled);

private:
    UserDefaults &defaults_;
};

} // namespace pondlark
