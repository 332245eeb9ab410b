// Inside the machine: its state, the clock and the delivery of events
// (refresh starts and IRQ0) in time order.
#pragma once

#include <memory>
#include <vector>

#include "platform/internal/bios_services.h"
#include "platform/internal/clock_math.h"
#include "platform/internal/dos_services.h"
#include "platform/internal/interrupt_table.h"
#include "platform/internal/pit.h"
#include "platform/internal/sound_hardware.h"
#include "platform/internal/text_console.h"
#include "platform/internal/vga_card.h"
#include "platform/machine.h"

namespace tar::platform {

struct Machine::Impl {
  Impl(Machine& owner, const MachineSettings& settings);
  void powerOn();

  // Time passes by `duration`; due events are delivered at the end.
  void advance(Nanos duration) {
    now += duration;
    if (now >= nextEvent) deliverEvents();
  }
  void deliverEvents();
  // A flip whose start address the VGA card has seen written is told to the
  // host once the program goes on to anything but the CRTC and the DAC
  // (whose band the flip may write behind the address), and never from
  // inside a handler or a hook.
  void settleFlip() {
    if (vga.startAddressWritten() && !delivering) tellFlip();
  }
  // Interrupts were enabled or unmasked: a waiting IRQ0 may run now.
  void interruptsMayRun();

  std::uint8_t readPort(Nanos t, std::uint16_t port);
  void writePort(Nanos t, std::uint16_t port, std::uint8_t value);

  Machine& owner;
  MachineSettings settings;
  Nanos now = 0;
  Nanos nextEvent = 0;
  clock::ReadSpacing readSpacing;  // the bus time, for the polling loops
  std::vector<std::uint8_t> memory;

  TextConsole text;
  VgaCard vga;
  Pit pit;
  InterruptTable interrupts;
  DosServices dos;
  BiosServices bios;
  std::unique_ptr<SoundHardware> sound;

  HostHooks* hooks = nullptr;
  AudioSink* sink = nullptr;
  std::uint64_t flips = 0;
  bool recording = false;
  std::vector<PortWrite> writes;

  // Runs a CRTC write and tells the host when it set the start address.
  template <typename Write>
  void writeCrtc(Write write) {
    const std::uint64_t before = vga.startAddressWrites();
    write();
    if (vga.startAddressWrites() != before && hooks != nullptr && !delivering) {
      hooks->onStartAddressWritten(owner);
    }
  }

 private:
  bool irqMayRun() const;
  // Handles due events in time order; with `stopForIrq`, returns as soon as a
  // raised IRQ0 may run.
  void handleDue(bool stopForIrq);
  void refresh(Nanos at);
  void tellFlip();

  void updateNextEvent();

  Nanos nextRefresh = 0;
  bool irqRequested = false;  // IRQ0 raised and not yet taken
  bool delivering = false;
  std::uint8_t picMask = 0;
  std::uint8_t port61 = 0;
};

}  // namespace tar::platform
