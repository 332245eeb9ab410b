// What only the show knows, read by a host at a refresh boundary for the
// panels and the exports: the chapter, the flips, the page being drawn, the
// music's flags and where the module stands. The machine's side (the DAC,
// the pages, the registers) is platform::Machine::view().
//
// A host makes a probe, hands it to RunProgram and reads it from its hooks;
// the probe is attached while the program runs (from start-up until
// RunProgram unwinds) and reads nothing otherwise. Reading changes nothing
// of the run: it spends no emulated time and leaves the mixer as it is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sound/module_player.h"

namespace tar::platform {
class Machine;
}

namespace tar::show {

struct DataArea;

using MusicPosition = sound::ModuleView;
using PatternCell = sound::ModuleEvent;

struct ShowView {
  // The chapter of the timeline the show is in (empty where the timeline
  // names none).
  std::string_view chapter;
  std::uint64_t flips = 0;  // page flips so far, a flip not yet told included
  // The page drawing goes to next and its video-window offset; the shown
  // one is the machine's start address.
  int drawPageIndex = 0;
  std::uint32_t drawnOffset = 0;
  // Both pages' video-window offsets, page 0 first.
  std::array<std::uint32_t, 2> pageOffsets{};
  bool textCycle = false;         // TextCycleEnable: the flip writes the text band
  std::uint8_t timingToggle = 0;  // n's state
  // The music as the program sees it: its output port, mixing rate, flags
  // and volume, and where the module player stands (when it is the
  // program's own player).
  std::uint16_t outputPort = 0;
  std::uint16_t mixingRateHz = 0;
  bool musicAvailable = false;
  bool musicPlaying = false;
  std::uint8_t musicVolume = 0;
  std::optional<MusicPosition> module;
};

class ShowProbe {
 public:
  // Whether the program is running (and read() has something to read).
  bool attached() const { return data_ != nullptr; }
  // The show's state now; a default view when not attached.
  ShowView read() const;
  // A row of a module pattern, the four channels' cells (nothing when no
  // module is loaded or the row is out of range).
  std::optional<std::array<PatternCell, sound::kModuleChannels>> PatternRow(int pattern,
                                                                            int row) const;

  // RunProgram's side: what the probe reads, and its end.
  void Attach(const platform::Machine& machine, const DataArea& data,
              const sound::ModulePlayer* player);
  void Detach() { *this = ShowProbe{}; }

 private:
  const platform::Machine* machine_ = nullptr;
  const DataArea* data_ = nullptr;
  const sound::ModulePlayer* player_ = nullptr;
};

}  // namespace tar::show
