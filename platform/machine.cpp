/*
 * Carries the program's calls to the emulated devices and charges emulated time for port accesses.
 * The state sits in one Impl that owns memory, clock and devices, and the VGA card reads its
 * picture straight from that memory. A port access acts at the current time, and only then does
 * the clock advance by portNs. A write of the CRTC start address leaves a flip pending, which
 * later port accesses or service calls settle before doing their own work.
 */
#include "platform/machine.h"

#include <algorithm>
#include <exception>

#include "platform/internal/display_timing.h"
#include "platform/internal/machine_impl.h"
#include "platform/ports.h"
#include "platform/refresh_rate.h"

namespace tar::platform {

namespace {
constexpr std::size_t kMemorySize = 1024 * 1024;
constexpr std::size_t kVideoWindowAddress = 0xA0000;

// Kept out of line so that the port writes of a run that records nothing do
// not pay for it.
[[gnu::noinline, gnu::cold]] void Record(Machine::Impl& m, const Machine::PortWrite& write) {
  m.writes.push_back(write);
}

// The writes of a flip after its start address (the CRTC, and the DAC band
// behind it) leave it pending.
constexpr bool partOfFlip(std::uint16_t port) {
  return port == port::kDacData || port == port::kDacWriteIndex || port == port::kCrtcIndex ||
         port == port::kCrtcData;
}
}  // namespace

// The card and the interrupt table are handed pointers into `memory`, so the buffer must be in
// place before they are built. readSpacing stays at least 1 even when portNs is 0. `m` has no Impl
// yet at this point, so a member's constructor may keep the reference but not call through it.
Machine::Impl::Impl(Machine& m, const MachineSettings& s, ZeroedBytes zeroed)
    : owner(m),
      settings(s),
      readSpacing(std::max<Nanos>(s.portNs, 1)),
      memory(std::move(zeroed)),
      vga(memory.data() + kVideoWindowAddress, &now, text, settings.fontFile,
          [this](std::string_view line) {
            // Looked up at each warning, so hooks set after construction still hear it; with none
            // set the line is dropped.
            if (hooks != nullptr) hooks->onWarning(line);
          }),
      interrupts(m, memory.data()),
      dos(m, settings, text),
      bios(m),
      sound(makeSoundHardware(settings)) {
  claimPorts();
}

void Machine::Impl::powerOn() {
  interrupts.powerOn();
  bios.powerOn();
  // The DOS prompt with the command that started the program; the cursor below it.
  for (std::size_t i = 0; i < settings.commandLine.size() && i < std::size_t{kTextColumns}; ++i) {
    text.setCell(0, static_cast<int>(i),
                 TextCell{static_cast<std::uint8_t>(settings.commandLine[i]), 0x07});
  }
  text.setCursor(1, 0);
  nextRefresh = refreshStartNs(1);
  updateNextEvent();
}

// Power-on is a separate step because impl_ is set only once the Impl constructor has returned.
Machine::Machine(const MachineSettings& settings)
    : impl_(std::make_unique<Impl>(*this, settings, ZeroedBytes(kMemorySize))) {
  impl_->powerOn();
}

// The memory is moved out before the old Impl is destroyed, then zeroed and handed to the new one.
// References got earlier from dos(), vga() and the like point into the old Impl and end here.
void Machine::powerCycle(const MachineSettings& settings) {
  ZeroedBytes memory = std::move(impl_->memory);
  impl_.reset();
  memory.zero();
  impl_ = std::make_unique<Impl>(*this, settings, std::move(memory));
  impl_->powerOn();
}
Machine::~Machine() = default;

const MachineSettings& Machine::settings() const { return impl_->settings; }
Machine::Impl& Machine::impl() { return *impl_; }

Nanos Machine::now() const { return impl_->now; }

// A negative duration counts as 0. At time 100 with duration 50 and the next event at 120, the
// first step is 20 and the loop goes on towards 150. An overdue event gives a step of 0, never a
// negative one.
void Machine::idle(Nanos duration) {
  Impl& m = *impl_;
  m.settleFlip();
  const Nanos end = m.now + std::max<Nanos>(duration, 0);
  // Event by event, so that handlers and hooks run at their time.
  while (m.now < end) m.advance(std::min(end, std::max(m.nextEvent, m.now)) - m.now);
  m.advance(0);
}

std::uint8_t Machine::in(std::uint16_t port) {
  Impl& m = *impl_;
  m.settleFlip();
  const std::uint8_t value = m.readPort(m.now, port);
  m.advance(m.settings.portNs);
  return value;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  Impl& m = *impl_;
  if (!partOfFlip(port)) m.settleFlip();
  if (m.recording) [[unlikely]]
    Record(m, PortWrite{m.now, port, value, false});
  // The DAC's ports, the busiest of all, go straight to the card (the VGA
  // claims them first, whatever the settings).
  if (port == port::kDacData) {
    // These two skip the start address watch, as neither can change a CRTC register.
    m.vga.writeDacData(value);
  } else if (port == port::kDacWriteIndex) {
    m.vga.writeDacIndex(value);
  } else {
    m.writeWatchingStartAddress([&] { m.writePort(m.now, port, value); });
  }
  m.advance(m.settings.portNs);
  // A new mask may let a waiting interrupt through, so this comes after the write and its bus
  // time.
  if (port == port::kPicMask) m.interruptsMayRun();
}

// The flip stays pending only if both halves hit its own ports. 0x1234 puts 0x34 on `port` and
// 0x12 on the next one, both at the same emulated time and for one portNs.
void Machine::outw(std::uint16_t port, std::uint16_t value) {
  Impl& m = *impl_;
  const auto high = static_cast<std::uint16_t>(port + 1);
  if (!partOfFlip(port) || !partOfFlip(high)) m.settleFlip();
  if (m.recording) [[unlikely]]
    Record(m, PortWrite{m.now, port, value, true});
  m.writeWatchingStartAddress([&] {
    m.writePort(m.now, port, static_cast<std::uint8_t>(value));
    m.writePort(m.now, high, static_cast<std::uint8_t>(value >> 8));
  });
  m.advance(m.settings.portNs);
  if (port == port::kPicMask || high == port::kPicMask) m.interruptsMayRun();
}

PortDevice Machine::portDevice(std::uint16_t port) const { return impl_->ports.deviceAt(port); }

std::span<std::uint8_t> Machine::memory() { return impl_->memory; }

// Addresses wrap at 1 MB: FFFF:0010 is byte 0x100000, hence byte 0. The wrap applies to the start
// only, so a caller running on from the pointer must stop at the end of memory.
std::uint8_t* Machine::at(std::uint16_t segment, std::uint16_t offset) {
  return impl_->memory.data() + ((std::size_t{segment} * 16 + offset) % kMemorySize);
}

// Each byte wraps by itself: F000:FFFF takes its low byte from 0xFFFFF and its high byte from 0.
// The offset does not wrap within the segment.
std::uint16_t Machine::peekWord(std::uint16_t segment, std::uint16_t offset) const {
  const auto& mem = impl_->memory;
  const std::size_t a = std::size_t{segment} * 16 + offset;
  return static_cast<std::uint16_t>(mem[a % kMemorySize] | mem[(a + 1) % kMemorySize] << 8);
}

void Machine::pokeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  auto& mem = impl_->memory;
  const std::size_t a = std::size_t{segment} * 16 + offset;
  mem[a % kMemorySize] = static_cast<std::uint8_t>(value);
  mem[(a + 1) % kMemorySize] = static_cast<std::uint8_t>(value >> 8);
}

std::span<std::uint8_t, Machine::kVideoWindowSize> Machine::videoWindow() {
  return std::span<std::uint8_t, kVideoWindowSize>(impl_->memory.data() + kVideoWindowAddress,
                                                   kVideoWindowSize);
}

// The show's calls into the services settle a pending flip first, as its
// port accesses do.
Dos& Machine::dos() {
  impl_->settleFlip();
  return impl_->dos;
}
Bios& Machine::bios() {
  impl_->settleFlip();
  return impl_->bios;
}
// Settles nothing, so looking at the card leaves a pending flip pending.
Vga& Machine::vga() { return impl_->vga; }
Timer& Machine::timer() {
  impl_->settleFlip();
  return impl_->pit;
}
Interrupts& Machine::interrupts() {
  impl_->settleFlip();
  return impl_->interrupts;
}
SoundDevices& Machine::sound() {
  impl_->settleFlip();
  return *impl_->sound;
}
TextScreen& Machine::textScreen() {
  impl_->settleFlip();
  return impl_->text;
}

void Machine::setHostHooks(HostHooks* hooks) { impl_->hooks = hooks; }
HostHooks* Machine::hostHooks() const { return impl_->hooks; }
void Machine::setAudioSink(AudioSink* sink) { impl_->sink = sink; }

// The mark is taken first, so a hook that calls back into the machine does not find the same flip
// pending again.
void Machine::Impl::tellFlip() {
  vga.takeStartAddressWrite();
  // Unwinding (the run is ending): the flip is not told.
  if (std::uncaught_exceptions() > 0) return;
  ++flips;
  if (hooks != nullptr) hooks->onFlip(owner, vga.shownPageOffset());
}

void Machine::markChapter(std::string_view name) {
  if (impl_->hooks != nullptr) impl_->hooks->onChapter(*this, name);
}

// With 5 flips told and one pending this gives 6, and still 6 once tellFlip has moved the pending
// one into `flips`.
std::uint64_t Machine::flipCount() const {
  return impl_->flips + (impl_->vga.startAddressWritten() ? 1 : 0);
}

// Switching the record off keeps the entries gathered so far.
void Machine::recordPortWrites(bool on) { impl_->recording = on; }
const std::vector<Machine::PortWrite>& Machine::portWrites() const { return impl_->writes; }
void Machine::clearPortWrites() { impl_->writes.clear(); }

}  // namespace tar::platform
