// The window's keys as a PC keyboard's BIOS gives them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace tar::host {

// Keys that type no text: ESC, Enter, Backspace, Tab, the arrows and F1..F11
// (scan code high byte, character code low; 0 for the extended keys). F12 is
// the host's own (a screenshot) and gives nothing; so do keys held with Ctrl
// or Alt, and every key that types text (those come through biosCodeForText).
std::optional<std::uint16_t> biosCodeForKey(SDL_Keycode key, std::uint16_t modifiers);

// Typed text: one printable ASCII character gives its code; anything else
// (other characters, several at once) gives nothing.
std::optional<std::uint16_t> biosCodeForText(const char* utf8);

}  // namespace tar::host
