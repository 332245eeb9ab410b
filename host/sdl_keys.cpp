/*
 * Turns SDL key presses and typed text into BIOS key codes. Keys that type nothing go through one
 * function and printable ASCII through the other, so a letter's key press gives nothing by itself.
 */
#include "host/sdl_keys.h"

#include <cstring>

#include "platform/bios.h"

namespace tar::host {

namespace key = platform::key;

std::optional<std::uint16_t> biosCodeForKey(SDL_Keycode sym, std::uint16_t modifiers) {
  // Shift and the lock keys are not tested, so Shift+F1 gives the same code as F1.
  if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
  switch (sym) {
    case SDLK_ESCAPE:
      return key::kEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return key::kEnter;
    case SDLK_BACKSPACE:
      return key::kBackspace;
    case SDLK_TAB:
      return key::kTab;
    case SDLK_UP:
      return key::kUp;
    case SDLK_DOWN:
      return key::kDown;
    case SDLK_LEFT:
      return key::kLeft;
    case SDLK_RIGHT:
      return key::kRight;
    case SDLK_F11:
      return key::kF11;
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    return key::function(static_cast<int>(sym - SDLK_F1) + 1);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> biosCodeForText(const char* utf8) {
  // The length is in bytes, so one accented letter, two bytes in UTF-8, is refused too.
  if (!utf8 || std::strlen(utf8) != 1) return std::nullopt;
  const unsigned char c = static_cast<unsigned char>(utf8[0]);
  if (c < 0x20 || c > 0x7E) return std::nullopt;
  return key::forChar(static_cast<char>(c));
}

}  // namespace tar::host
