// Inside the machine: its state, the clock and the delivery of events
// (refresh starts and IRQ0) in time order.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/internal/bios_services.h"
#include "platform/internal/clock_math.h"
#include "platform/internal/dos_services.h"
#include "platform/internal/interrupt_table.h"
#include "platform/internal/pit.h"
#include "platform/internal/port_map.h"
#include "platform/internal/sound_hardware.h"
#include "platform/internal/text_console.h"
#include "platform/internal/vga_card.h"
#include "platform/machine.h"

namespace tar::platform {

// Zeroed bytes from calloc: the host maps their pages on first use, so a
// machine that touches little of its memory is quick to make (a fuzz target
// makes one for every input).
class ZeroedBytes {
 public:
  explicit ZeroedBytes(std::size_t size)
      : bytes_(static_cast<std::uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (!bytes_) throw std::bad_alloc();
  }
  std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  operator std::span<std::uint8_t>() const { return {data(), size_}; }
  void zero() { std::memset(data(), 0, size_); }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_;
};

struct Machine::Impl {
  // `memory` must be zero.
  Impl(Machine& owner, const MachineSettings& settings, ZeroedBytes memory);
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

  // Fills the port map: each device claims the ports it answers.
  void claimPorts();
  std::uint8_t readPort(Nanos t, std::uint16_t port);
  void writePort(Nanos t, std::uint16_t port, std::uint8_t value);

  Machine& owner;
  MachineSettings settings;
  Nanos now = 0;
  Nanos nextEvent = 0;
  clock::ReadSpacing readSpacing;  // the bus time, for the polling loops
  ZeroedBytes memory;

  TextConsole text;
  VgaCard vga;
  Pit pit;
  InterruptTable interrupts;
  DosServices dos;
  BiosServices bios;
  std::unique_ptr<SoundHardware> sound;
  PortMap ports;

  HostHooks* hooks = nullptr;
  AudioSink* sink = nullptr;
  std::uint64_t flips = 0;
  // The sound devices' sample counts at the last refresh start, and the
  // samples each received during the refresh before it (for the view).
  std::array<std::uint64_t, 3> samplesAtRefresh{};
  std::array<std::uint64_t, 3> samplesLastRefresh{};
  bool recording = false;
  std::vector<PortWrite> writes;

  // Runs port writes and tells the host when they set the start address.
  template <typename Write>
  void writeWatchingStartAddress(Write write) {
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
};

}  // namespace tar::platform
