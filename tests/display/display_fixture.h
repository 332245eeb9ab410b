// A fresh machine in graphics mode with a display on it, the port writes
// recorded and read back as DAC entries and full palette writes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/display.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"

namespace tar::display::testing {

struct DacEntry {
  unsigned entry;
  std::array<std::uint8_t, 3> rgb;
  platform::Nanos time;  // of the index write
  bool operator==(const DacEntry& o) const { return entry == o.entry && rgb == o.rgb; }
};

// Remembers when the latest refresh began.
class RefreshClock : public platform::HostHooks {
 public:
  void onRefresh(platform::Machine& machine) override { lastRefresh = machine.now(); }
  platform::Nanos lastRefresh = 0;
};

class DisplayTest : public ::testing::Test {
 protected:
  DisplayTest() {
    platform::MachineSettings settings;
    settings.mirrorConsole = false;
    machine_ = std::make_unique<platform::Machine>(settings);
    machine_->setHostHooks(&clock_);
    display_ = std::make_unique<Display>(*machine_, state_);
    display_->EnterGraphicsMode();
    machine_->recordPortWrites(true);
    machine_->clearPortWrites();
  }

  platform::Machine& machine() { return *machine_; }
  Display& display() { return *display_; }

  // The writes since the last clear, without the timer interrupt's
  // end-of-interrupt writes to the interrupt controller, which fall between
  // the display's writes.
  const std::vector<platform::Machine::PortWrite>& writes() {
    writes_.clear();
    for (const auto& w : machine_->portWrites()) {
      if (w.port != 0x20) writes_.push_back(w);
    }
    return writes_;
  }

  // The DAC entries written since the last clear; fails on any stray write.
  std::vector<DacEntry> DacEntries() {
    std::vector<DacEntry> out;
    const auto w = writes();
    for (std::size_t i = 0; i < w.size(); i += 4) {
      EXPECT_TRUE(i + 3 < w.size() && w[i].port == 0x3C8 && !w[i].word && w[i + 1].port == 0x3C9 &&
                  w[i + 2].port == 0x3C9 && w[i + 3].port == 0x3C9)
          << "write " << i << " is not a DAC entry";
      if (i + 3 >= w.size()) break;
      out.push_back({w[i].value,
                     {std::uint8_t(w[i + 1].value), std::uint8_t(w[i + 2].value),
                      std::uint8_t(w[i + 3].value)},
                     w[i].time});
    }
    return out;
  }

  // The palettes of the full writes (entries 0..255 in order) since the last clear.
  std::vector<Palette> PaletteWrites() {
    const std::vector<DacEntry> entries = DacEntries();
    EXPECT_EQ(entries.size() % 256, 0u);
    std::vector<Palette> out(entries.size() / 256);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].entry, i % 256);
      std::copy(entries[i].rgb.begin(), entries[i].rgb.end(), out[i / 256].begin() + (i % 256) * 3);
    }
    return out;
  }

  RefreshClock clock_;
  std::unique_ptr<platform::Machine> machine_;
  DisplayState state_;
  std::unique_ptr<Display> display_;
  std::vector<platform::Machine::PortWrite> writes_;
};

}  // namespace tar::display::testing
