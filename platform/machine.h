// The emulated PC: the one object through which the show reaches DOS, the BIOS,
// the VGA card, the timer and the sound ports.
//
// Time is virtual. It advances only through the machine's own costs: every port
// access costs `portNs`, every poll of the BIOS tick counter costs `pollNs`.
// Interrupts (the timer's IRQ0, and through the BIOS handler the 1Ch tick) are
// delivered synchronously, between platform calls, in time order, one at a time
// and never nested: a handler is a plain C++ callable that runs to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/host_hooks.h"
#include "platform/ports.h"
#include "platform/settings.h"

namespace tar::platform {

class Bios;
class Dos;
class Vga;
class Timer;
class Interrupts;
class SoundDevices;
class TextScreen;
struct MachineView;

// Emulated nanoseconds since power-on.
using Nanos = std::int64_t;

// Thrown by Dos::exit: the emulated process has ended with `status`.
// The host catches it at the top; nothing in the show catches it.
struct ProcessExit {
  int status;
};

class Machine {
 public:
  explicit Machine(const MachineSettings& settings = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineSettings& settings() const;
  // Switches the machine off and on again with `settings`: afterwards it is
  // as a newly made one (time 0, memory zero, no open files, no hooks), only
  // quicker to get, as its memory's storage is kept. For fuzzing and tests
  // that start over many times.
  void powerCycle(const MachineSettings& settings);

  // ---- time ----
  Nanos now() const;
  // Lets emulated time pass with no bus activity (used by hosts and tests;
  // pending interrupts are delivered on the way).
  void idle(Nanos duration);

  // ---- I/O ports (each access costs one bus time) ----
  std::uint8_t in(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);
  // One 16-bit write: low byte to `port`, high byte to `port + 1` (one bus time).
  void outw(std::uint16_t port, std::uint16_t value);
  // Which device answers `port` (claimed by the devices as the machine is
  // built; PortDevice::None: reads give 0xFF, writes are lost).
  PortDevice portDevice(std::uint16_t port) const;

  // Polling loops. Each behaves exactly as the plain loop of `in` calls it
  // names (same reads, same bus time per read, interrupts delivered between
  // reads), but runs in time proportional to the number of state changes of
  // the port rather than the number of reads.
  //
  // readUntil: reads until (value & mask) == want; returns the number of reads
  // (at least 1).
  std::uint32_t readUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t want);
  // readWhile: reads while (value & mask) == want, but at most `maxMatches`
  // matching reads; a non-matching read ends it and is consumed. Returns the
  // number of matching reads.
  std::uint32_t readWhile(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                          std::uint32_t maxMatches);
  // readUntilRun: reads until `runLength` consecutive reads have matched
  // (value & mask) == want; a non-matching read starts the count again.
  // Returns the number of reads (0 when runLength is 0).
  std::uint32_t readUntilRun(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                             std::uint32_t runLength);

  // ---- conventional memory and the video window ----
  // 1 MB of real-mode address space. Segment:offset s:o is byte s * 16 + o.
  std::span<std::uint8_t> memory();
  std::uint8_t* at(std::uint16_t segment, std::uint16_t offset = 0);
  std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset) const;
  void pokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

  // The 128 KB VGA window at A0000h (valid while graphics controller
  // register 6 maps it; the show sets it before drawing).
  static constexpr std::size_t kVideoWindowSize = 128 * 1024;
  std::span<std::uint8_t, kVideoWindowSize> videoWindow();

  // ---- subsystems ----
  Dos& dos();
  Bios& bios();
  Vga& vga();
  Timer& timer();
  Interrupts& interrupts();
  SoundDevices& sound();
  TextScreen& textScreen();

  // ---- host side ----
  void setHostHooks(HostHooks* hooks);  // not owned; nullptr for none
  HostHooks* hostHooks() const;
  // Where the sound goes (not owned; nullptr for none: then nothing is
  // synthesised). Set at any moment, a sink is given from the next refresh
  // start on exactly the blocks a sink set at power-on is given.
  void setAudioSink(AudioSink* sink);

  // Page flips: the VGA card notices each write of the CRTC start address,
  // and the machine tells HostHooks::onFlip once the program goes on to
  // anything else than the flip's own CRTC and DAC writes. The count
  // includes a flip not yet told.
  std::uint64_t flipCount() const;

  // What the hardware holds now (platform/machine_view.h), read without
  // spending time or settling a flip: nothing of the run changes.
  MachineView view() const;

  // The program tells the host that a named part of its run begins
  // (HostHooks::onChapter). Costs no emulated time, delivers no event and
  // tells no pending flip: the run is the same with or without it.
  void markChapter(std::string_view name);

  // A record of port writes, for tests. Off unless enabled.
  struct PortWrite {
    Nanos time;
    std::uint16_t port;
    std::uint16_t value;
    bool word;
  };
  void recordPortWrites(bool on);
  const std::vector<PortWrite>& portWrites() const;
  void clearPortWrites();

  // The machine's state (platform/internal/machine_impl.h); only the
  // platform's own services reach it.
  struct Impl;

 private:
  friend class BiosServices;
  friend class InterruptTable;
  Impl& impl();

  std::unique_ptr<Impl> impl_;
};

}  // namespace tar::platform
