// The port map: which device answers each port, as the devices claimed them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/sound_devices.h"
#include "quiet_machine.h"

namespace tar::platform {
namespace {

using testing::quietSettings;

struct Claim {
  PortDevice device;
  std::uint16_t first, count;
};

// Every port the devices of a machine with the default settings answer.
const std::vector<Claim> kDefaultClaims = {
    {PortDevice::InterruptController, 0x20, 2},
    {PortDevice::Timer, 0x40, 4},
    {PortDevice::Speaker, 0x61, 1},
    {PortDevice::SoundBlaster, 0x220, 16},
    {PortDevice::ParallelDac, 0x278, 1},
    {PortDevice::ParallelDac, 0x378, 1},
    {PortDevice::ParallelDac, 0x3BC, 1},
    {PortDevice::Vga, 0x3C0, 32},
};

// Each port answers to the device that claimed it, and to that one only: had
// two devices claimed one port, the second would miss it here.
TEST(PortMap, EachDeviceAnswersItsOwnPortsAndNoOther) {
  const Machine m(quietSettings());
  std::vector<PortDevice> expected(0x10000, PortDevice::None);
  for (const Claim& c : kDefaultClaims) {
    for (std::uint32_t p = c.first; p < std::uint32_t{c.first} + c.count; ++p) {
      ASSERT_EQ(expected[p], PortDevice::None) << "the table claims " << std::hex << p << " twice";
      expected[p] = c.device;
    }
  }
  for (std::uint32_t p = 0; p <= 0xFFFF; ++p) {
    ASSERT_EQ(m.portDevice(static_cast<std::uint16_t>(p)), expected[p]) << std::hex << "port " << p;
  }
}

// Settings move the DACs and take the Sound Blaster out; a base the settings
// put on another device's port stays with that device.
TEST(PortMap, SettingsDecideTheDacsAndTheSoundBlaster) {
  struct Case {
    const char* what;
    std::function<void(MachineSettings&)> set;
    std::uint16_t port;
    PortDevice device;
  } cases[] = {
      {"no Sound Blaster", [](MachineSettings& s) { s.soundBlaster = false; }, port::kBlasterReset,
       PortDevice::None},
      {"LPT2 at 2BCh", [](MachineSettings& s) { s.lpt2 = 0x2BC; }, 0x2BC, PortDevice::ParallelDac},
      {"LPT1 above the ten address lines", [](MachineSettings& s) { s.lpt1 = 0x1378; }, 0x1378,
       PortDevice::ParallelDac},
      {"the usual base stays when LPT1 moves", [](MachineSettings& s) { s.lpt1 = 0x1378; },
       port::kParallelPrimary, PortDevice::ParallelDac},
      {"LPT1 on the DAC data port", [](MachineSettings& s) { s.lpt1 = port::kDacData; },
       port::kDacData, PortDevice::Vga},
      {"LPT1 on the speaker gate", [](MachineSettings& s) { s.lpt1 = port::kSpeakerControl; },
       port::kSpeakerControl, PortDevice::Speaker},
      {"LPT1 on the timer's control word", [](MachineSettings& s) { s.lpt1 = port::kTimerControl; },
       port::kTimerControl, PortDevice::Timer},
      {"LPT1 inside the Sound Blaster", [](MachineSettings& s) { s.lpt1 = 0x22B; }, 0x22B,
       PortDevice::SoundBlaster},
      {"LPT1 where no Sound Blaster is",
       [](MachineSettings& s) {
         s.lpt1 = 0x22B;
         s.soundBlaster = false;
       },
       0x22B, PortDevice::ParallelDac},
  };
  for (const Case& c : cases) {
    MachineSettings settings = quietSettings();
    c.set(settings);
    Machine m(settings);
    EXPECT_EQ(m.portDevice(c.port), c.device) << c.what;
    // The access goes where the map says.
    const bool dac = c.device == PortDevice::ParallelDac;
    m.out(c.port, 0x5A);
    EXPECT_EQ(m.sound().samplesReceived(SoundDevice::ParallelDac), dac ? 1u : 0u) << c.what;
    if (dac || c.device == PortDevice::None) {
      EXPECT_EQ(m.in(c.port), dac ? 0x5A : 0xFF) << c.what;
    }
  }
}

}  // namespace
}  // namespace tar::platform
