// The show: the opening, the endless pass of sixteen phases, the keyboard
// poll between frames, the finale on ESC and the shutdown that ends the
// process.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "display/display.h"
#include "effects/text_scroller.h"
#include "render3d/renderer.h"
#include "show/data_area.h"
#include "show/music_calls.h"

namespace tar::platform {
class Machine;
}

namespace tar::show {

// Thrown by PollKeyboard on ESC: the running phase is abandoned where it
// stands and RunShow goes on with the finale.
struct FinaleRequested {};

// Values the n key writes to the miscellaneous output register.
inline constexpr std::uint8_t kTimingOn = 0x33;
inline constexpr std::uint8_t kTimingOff = 0x73;

// What each phase of a pass shows, as the chapters of the run name them:
// "opening", "pass N, phase P: <name>", "finale", "credits" (told to the
// host through platform::Machine::markChapter as each begins).
inline constexpr std::array<std::string_view, 16> kPhaseNames{
    "the box grows in",
    "the flat box",
    "the colours converge",
    "the box turns back",
    "the light-shaded box",
    "the box draws back",
    "the slow tumble",
    "the textured cube",
    "the textured cube recedes",
    "the lit box over the floor",
    "the textured box over the floor",
    "the portraits in grey",
    "the portraits recede",
    "shadows over the logo",
    "the box comes near",
    "the box shrinks away",
};
inline constexpr std::string_view kOpeningChapter = "opening";
inline constexpr std::string_view kFinaleChapter = "finale";
inline constexpr std::string_view kCreditsChapter = "credits";
// The chapter name of phase `phase` (1..16) of pass `pass` (from 1).
std::string PhaseChapter(int pass, int phase);

// Flip counts of the script.
inline constexpr int kOpeningFlips = 163;
inline constexpr int kPassFlips = 2355;
inline constexpr int kFinaleFlips = 128;

class Show {
 public:
  // `data` must hold the resources (with both bitmap stashes), the palettes
  // and the BackgroundBuffer.
  Show(platform::Machine& machine, DataArea& data, sound::PlayerDriver& player,
       std::span<const std::uint8_t> scrollText);

  // The opening, then passes for ever, until ESC: then the finale and the
  // shutdown, which ends the process (platform::ProcessExit).
  [[noreturn]] void RunShow();

  void Opening();
  void Pass();
  void Finale();
  [[noreturn]] void Shutdown();
  // Takes at most one key; ESC throws FinaleRequested.
  void PollKeyboard();

  display::Display& display() { return display_; }
  render3d::Renderer& renderer() { return renderer_; }
  effects::TextScroller& scroller() { return scroller_; }
  MusicCalls& music() { return music_; }

 private:
  using Frame = void (render3d::Renderer::*)();
  void FlashSwitch(Frame frame);
  void MarkPhase(int phase);

  platform::Machine& machine_;
  DataArea& data_;
  display::Display display_;
  render3d::Renderer renderer_;
  effects::TextScroller scroller_;
  MusicCalls music_;
  int passesBegun_ = 0;
};

// The credits box printed at shutdown, '$'-terminated.
std::string CreditsText();

}  // namespace tar::show
