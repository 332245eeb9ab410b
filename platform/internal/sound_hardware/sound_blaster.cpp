/*
 * Models the DSP as a machine fed byte by byte: a byte at the command port is either a new command
 * or an argument of the pending one, and answers queue up until the data port is read. Samples,
 * the speaker switch and the reset end in setLevel, which records the level on the track at the
 * time of the write.
 */
#include "platform/internal/sound_hardware/sound_blaster.h"

#include <array>

#include "platform/internal/port_map.h"

namespace tar::platform::sound {

namespace {
using port::kBlasterReadData;
using port::kBlasterReadStatus;
using port::kBlasterReset;
using port::kBlasterWrite;

// Argument bytes of the DSP commands this model knows by length, by command.
constexpr std::array<std::uint8_t, 256> kArgumentBytes = [] {
  // Commands left at 0 take no arguments, so the byte after them counts as a new command.
  std::array<std::uint8_t, 256> bytes{};
  for (std::size_t c : {0x10, 0x40, 0xE0, 0xE4}) bytes[c] = 1;
  for (std::size_t c : {0x14, 0x16, 0x17, 0x24, 0x48, 0x74, 0x75, 0x76, 0x77, 0x80}) bytes[c] = 2;
  return bytes;
}();
}  // namespace

void SoundBlaster::claimPorts(PortMap& ports) const {
  if (present_) ports.claim(PortDevice::SoundBlaster, port::kBlasterBase, port::kBlasterPortCount);
}

bool SoundBlaster::write(std::int64_t units, std::uint16_t port, std::uint8_t value) {
  if (!present_) return false;
  if (port == kBlasterWrite) {
    command(units, value);
    return true;
  }
  if (port == kBlasterReset) {
    writeReset(units, value);
    return true;
  }
  return false;
}

void SoundBlaster::writeReset(std::int64_t units, std::uint8_t value) {
  const bool high = (value & 1) != 0;
  // Only the falling edge resets: a 0 without a 1 before it does nothing.
  if (resetHigh_ && !high) {
    // Drops unread answers, so 0xAA is the next byte read.
    answers_.assign(1, 0xAA);
    pendingCommand_ = 0;
    argumentsLeft_ = 0;
    speakerOn_ = true;
    sample_ = 0x80;
    setLevel(units);
  }
  resetHigh_ = high;
}

void SoundBlaster::command(std::int64_t units, std::uint8_t value) {
  // Arguments come first, so a sample byte of 0xD3 does not turn the speaker off.
  if (argumentsLeft_ > 0) {
    --argumentsLeft_;
    if (pendingCommand_ == 0x10) {
      sample_ = value;
      ++received_;
      setLevel(units);
    }
    return;
  }
  pendingCommand_ = value;
  argumentsLeft_ = kArgumentBytes[value];
  switch (value) {
    case 0xD1:
      speakerOn_ = true;
      setLevel(units);
      break;
    case 0xD3:
      speakerOn_ = false;
      setLevel(units);
      break;
    case 0xE1:
      answers_.push_back(0x02);
      answers_.push_back(0x01);
      break;
    default:
      break;
  }
}

void SoundBlaster::setLevel(std::int64_t units) {
  touched_ = true;
  // Off gives level 0 but keeps sample_, so 0xD1 brings the last sample's level back.
  track_.set(units, speakerOn_ ? (static_cast<float>(sample_) - 128.0f) / 128.0f : 0.0f);
}

std::optional<std::uint8_t> SoundBlaster::read(std::uint16_t port) {
  if (!present_) return std::nullopt;
  switch (port) {
    case kBlasterReadStatus:
      return static_cast<std::uint8_t>(answers_.empty() ? 0x7F : 0xFF);
    case kBlasterReadData:
      if (!answers_.empty()) {
        lastAnswer_ = answers_.front();
        answers_.pop_front();
      }
      // With the queue empty the last answer repeats, or 0xFF before the first.
      return lastAnswer_;
    case kBlasterWrite:
      return std::uint8_t{0x7F};
    default:
      return std::nullopt;
  }
}

}  // namespace tar::platform::sound
