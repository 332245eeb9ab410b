/*
 * Answers Machine::view() by asking the machine's devices for their current state and packing it
 * into one MachineView. The DAC and video window go out as spans and the text screen as a pointer,
 * so they keep following the machine; the registers and counters are copied as they stand. The
 * sample counts per refresh come from Machine::Impl::refresh and decide which sound device is
 * named.
 */
#include "platform/machine_view.h"

#include "platform/bios.h"
#include "platform/internal/machine_impl.h"
#include "platform/timer.h"

namespace tar::platform {

namespace {
constexpr std::size_t kVideoWindowAddress = 0xA0000;  // as in machine.cpp
}  // namespace

MachineView Machine::view() const {
  const Impl& m = *impl_;
  MachineView v;
  v.refresh = m.vga.refreshCount();
  v.nowNs = m.now;
  v.dac = std::span<const std::uint8_t>(m.vga.dac());
  v.dacWrittenLastRefresh = std::span<const std::uint8_t>(m.vga.dacWrittenLastRefresh());
  v.dacWrittenThisRefresh = std::span<const std::uint8_t>(m.vga.dacWrittenThisRefresh());
  v.dacWriteIndex = m.vga.dacWriteIndex();
  v.dacReadIndex = m.vga.dacReadIndex();
  v.videoWindow =
      std::span<const std::uint8_t>(m.memory.data() + kVideoWindowAddress, kVideoWindowSize);
  v.startAddress = m.vga.startAddress();
  v.shownOffset = m.vga.shownPageOffset();
  v.miscOutput = m.vga.miscOutput();
  v.videoMode = m.bios.videoMode();
  v.textMode = (m.vga.graphicsRegister(6) & 0x01) == 0;  // as the picture is rendered
  v.text = &m.text;
  v.pitDivisor = m.pit.channel0Divisor();
  v.pitMode = m.pit.channel0Mode();
  // Divided as a double to keep the fraction: divisor 65536 gives about 18.2 Hz.
  v.pitRateHz = static_cast<double>(kPitHz) / v.pitDivisor;
  v.irq0Count = m.pit.irq0Count();
  v.userTickCount = m.bios.userTicks();
  v.biosTicks = m.bios.tickCount();
  std::uint64_t most = 0;
  for (int d = 0; d < 3; ++d) {
    const auto i = static_cast<std::size_t>(d);
    v.samplesReceived[i] = m.sound->samplesReceived(static_cast<SoundDevice>(d));
    v.samplesLastRefresh[i] = m.samplesLastRefresh[i];
    // Strictly greater, from zero: a refresh without samples leaves soundDevice empty, and of
    // equal counts the lower-numbered device stays.
    if (v.samplesLastRefresh[i] > most) {
      most = v.samplesLastRefresh[i];
      v.soundDevice = static_cast<SoundDevice>(d);
    }
  }
  if (v.soundDevice) v.mixingRateHz = v.pitRateHz;
  return v;
}

}  // namespace tar::platform
