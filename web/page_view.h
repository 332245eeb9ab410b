// What the page's machine panels show, gathered at a refresh the page shows:
// the machine's view (the DAC, the video window, the registers and the
// timer, the sound device) and the show's probe (the chapter, the page being
// drawn, where the module stands and the rows around it), as one small JSON
// text beside the binary parts the panels draw from (the DAC, the video
// window, the text screen's attributes, the last samples).
//
// A session gathers only while the page's panels are open: closed, it costs
// one question to the page a shown refresh. Gathering reads and changes
// nothing of the run. Also built natively, so that a headless run gives the
// same text for the browser tests to compare with.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "show/show_probe.h"

namespace tar::platform {
class Machine;
struct MachineView;
}  // namespace tar::platform

namespace tar::web {

class PageView {
 public:
  // The two pages the show flips between, as video-window offsets (start
  // addresses 0 and 3ED0h).
  static constexpr std::array<std::uint32_t, 2> kPageOffsets{0, 0x3ED0 * 4};
  // The rows of the pattern shown before and after the current one.
  static constexpr int kRowsAround = 4;
  // The samples of the sound trace: the last ones the machine gave, about
  // 21 ms at 48 kHz.
  static constexpr std::size_t kTraceSamples = 1024;

  // The probe RunProgram fills, read at each gathering.
  show::ShowProbe& probe() { return probe_; }

  // The chapter the machine last told (HostHooks::onChapter), shown where
  // the probe names none.
  void setChapter(std::string_view name) { chapter_ = name; }
  // Reads the machine and the probe now.
  void gather(const platform::Machine& machine);
  // Keeps the newest kTraceSamples samples of the sound.
  void heard(std::span<const std::int16_t> samples);
  // Forgets the samples kept: after a seek, those heard before it belong to
  // another moment.
  void forgetSound() { trace_.clear(); }

  // What the last gathering found.
  const std::string& json() const { return json_; }
  std::span<const std::uint8_t> dac() const { return dac_; }
  std::span<const std::uint8_t> videoWindow() const { return window_; }
  // The 80x25 attribute bytes of the text screen, row by row (text mode
  // only; empty otherwise).
  std::span<const std::uint8_t> textAttributes() const { return attributes_; }
  // The trace, oldest sample first.
  std::span<const std::int16_t> trace() const { return trace_; }

 private:
  show::ShowProbe probe_;
  std::string chapter_;
  std::string json_;
  std::span<const std::uint8_t> dac_;
  std::span<const std::uint8_t> window_;
  std::vector<std::uint8_t> attributes_;
  std::vector<std::int16_t> trace_;
};

// The miscellaneous output register's sync polarity as a monitor reads it:
// "hsync -, vsync + (400 lines)".
std::string syncText(std::uint8_t miscOutput);

// The view as JSON: the machine's and the show's, the pattern rows around
// the current one, and in text mode the text screen's rows.
std::string pageViewJson(const platform::MachineView& machine, const show::ShowView& show,
                         const show::ShowProbe& probe);

}  // namespace tar::web
