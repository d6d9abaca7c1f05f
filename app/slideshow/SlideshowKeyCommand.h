// What a key pressed during playback asks of the show, as a pure function of the key: the key's
// code, its characters and its modifiers, read once from the event into a small translation.
#pragma once

#include "editing/SlideshowAnnotationAction.h"

#include <QString>

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace pondlark {

// Five modifier bits; caps lock and the rest are not among them.
struct SlideshowKeyModifiers {
    static constexpr std::uint8_t shift = 1;
    static constexpr std::uint8_t control = 2;
    static constexpr std::uint8_t option = 4;
    static constexpr std::uint8_t command = 8;
    static constexpr std::uint8_t numericPad = 16;

    std::uint8_t bits = 0;

    bool isEmpty() const { return bits == 0; }
    bool contains(std::uint8_t other) const { return (bits & other) == other; }
    SlideshowKeyModifiers without(std::uint8_t other) const { return {std::uint8_t(bits & ~other)}; }
    friend bool operator==(const SlideshowKeyModifiers &, const SlideshowKeyModifiers &) = default;
};

// The key codes the show's table names; every other key goes by its characters.
namespace SlideshowKeyCodes {
inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t left = 123;
inline constexpr std::uint16_t right = 124;
inline constexpr std::uint16_t down = 125;
inline constexpr std::uint16_t up = 126;
inline constexpr std::uint16_t other = 0xFFFF;
} // namespace SlideshowKeyCodes

// A key event as the resolver reads it. Ctrl is the show's control and Meta its command.
struct KeyTranslation {
    std::uint16_t keyCode = SlideshowKeyCodes::other;
    // Printable text without Ctrl or Alt, else the character of the key itself; digits always
    // come from the key, so that control with a digit still reads as that digit.
    std::optional<QString> characters;
    SlideshowKeyModifiers modifiers;

    static KeyTranslation of(const QKeyEvent &event);
    friend bool operator==(const KeyTranslation &, const KeyTranslation &) = default;
};

enum class SlideshowMoveDirection { left, right, up, down };

struct SlideshowKeyCommand {
    enum class Kind {
        navigate,
        rotate,
        annotate,
        close,
        playPause,
        toggleOverlay,
        toggleAutoPlay,
        toggleLoop,
        toggleRandom,
        flipHorizontal,
        flipVertical,
        resetOrientation,
        consume,
        pass,
    };
    Kind kind = Kind::pass;
    SlideshowMoveDirection direction = SlideshowMoveDirection::right; // navigate only
    int degrees = 0;                                                  // rotate only
    std::optional<SlideshowAnnotationAction> action;                  // annotate only

    static SlideshowKeyCommand of(Kind kind) { return {kind, SlideshowMoveDirection::right, 0, std::nullopt}; }
    static SlideshowKeyCommand navigate(SlideshowMoveDirection direction) { return {Kind::navigate, direction, 0, {}}; }
    static SlideshowKeyCommand rotate(int degrees) { return {Kind::rotate, SlideshowMoveDirection::right, degrees, {}}; }
    static SlideshowKeyCommand annotate(SlideshowAnnotationAction action)
    {
        return {Kind::annotate, SlideshowMoveDirection::right, 0, action};
    }

    // fromPresenterWindow: the key came from the catalog window while a presenter show runs,
    // where only a narrower table acts and the rest stays with the catalog.
    static SlideshowKeyCommand resolve(std::uint16_t keyCode, const std::optional<QString> &characters,
                                       SlideshowKeyModifiers modifiers, bool annotationKeysEnabled,
                                       bool fromPresenterWindow);
    static SlideshowKeyCommand resolve(const KeyTranslation &key, bool annotationKeysEnabled, bool fromPresenterWindow)
    {
        return resolve(key.keyCode, key.characters, key.modifiers, annotationKeysEnabled, fromPresenterWindow);
    }
    friend bool operator==(const SlideshowKeyCommand &, const SlideshowKeyCommand &) = default;
};

} // namespace pondlark
