/*
 * Turns a stored device number and the machine's speed into the settings in MusicState.
 * SelectOutputDevice asks for a device only when it could create the config file, then fills the
 * parallel port entries and passes the table on. ReadDeviceConfig reads the number back from the
 * file, even when it was written a moment ago, so first and later runs take the same path.
 */
#include "sound/output_device.h"

#include <cstdio>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/speed.h"

namespace tar::sound {

std::uint8_t ReadDeviceKey(platform::Bios& bios, platform::Dos& dos, std::uint8_t highest) {
  for (;;) {
    const std::uint8_t character = platform::key::character(bios.readKey());
    // The subtraction wraps in eight bits, so one comparison rejects both sides: "/" becomes 255
    // and "5" becomes 5, both above 4.
    const auto value = static_cast<std::uint8_t>(character - 0x30);
    if (value > highest) continue;
    dos.printChar(static_cast<char>(character));
    return value;
  }
}

void ReadParallelPortBases(platform::Machine& machine, DevicePortTable& table) {
  namespace data_area = platform::data_area;
  table[1] = machine.peekWord(data_area::kSegment, data_area::kLpt1Base);
  table[2] = machine.peekWord(data_area::kSegment, data_area::kLpt2Base);
}

namespace {

// The device prompt comes back once the file is gone.
void noMusicBecause(platform::Dos& dos, const std::string& fileName, const std::string& why) {
  const std::string text = why + ": no music; delete " + fileName + " to choose again.\n\r";
  dos.write(platform::Dos::kStandardError, text.data(), static_cast<std::uint16_t>(text.size()));
}

}  // namespace

void ReadDeviceConfig(platform::Machine& machine, const std::string& fileName,
                      const DevicePortTable& table, MusicState& state,
                      std::optional<std::uint16_t> fixedSpeedCount) {
  platform::Dos& dos = machine.dos();
  // Stays 0 when the file cannot be opened or is empty, which selects table entry 0.
  std::uint8_t device = 0;
  if (auto handle = dos.open(fileName, 0)) {
    dos.read(*handle, &device, 1);
    dos.close(*handle);
  } else {
    noMusicBecause(dos, fileName, fileName + " cannot be read");
  }
  // Also keeps the index inside the five-entry table.
  if (device > kHighestDevice) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", device);
    noMusicBecause(dos, fileName, fileName + " holds " + byte + ", not an output device 0 to 4");
    state.OutputPort = kNoMusicPort;
  } else {
    state.OutputPort = table[device];
  }
  if (state.OutputPort == kNoMusicPort) state.MusicAvailable = 0;

  const std::uint16_t speedCount =
      fixedSpeedCount ? *fixedSpeedCount : MeasureSpeed(machine.bios());
  // A speed count of 35 is class 2, giving 100 * 90 = 9000 Hz. Class 0 gives 0, which switches the
  // music off below whatever device was chosen.
  state.MixingRate = static_cast<std::uint16_t>(100 * kRateTable[SpeedClassOf(speedCount)]);
  if (state.MixingRate == 0) {
    state.MusicPlaying = 0;
    state.MusicAvailable = 0;
  }
}

void SelectOutputDevice(platform::Machine& machine, MusicState& state,
                        std::optional<std::uint16_t> fixedSpeedCount) {
  platform::Dos& dos = machine.dos();
  // Creation fails when the file exists, which means the question was answered before; another
  // error ends the program.
  if (auto handle = dos.createNew(kConfigFileName, kConfigAttributes)) {
    machine.bios().clearWindow(0, 0, 24, 79, 0x07);
    dos.printString(kDevicePrompt);
    const std::uint8_t device = ReadDeviceKey(machine.bios(), dos, kHighestDevice);
    // Stores the value 0..4, not the digit's character code.
    dos.write(*handle, &device, 1);
    dos.close(*handle);
  } else if (dos.extendedError() != platform::Dos::kFileExists) {
    dos.printString(kFileCreateError);
    dos.exit(kFileCreateErrorStatus);
  }
  DevicePortTable table = kDevicePortTable;
  ReadParallelPortBases(machine, table);
  ReadDeviceConfig(machine, kConfigFileName, table, state, fixedSpeedCount);
}

}  // namespace tar::sound
