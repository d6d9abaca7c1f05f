// Rating and labelling the slide on screen by typing a digit during playback: which keys mean
// what, the change to the slideshow's own copy of its items with the text to confirm it, and the
// short confirmation itself.
#pragma once

#include "editing/SlideshowAnnotationAction.h"
#include "items/BrowserItem.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QKeyEvent;

namespace pondlark {

namespace SlideshowAnnotationKeyMapping {

// A digit 0 to 9 of any script: 0 to 5 rate, control with 1 to 7 labels, control with 0 clears
// the label; anything else gives nothing.
std::optional<SlideshowAnnotationAction> action(char32_t character, bool control);
// A key as playback receives it. Only no modifier (the keypad included) or control alone count;
// with control the digit comes from the key code, since the typed text is a control character.
std::optional<SlideshowAnnotationAction> action(const QKeyEvent &event);
// Playback takes control with a digit before the window's shortcuts of the same keys see it.
bool claimsShortcutOverride(const QKeyEvent &event);
// Stars for a rating, the colour's name for a label.
QString feedbackText(const SlideshowAnnotationAction &action);

} // namespace SlideshowAnnotationKeyMapping

struct SlideshowAnnotationOutcome {
    Uuid catalogItemID;
    SlideshowAnnotationAction action;
    QString feedbackText;
    friend bool operator==(const SlideshowAnnotationOutcome &, const SlideshowAnnotationOutcome &) = default;
};

// Applies the action to every copy of the current slide's catalog item among the items; none
// without a current slide.
std::optional<SlideshowAnnotationOutcome> applySlideshowAnnotation(const SlideshowAnnotationAction &action,
                                                                   const BrowserItem *current,
                                                                   std::vector<BrowserItem> &items);

// The confirmation on screen: one message at a time, each hidden after its own display time and
// never by the timer of an earlier one. Main thread only.
class SlideshowAnnotationFlashModel : public QObject {
    Q_OBJECT

public:
    explicit SlideshowAnnotationFlashModel(QObject *parent = nullptr) : QObject(parent) {}

    const std::optional<QString> &message() const { return message_; }
    std::int64_t generation() const { return generation_; }
    void show(const QString &message, double seconds);

Q_SIGNALS:
    void messageChanged();

private:
    std::optional<QString> message_;
    std::int64_t generation_ = 0;
};

} // namespace pondlark
