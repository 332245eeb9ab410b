// The machine panels (toggled by `i` in the window): what the emulated PC
// holds at the refresh shown, drawn on the CPU into an RGBA canvas that a
// window of their own shows (panel_window.h).
//
//   - both video pages at their own size through the DAC, the shown one
//     framed (in text mode the text screen's picture instead);
//   - the DAC as a 16x16 grid of swatches, the entries written during the
//     last refresh marked, the index and 6-bit values of the one under the
//     pointer;
//   - the registers and the timer: start address, miscellaneous output
//     with its sync polarity spelled out, video mode, DAC indices, timer
//     channel 0, the IRQ0 and 1Ch counts, the BIOS ticks, the sound device
//     and its mixing rate;
//   - the music: the pattern rows around the one playing, four channels
//     each, and a trace of the last samples sent to the sound output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/host_text.h"
#include "hostkit/geometry.h"
#include "platform/machine_view.h"
#include "platform/vga.h"

namespace tar::host {

// What only the show knows, as the panels show it (the program's main
// fills it from the show's probe).
struct ShowFacts {
  std::string chapter;
  std::uint64_t flips = 0;
  std::optional<std::uint32_t> drawnOffset;                 // the page the show draws next
  std::optional<std::array<std::uint32_t, 2>> pageOffsets;  // both pages, page 0 first
  struct Cell {
    int note = 0;        // 1.. (0: none), semitones from C-0 plus one
    int instrument = 0;  // 1.. (0: none)
    int volume = 0;      // the volume column plus one (0: none)
    int effect = 0;
    int parameter = 0;
  };
  struct Row {
    int row = 0;
    std::array<Cell, 4> cells{};
  };
  struct Music {
    bool playing = false;
    int order = 0, pattern = 0, row = 0, rows = 0, speed = 0, tempoBpm = 0;
    std::vector<Row> around;  // the pattern's rows from row - kRowsAround on, as far as they go
  };
  std::optional<Music> music;  // while the module player has begun
  static constexpr int kRowsAround = 3;
};

// "C#4" for a note, "..." for none, "===" for a key off.
std::string noteName(int note);
// A channel's cell as the panel writes it: note, instrument, volume, effect.
std::string cellText(const ShowFacts::Cell& cell);
// The miscellaneous output value and its sync polarity: "63h: hsync -, vsync + (400 lines)".
std::string miscOutputText(std::uint8_t miscOutput);

struct PanelLayout {
  hostkit::Size size;
  bool textMode = false;
  std::array<hostkit::Rect, 2> pages{};  // graphics: page 0, page 1
  hostkit::Rect textScreen;              // text mode: 720x400
  int pageLabelsY = 0;
  hostkit::Rect paletteTitle, palette, paletteInfo;
  hostkit::Rect registers;
  hostkit::Rect music;
  hostkit::Rect trace;
  static constexpr int kSwatch = 16;  // pixels a side of a palette entry's cell

  // The cell of DAC entry `index` in the grid.
  hostkit::Rect swatch(int index) const;
  // The entry whose cell holds the point, if any.
  std::optional<int> entryAt(int x, int y) const;
  // The parts, for drawing and for checking that none overlaps another.
  std::vector<hostkit::Rect> parts() const;
};

PanelLayout panelLayout(bool textMode);

struct PanelInputs {
  const platform::MachineView* machine = nullptr;
  const ShowFacts* show = nullptr;
  // The picture shown (its text screen, in text mode), and its refresh: a
  // step back within the window's ring of recent pictures shows an earlier
  // refresh than the one the machine stands at.
  const platform::Picture* picture = nullptr;
  std::optional<std::uint64_t> pictureRefresh;
  std::span<const std::int16_t> samples;  // the last sent to the sound output, oldest first
  bool soundOutput = true;                // false: nothing listens (muted)
  std::optional<int> pointed;             // the palette entry under the pointer
};

// Draws every panel into `canvas` (which has the layout's size).
void drawPanels(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
                const HostText& text);

// The panels' colours, which the tests look for.
inline constexpr Rgba kPanelBackground{24, 26, 32, 255};
inline constexpr Rgba kPanelText{220, 222, 228, 255};
inline constexpr Rgba kPanelDim{130, 134, 146, 255};
inline constexpr Rgba kPanelShownFrame{97, 153, 229, 255};
inline constexpr Rgba kPanelWrittenMark{255, 255, 255, 255};
inline constexpr Rgba kPanelPointed{240, 200, 60, 255};
inline constexpr Rgba kPanelTrace{120, 220, 140, 255};

}  // namespace tar::host
