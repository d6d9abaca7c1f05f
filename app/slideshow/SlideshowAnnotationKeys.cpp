// The annotation keys of playback and their confirmation.
#include "slideshow/SlideshowAnnotationKeys.h"

#include <QKeyEvent>
#include <QTimer>

#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pondlark {

namespace SlideshowAnnotationKeyMapping {

namespace {

// ICU gives numeric values beyond plain digits: a one-half sign is 0.5 and fails the floor test, a
// Roman numeral ten is 10 and fails the upper bound, and a letter without a value gives
// U_NO_NUMERIC_VALUE.
std::optional<int> digitValue(char32_t character)
{
    const double value = u_getNumericValue(UChar32(character));
    if (value == U_NO_NUMERIC_VALUE || value < 0 || value > 9 || value != std::floor(value))
        return std::nullopt;
    return int(value);
}

// The modifiers that leave a digit an annotation key: none, or control alone.
std::optional<bool> controlState(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier)
        return false;
    if (modifiers == Qt::ControlModifier)
        return true;
    return std::nullopt;
}

} // namespace

std::optional<SlideshowAnnotationAction> action(char32_t character, bool control)
{
    const std::optional<int> digit = digitValue(character);
    if (!digit)
        return std::nullopt;
    if (!control)
        return *digit <= 5 ? std::optional(SlideshowAnnotationAction::setRating(*digit)) : std::nullopt;
    if (*digit == 0)
        return SlideshowAnnotationAction::setLabel(std::nullopt);
    // Zero has returned above, so the subtraction cannot go below index 0: digit 1 takes the first
    // label, digit 7 the one at index 6.
    if (*digit <= 7)
        return SlideshowAnnotationAction::setLabel(allColorLabels[std::size_t(*digit - 1)]);
    return std::nullopt;
}

std::optional<SlideshowAnnotationAction> action(const QKeyEvent &event)
{
    const std::optional<bool> control = controlState(event);
    if (!control)
        return std::nullopt;
    if (*control) {
        // Qt numbers these key codes in sequence, so the distance from Key_0 is the digit: Key_7
        // becomes U'7'.
        if (event.key() < Qt::Key_0 || event.key() > Qt::Key_9)
            return std::nullopt;
        return action(char32_t(U'0' + (event.key() - Qt::Key_0)), true);
    }
    // UCS-4 makes a digit outside the basic plane one element instead of two surrogates. Empty
    // text, as from a bare function key, and text of several characters give no action.
    const QList<uint> codePoints = event.text().toUcs4();
    if (codePoints.size() != 1)
        return std::nullopt;
    return action(char32_t(codePoints.front()), false);
}

bool claimsShortcutOverride(const QKeyEvent &event)
{
    // An empty optional never equals true, so other modifiers fail here just as a plain digit
    // does; control with 8 or 9 fails the second test and stays with the window's shortcuts.
    return controlState(event) == true && action(event).has_value();
}

QString feedbackText(const SlideshowAnnotationAction &action)
{
    if (const auto *rating = std::get_if<SlideshowAnnotationAction::SetRating>(&action.change)) {
        if (rating->rating <= 0)
            return QStringLiteral("Rating cleared");
        // One star a point, at most five: rating 3 gives three stars.
        return QString(int(std::min<std::int64_t>(rating->rating, 5)), QChar(0x2605));
    }
    const std::optional<ColorLabel> label = std::get<SlideshowAnnotationAction::SetLabel>(action.change).label;
    return label ? displayName(*label) : QStringLiteral("Label cleared");
}

} // namespace SlideshowAnnotationKeyMapping

std::optional<SlideshowAnnotationOutcome> applySlideshowAnnotation(const SlideshowAnnotationAction &action,
                                                                   const BrowserItem *current,
                                                                   std::vector<BrowserItem> &items)
{
    if (!current)
        return std::nullopt;
    const auto keyOf = [](const BrowserItem &item) {
        return item.representedCatalogItemID ? Uuid(*item.representedCatalogItemID) : item.id;
    };
    // Taken by value before the loop writes, so the match does not depend on current, which may
    // point into items.
    const Uuid key = keyOf(*current);
    for (BrowserItem &item : items) {
        if (keyOf(item) != key)
            continue;
        if (const auto *rating = std::get_if<SlideshowAnnotationAction::SetRating>(&action.change)) {
            item.rating = std::clamp<std::int64_t>(rating->rating, 0, 5);
        } else {
            const std::optional<ColorLabel> label = std::get<SlideshowAnnotationAction::SetLabel>(action.change).label;
            item.colorLabel = label;
            // Text and colour change together; clearing the label empties both.
            item.labelText = label ? std::optional<QString>(displayName(*label)) : std::nullopt;
        }
    }
    return SlideshowAnnotationOutcome{key, action, SlideshowAnnotationKeyMapping::feedbackText(action)};
}

// Each call takes a new generation and its timer remembers it. With A shown for 1 s and B half a
// second later for 1 s, A's timer finds generation 2 instead of 1 and leaves B up until its own
// timer fires at 1.5 s.
void SlideshowAnnotationFlashModel::show(const QString &message, double seconds)
{
    const std::int64_t generation = ++generation_;
    message_ = message;
    Q_EMIT messageChanged();
    // A negative time counts as zero; the hide still comes from the event loop, after show() has
    // returned.
    const auto delay = std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000));
    // The model as context: a model deleted mid-flash takes its pending hide with it.
    QTimer::singleShot(delay, this, [this, generation] {
        if (generation_ != generation)
            return;
        message_.reset();
        Q_EMIT messageChanged();
    });
}

} // namespace pondlark
