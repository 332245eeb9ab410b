/*
 * Draws the machine's state as panels on a canvas: video pages or text screen, palette, registers,
 * music rows and a sound trace. panelLayout() fixes every rectangle for one of the two modes, and
 * drawPanels() clears the canvas and hands that layout to one drawing function per panel. The
 * layout and the machine view should agree on the mode, since drawPages() goes by the layout.
 * Facts from the show are optional, and panels without them draw less or say so. The text builders
 * at the end also set the column widths the layout counts on.
 */
#include "host/panels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tar::host {

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 16;
constexpr int kLine = HostText::lineHeight();
// drawRegisters() makes 12 rows, and 15 with the show's facts, so this leaves two lines free.
constexpr int kRegisterLines = 17;
// The registers' column as wide as beside the graphics pages' palette.
constexpr int kRegisterColumns =
    (2 * platform::kGraphicsWidth + kGap - 16 * PanelLayout::kSwatch - kGap - 8) /
    HostText::cellWidth();
constexpr int kMusicColumns = 2 + 4 * 14;  // the row number, then 4 x (bar and a cell)

// `digits` is a minimum: a larger value comes out longer, so callers that need a fixed width
// reduce the value first.
std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string withUnit(double value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %s", value, unit);
  return text;
}

// The 8-bit colour of DAC entry `index`.
Rgba dacColour(std::span<const std::uint8_t> dac, int index) {
  const std::size_t at = static_cast<std::size_t>(index) * 3;
  return {platform::dacTo8Bit(dac[at]), platform::dacTo8Bit(dac[at + 1]),
          platform::dacTo8Bit(dac[at + 2]), 255};
}

void drawPage(Canvas& canvas, const hostkit::Rect& at, const platform::MachineView& m,
              std::uint32_t offset) {
  // The 256 colours are converted once per page, so that each pixel is only a lookup and a copy of
  // four bytes.
  std::array<std::array<std::uint8_t, 4>, 256> colours;
  for (int i = 0; i < 256; ++i) {
    const Rgba c = dacColour(m.dac, i);
    colours[static_cast<std::size_t>(i)] = {c.r, c.g, c.b, c.a};
  }
  // Only the part on the canvas is walked. The source position below is still counted from `at`,
  // so a page cut at the left or top shows its right pixels.
  const hostkit::Rect shown =
      canvas.clip({at.x, at.y, platform::kGraphicsWidth, platform::kGraphicsHeight});
  for (int y = shown.y; y < shown.y + shown.height; ++y) {
    std::uint8_t* out = &canvas.rgba[(static_cast<std::size_t>(y) * canvas.width + shown.x) * 4];
    const std::size_t row = offset + static_cast<std::size_t>(y - at.y) * platform::kGraphicsWidth;
    for (int x = shown.x; x < shown.x + shown.width; ++x, out += 4) {
      const std::size_t byte = row + static_cast<std::size_t>(x - at.x);
      // Past the window's end the index is 0, as in pageImage().
      const std::uint8_t index = byte < m.videoWindow.size() ? m.videoWindow[byte] : 0;
      std::memcpy(out, colours[index].data(), 4);
    }
  }
}

void drawPicture(Canvas& canvas, const hostkit::Rect& at, const platform::Picture& p) {
  // Takes the smaller of the picture and its place, so a picture of another size is cut at the
  // right and bottom, not scaled.
  for (int y = 0; y < std::min(p.height, at.height); ++y) {
    for (int x = 0; x < std::min(p.width, at.width); ++x) {
      const std::uint8_t* c = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
      canvas.set(at.x + x, at.y + y, {c[0], c[1], c[2], 255});
    }
  }
}

void drawPages(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
               const HostText& text) {
  const platform::MachineView& m = *in.machine;
  const int labelY = layout.pageLabelsY;
  if (layout.textMode) {
    text.draw(canvas, layout.textScreen.x, labelY,
              "the text screen, 80 x 25 (mode " + hex(m.videoMode, 2) + "h)", kPanelText);
    // The picture may be missing or still be a graphics one while the layout is already the text
    // one; then only the label is drawn.
    if (in.picture && in.picture->textMode) drawPicture(canvas, layout.textScreen, *in.picture);
    return;
  }
  const std::uint32_t shown = m.shownOffset;
  const bool drawnKnown = in.show && in.show->drawnOffset;
  const std::uint32_t drawn = drawnKnown ? *in.show->drawnOffset : 0;
  // The show's two pages keep their places as they flip (page 0 on the
  // left); without the show's word, the page shown alone.
  std::array<std::optional<std::uint32_t>, 2> slots{shown, std::nullopt};
  // With the show's offsets the slots are fixed by page number, so the frame moves between them at
  // a flip and the pictures do not change places.
  if (in.show && in.show->pageOffsets) {
    slots = {(*in.show->pageOffsets)[0], (*in.show->pageOffsets)[1]};
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const hostkit::Rect& at = layout.pages[i];
    if (!slots[i]) continue;
    // Both can hold for one page. A page that is neither, while the draw page is known, gets
    // "shown at the flip"; if the draw page is not known, it gets no role.
    const bool isShown = *slots[i] == shown, isDrawn = drawnKnown && *slots[i] == drawn;
    // Between the show's switch of pages and the start address it writes
    // at the next blank, the page shown is already the one drawn next.
    const std::string role = isShown      ? (isDrawn ? "shown, drawn next" : "shown")
                             : isDrawn    ? "drawn next"
                             : drawnKnown ? "shown at the flip"
                                          : "";
    text.draw(canvas, at.x, labelY,
              "page " + std::to_string(i) + ", offset " + std::to_string(*slots[i]) +
                  (role.empty() ? "" : ": " + role),
              isShown ? kPanelShownFrame : kPanelText);
    drawPage(canvas, at, m, *slots[i]);
    if (isShown)
      canvas.frame({at.x - 3, at.y - 3, at.width + 6, at.height + 6}, kPanelShownFrame, 2);
  }
}

void drawPalette(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
                 const HostText& text) {
  const platform::MachineView& m = *in.machine;
  text.draw(canvas, layout.paletteTitle.x, layout.paletteTitle.y,
            "DAC  (\xFE written last refresh)", kPanelText);
  int written = 0;
  for (int i = 0; i < 256; ++i) {
    const hostkit::Rect cell = layout.swatch(i);
    // One pixel is left free on each side, which parts neighbouring swatches and gives the pointed
    // entry's frame its place.
    canvas.fill({cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2}, dacColour(m.dac, i));
    if (m.dacWrittenLastRefresh[static_cast<std::size_t>(i)]) {
      ++written;
      // The black square under the mark leaves a border of one pixel, so the mark stands out on a
      // swatch of its own colour.
      canvas.fill({cell.x + 1, cell.y + 1, 6, 6}, {0, 0, 0, 255});
      canvas.fill({cell.x + 2, cell.y + 2, 4, 4}, kPanelWrittenMark);
    }
  }
  const hostkit::Rect& info = layout.paletteInfo;
  // The info line has one use at a time: the pointed entry with its DAC components as stored, not
  // widened to 8 bits, or else the count of marked entries.
  if (in.pointed) {
    const int i = *in.pointed;
    canvas.frame(layout.swatch(i), kPanelPointed, 1);
    const std::size_t at = static_cast<std::size_t>(i) * 3;
    text.draw(canvas, info.x, info.y,
              "entry " + std::to_string(i) + " (" + hex(static_cast<unsigned>(i), 2) +
                  "h): " + std::to_string(m.dac[at]) + " " + std::to_string(m.dac[at + 1]) + " " +
                  std::to_string(m.dac[at + 2]),
              kPanelPointed);
  } else {
    text.draw(canvas, info.x, info.y, std::to_string(written) + " written last refresh", kPanelDim);
  }
}

void drawRegisters(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
                   const HostText& text) {
  const platform::MachineView& m = *in.machine;
  const ShowFacts* show = in.show;
  // An empty name continues the row above. Without a sound device the second sound row is blank
  // but still there, so the rows after it keep their places.
  std::vector<std::pair<std::string, std::string>> rows = {
      {"refresh",
       std::to_string(m.refresh) + (in.pictureRefresh && *in.pictureRefresh != m.refresh
                                        ? " (picture of " + std::to_string(*in.pictureRefresh) + ")"
                                        : "")},
      {"start", hex(m.startAddress, 4) + "h (offset " + std::to_string(m.shownOffset) + ")"},
      {"misc out", miscOutputText(m.miscOutput)},
      {"video mode", hex(m.videoMode, 2) + "h, " + (m.textMode ? "text" : "graphics")},
      {"DAC index", "write " + hex(m.dacWriteIndex, 2) + "h, read " + hex(m.dacReadIndex, 2) + "h"},
      {"PIT ch 0",
       "divisor " + std::to_string(m.pitDivisor) + ", mode " + std::to_string(m.pitMode)},
      {"", "rate " + withUnit(m.pitRateHz, "Hz")},
      {"IRQ 0", std::to_string(m.irq0Count)},
      {"INT 1Ch", std::to_string(m.userTickCount)},
      {"BIOS ticks", std::to_string(m.biosTicks) + " (0040:006Ch)"},
      {"sound", m.soundDevice ? std::string(platform::soundDeviceName(*m.soundDevice))
                              : "no samples last refresh"},
      {"", m.soundDevice ? "mixing at " + withUnit(m.mixingRateHz, "Hz") : ""},
  };
  if (show) {
    rows.push_back({"flips", std::to_string(show->flips)});
    rows.push_back({"draws to", show->drawnOffset ? "offset " + std::to_string(*show->drawnOffset)
                                                  : "(not known)"});
    rows.push_back({"chapter", show->chapter.empty() ? "(none yet)" : show->chapter});
  }
  const hostkit::Rect& r = layout.registers;
  // Whole characters only; a remainder narrower than a cell stays unused.
  const std::size_t columns = static_cast<std::size_t>(r.width / HostText::cellWidth());
  int y = r.y;
  for (const auto& [name, value] : rows) {
    // Stops before a line that would cross the bottom edge, as nothing here clips text to the
    // panel.
    if (y + kLine > r.y + r.height) break;
    text.draw(canvas, r.x, y, fitted(name, 11), kPanelDim);
    // Names take 11 columns and values start right after them. The check on `columns` keeps the
    // unsigned subtraction from wrapping in a narrow panel.
    text.draw(canvas, r.x + HostText::widthOf(fitted(name, 11)), y,
              fitted(value, columns > 11 ? columns - 11 : 0), kPanelText);
    y += kLine;
  }
}

void drawMusic(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
               const HostText& text) {
  const hostkit::Rect& r = layout.music;
  if (!in.show || !in.show->music) {
    text.draw(canvas, r.x, r.y, "music: the module player has not begun", kPanelDim);
    return;
  }
  const ShowFacts::Music& music = *in.show->music;
  text.draw(canvas, r.x, r.y,
            "order " + std::to_string(music.order) + "  pattern " + std::to_string(music.pattern) +
                "  row " + std::to_string(music.row) + "/" + std::to_string(music.rows) +
                "  speed " + std::to_string(music.speed) + "  " + std::to_string(music.tempoBpm) +
                " bpm" + (music.playing ? "" : "  (stopped)"),
            kPanelText);
  int y = r.y + kLine;
  for (const ShowFacts::Row& row : music.around) {
    if (y + kLine > r.y + r.height) break;
    // Two digits for rows below 100 keep the cells aligned and match the two columns kMusicColumns
    // sets aside.
    std::string line = row.row < 10 ? "0" + std::to_string(row.row) : std::to_string(row.row);
    // 0xB3 is the vertical bar of code page 437; with a 13-character cell it makes the 14 columns
    // counted per channel.
    for (const ShowFacts::Cell& cell : row.cells) line += "\xB3" + cellText(cell);
    // The row being played is found by its number, not by its place in `around`, and is drawn
    // black on the highlight colour.
    const bool current = row.row == music.row;
    text.draw(canvas, r.x, y, fitted(line, kMusicColumns),
              current ? Rgba{0, 0, 0, 255} : kPanelText, 1,
              current ? std::optional<Rgba>(kPanelPointed) : std::nullopt);
    y += kLine;
  }
}

void drawTrace(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
               const HostText& text) {
  const hostkit::Rect& r = layout.trace;
  text.draw(canvas, r.x, r.y, "sound output", kPanelText);
  const hostkit::Rect plot{r.x, r.y + kLine + 4, r.width, r.height - kLine - 4};
  canvas.fill(plot, {0, 0, 0, 255});
  // Silence lies on this line. It is filled before the early return, so a muted or empty trace
  // still has its axis.
  const int mid = plot.y + plot.height / 2;
  canvas.fill({plot.x, mid, plot.width, 1}, {50, 54, 64, 255});
  if (!in.soundOutput || in.samples.empty()) {
    text.draw(canvas, plot.x + 4, plot.y + 4, in.soundOutput ? "no samples" : "muted", kPanelDim);
    return;
  }
  const std::size_t n = in.samples.size();
  auto yOf = [&](std::int16_t s) {
    // Positive samples go up. In a plot 100 high, 16384 gives 16384 * 49 / 32768 = 24 pixels above
    // the middle. The clamp keeps very low plots within their edges.
    return std::clamp(mid - s * (plot.height / 2 - 1) / 32768, plot.y, plot.y + plot.height - 1);
  };
  // Starting from the first sample keeps the first column from being joined to the middle line.
  int before = yOf(in.samples[0]);
  for (int x = 0; x < plot.width; ++x) {
    // Columns share the samples by integer division: 735 samples over 300 columns give 0-1, 2-3,
    // 4-6 and so on, with none left out. `from` stays below `n` because `x` is below the width.
    const std::size_t from = n * static_cast<std::size_t>(x) / static_cast<std::size_t>(plot.width);
    // At least one sample per column: with 100 samples over 300 columns, each is drawn in three
    // columns running.
    const std::size_t to = std::max(
        from + 1, n * static_cast<std::size_t>(x + 1) / static_cast<std::size_t>(plot.width));
    // Every sample of the column, joined to the column before.
    int low = before, high = before;
    for (std::size_t i = from; i < std::min(to, n); ++i) {
      const int y = yOf(in.samples[i]);
      low = std::min(low, y);
      high = std::max(high, y);
      // Ends as the column's last sample, from which the next column starts its span; without it
      // steep steps would show as gaps.
      before = y;
    }
    canvas.fill({plot.x + x, low, 1, high - low + 1}, kPanelTrace);
  }
}

}  // namespace

// Gives three characters for any value, which keeps the music columns aligned: dots for no note
// and "===" for values above 0x80.
std::string noteName(int note) {
  if (note <= 0) return "...";
  if (note > 0x80) return "===";
  static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                             "F#", "G-", "G#", "A-", "A#", "B-"};
  // Notes count from 1: note 1 is "C-0" and note 61 is "C-5".
  const int n = note - 1;
  // The octave is kept to one digit, so from note 121 on it starts at 0 again: note 128 reads
  // "G-0".
  return std::string(kNames[n % 12]) + std::to_string(n / 12 % 10);
}

// Builds 13 characters: note, instrument, volume and effect with its parameter, parted by spaces.
// kMusicColumns counts on this width, so a wider field here needs a change there.
std::string cellText(const ShowFacts::Cell& cell) {
  std::string s = noteName(cell.note) + " ";
  s += cell.instrument > 0 ? hex(static_cast<unsigned>(cell.instrument % 256), 2) : "..";
  s += " ";
  // The volume is stored one higher, so that 0 can mean none: 1 shows as "00" and 65 as "40".
  s += cell.volume > 0 ? hex(static_cast<unsigned>((cell.volume - 1) % 256), 2) : "..";
  s += " ";
  // Effect 0 counts as empty only when its parameter is 0 too; with parameter 0x37 it shows as
  // "037".
  if (cell.effect == 0 && cell.parameter == 0) {
    s += "...";
  } else {
    // An effect of 16 or more does not fit one hex digit and shows as "?", with its parameter
    // still readable.
    s += (cell.effect < 16 ? hex(static_cast<unsigned>(cell.effect), 1) : "?") +
         hex(static_cast<unsigned>(cell.parameter & 0xFF), 2);
  }
  return s;
}

std::string miscOutputText(std::uint8_t miscOutput) {
  const platform::SyncPolarity p = platform::syncPolarity(miscOutput);
  std::string s = hex(miscOutput, 2) + "h hsync " + (p.horizontalNegative ? "-" : "+") +
                  ", vsync " + (p.verticalNegative ? "-" : "+");
  // Zero lines means that the polarities name no picture height.
  return s + (p.lines ? " (" + std::to_string(p.lines) + " lines)" : " (no size)");
}

// Sixteen entries a row: entry 37 stands in column 5 of row 2, both counted from 0. entryAt() is
// the inverse, so the two must change together.
hostkit::Rect PanelLayout::swatch(int index) const {
  return {palette.x + index % 16 * kSwatch, palette.y + index / 16 * kSwatch, kSwatch, kSwatch};
}

std::optional<int> PanelLayout::entryAt(int x, int y) const {
  // Must come before the divisions, which round towards zero: a point one pixel left of the
  // palette would otherwise land in column 0. The right and bottom edges are already outside.
  if (x < palette.x || y < palette.y || x >= palette.x + palette.width ||
      y >= palette.y + palette.height) {
    return std::nullopt;
  }
  return (y - palette.y) / kSwatch * 16 + (x - palette.x) / kSwatch;
}

// Lists the rectangles in use for the mode; those of the other mode are left out, as panelLayout()
// does not set them.
std::vector<hostkit::Rect> PanelLayout::parts() const {
  std::vector<hostkit::Rect> all;
  if (textMode) {
    all.push_back(textScreen);
  } else {
    all.insert(all.end(), pages.begin(), pages.end());
  }
  for (const hostkit::Rect& r : {paletteTitle, palette, paletteInfo, registers, music, trace})
    all.push_back(r);
  return all;
}

PanelLayout panelLayout(bool textMode) {
  PanelLayout l;
  l.textMode = textMode;
  l.pageLabelsY = 8;
  const int top = l.pageLabelsY + kLine + 4;
  const int paletteSide = 16 * PanelLayout::kSwatch;
  const int registersWidth = kRegisterColumns * HostText::cellWidth();
  const int musicWidth = kMusicColumns * HostText::cellWidth();
  // A title line, then the current row with kRowsAround rows before and after it.
  const int musicHeight = (1 + 2 * ShowFacts::kRowsAround + 1) * kLine;
  if (textMode) {
    // The text screen is twice a page's height: the palette and the
    // registers stand beside it, so that the panels fit a screen of 768
    // lines as the graphics ones do.
    l.textScreen = {kMargin, top, 720, 400};
    const int columnX = kMargin + 720 + kGap;
    l.paletteTitle = {columnX, l.pageLabelsY, paletteSide, kLine};
    l.palette = {columnX, top, paletteSide, paletteSide};
    l.paletteInfo = {columnX, l.palette.y + l.palette.height + 4, paletteSide, kLine};
    l.registers = {columnX, l.paletteInfo.y + kLine + kMargin, registersWidth,
                   kRegisterLines * kLine};
    l.size.width = columnX + registersWidth + kMargin;
    const int musicY = top + 400 + kMargin;
    l.music = {kMargin, musicY, musicWidth, musicHeight};
    const int traceX = l.music.x + l.music.width + kGap;
    // Ends the trace flush with the text screen's right edge, at 12 + 720.
    l.trace = {traceX, musicY, kMargin + 720 - traceX, musicHeight};
    // Either the register column or the music panel may reach lower, so the window takes the
    // deeper of the two.
    l.size.height = std::max(l.registers.y + l.registers.height, musicY + musicHeight) + kMargin;
    return l;
  }
  l.pages[0] = {kMargin, top, platform::kGraphicsWidth, platform::kGraphicsHeight};
  l.pages[1] = {kMargin + platform::kGraphicsWidth + kGap, top, platform::kGraphicsWidth,
                platform::kGraphicsHeight};
  // With 320-pixel pages this is 12 + 320 + 16 + 320 + 12 = 680.
  l.size.width = l.pages[1].x + platform::kGraphicsWidth + kMargin;
  const int below = top + platform::kGraphicsHeight + kMargin;
  l.paletteTitle = {kMargin, below, paletteSide, kLine};
  l.palette = {kMargin, below + kLine + 4, paletteSide, paletteSide};
  l.paletteInfo = {kMargin, l.palette.y + l.palette.height + 4, l.palette.width, kLine};
  const int registersX = kMargin + l.palette.width + kGap + 8;
  // Takes the width left beside the palette, 632 pixels less its side. kRegisterColumns repeats
  // this sum for text mode, so a change to the margins or gaps here must be made there as well.
  l.registers = {registersX, below, l.size.width - registersX - kMargin, kRegisterLines * kLine};
  const int musicY = l.paletteInfo.y + kLine + kMargin;
  l.music = {kMargin, musicY, musicWidth, musicHeight};
  const int traceX = l.music.x + l.music.width + kGap;
  // The music panel has a fixed width and the trace gets the rest, up to the right margin.
  l.trace = {traceX, musicY, l.size.width - traceX - kMargin, musicHeight};
  l.size.height = musicY + musicHeight + kMargin;
  return l;
}

void drawPanels(Canvas& canvas, const PanelLayout& layout, const PanelInputs& in,
                const HostText& text) {
  canvas.clear(kPanelBackground);
  // The drawing functions below dereference `in.machine` unchecked, so without a machine the
  // canvas stays plain background.
  if (!in.machine) return;
  drawPages(canvas, layout, in, text);
  drawPalette(canvas, layout, in, text);
  drawRegisters(canvas, layout, in, text);
  drawMusic(canvas, layout, in, text);
  drawTrace(canvas, layout, in, text);
}

}  // namespace tar::host
