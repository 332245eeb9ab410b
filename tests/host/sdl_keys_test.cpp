/*
 * Checks the two ways a key press becomes a BIOS code: biosCodeForKey for named keys with their
 * modifiers, and biosCodeForText for typed characters. SDL reports a letter press as a key event
 * and as text, so SDLK_n gives no code while the text "n" does, and one press is not counted
 * twice.
 */
#include "host/sdl_keys.h"

#include <gtest/gtest.h>

#include "platform/bios.h"

namespace tar::host {
namespace {

namespace key = platform::key;

TEST(SdlKeys, WindowKeysGivePcCodes) {
  const struct {
    SDL_Keycode sym;
    std::uint16_t mod;
    std::optional<std::uint16_t> code;
  } cases[] = {
      {SDLK_ESCAPE, 0, key::kEsc},
      {SDLK_RETURN, 0, key::kEnter},
      {SDLK_KP_ENTER, 0, key::kEnter},
      {SDLK_UP, 0, key::kUp},
      {SDLK_DOWN, 0, key::kDown},
      {SDLK_LEFT, 0, key::kLeft},
      {SDLK_RIGHT, 0, key::kRight},
      {SDLK_F1, 0, key::kF1},
      {SDLK_F10, 0, 0x4400},
      {SDLK_F11, 0, key::kF11},
      {SDLK_F12, 0, std::nullopt},
      {SDLK_n, 0, std::nullopt},
      {SDLK_ESCAPE, KMOD_LCTRL, std::nullopt},
      {SDLK_RETURN, KMOD_LALT, std::nullopt},
      {SDLK_UP, KMOD_LSHIFT, key::kUp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(biosCodeForKey(c.sym, c.mod), c.code) << SDL_GetKeyName(c.sym) << " mod " << c.mod;
  }
  EXPECT_EQ(biosCodeForKey(SDLK_F1, 0).value() & 0xFF, 0);  // extended keys: character code 0
}

TEST(SdlKeys, TypedTextGivesItsCharacter) {
  EXPECT_EQ(biosCodeForText("n"), key::forChar('n'));
  EXPECT_EQ(biosCodeForText("N"), key::forChar('N'));
  EXPECT_EQ(biosCodeForText(" "), key::kSpace);
  EXPECT_EQ(biosCodeForText("m").value() & 0xFF, 'm');
  // Nothing typed, two characters at once, one character of two UTF-8 bytes, and the ESC control
  // character, which the key path answers instead.
  for (const char* none : {"", "ab", "\xC3\xA9", "\x1B"})
    EXPECT_FALSE(biosCodeForText(none)) << none;
}

}  // namespace
}  // namespace tar::host
