/*
 * Plays a loaded module from the timer interrupt. SetOutput, LoadModule and SetRate prepare the
 * state and are ignored while playing_ is set; Start then speeds up timer channel 0 and takes
 * vector 0x08. From there each interrupt pulls one byte out of block_, renderFrame refills that
 * buffer from libxmp one tracker tick at a time, and sendSample writes the byte to the device in
 * output_. Stop gives the timer and the vector back but keeps the mixer and the unsent samples, so
 * a later Start at the same rate continues in place.
 */
#include "sound/module_player.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "formats/stm_module.h"
#include "platform/lower_case.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "platform/timer.h"
#include "sound/music_state.h"

namespace tar::sound {

using formats::CheckStmModule;
using formats::DescribeStmCheck;
using formats::kStmTickHz;
using formats::StmCheck;
using formats::StmInfo;

namespace {
namespace port = platform::port;
constexpr std::uint16_t kFallbackDacPort = port::kParallelPrimary;
constexpr std::uint8_t kDspSample = 0x10;     // direct output: the next byte is a sample
constexpr std::uint8_t kDspDataReady = 0x80;  // read status bit 7: an answer waits
// The midpoint of unsigned 8-bit samples, not 0, which would be a full negative swing.
constexpr std::uint8_t kSilence = 0x80;
constexpr std::size_t kSilentBlock = 256;
constexpr int kFormat = XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED | XMP_FORMAT_MONO;

xmp_context context(const std::unique_ptr<void, FreeXmpContext>& owner) {
  return static_cast<xmp_context>(owner.get());
}
}  // namespace

void FreeXmpContext::operator()(void* p) const { xmp_free_context(static_cast<xmp_context>(p)); }

// The machine is kept by reference and must outlive the player. A failed context allocation
// throws, so the other methods can use xmp_ unchecked.
ModulePlayer::ModulePlayer(platform::Machine& machine, Warn warn)
    : machine_(machine), warn_(std::move(warn)), xmp_(xmp_create_context()) {
  if (!xmp_) throw std::bad_alloc();
  if (!warn_) {
    // The hooks are looked up when the warning is given, not here; without hooks the text is
    // dropped.
    warn_ = [&machine](std::string_view text) {
      if (platform::HostHooks* hooks = machine.hostHooks()) hooks->onWarning(text);
    };
  }
}

ModulePlayer::~ModulePlayer() {
  // Leaves the timer and IRQ0 as they were, also when the program ends in
  // the middle of the music; nothing may escape a destructor.
  try {
    Stop();
  } catch (...) {
  }
  // The module and the player go before the context, which xmp_ frees.
  if (playerStarted_) xmp_end_player(context(xmp_));
  if (loaded_) xmp_release_module(context(xmp_));
}

namespace {
ModuleEvent EventOf(const xmp_event& e) { return {e.note, e.ins, e.vol, e.fxt, e.fxp}; }
}  // namespace

ModuleView ModulePlayer::view() const {
  ModuleView v;
  v.playing = playing_;
  if (!playerStarted_) return v;
  xmp_frame_info info{};
  xmp_get_frame_info(context(xmp_), &info);
  v.started = true;
  v.order = info.pos;
  v.pattern = info.pattern;
  v.row = info.row;
  v.rows = info.num_rows;
  v.tick = info.frame;
  v.speed = info.speed;
  v.tempoBpm = info.bpm;
  v.loops = info.loop_count;
  // libxmp's channel array has a fixed size well above four, so these indexes stay in bounds even
  // for a module with fewer channels.
  for (std::size_t c = 0; c < v.channels.size(); ++c) {
    const xmp_channel_info& ci = info.channel_info[c];
    ModuleChannel& ch = v.channels[c];
    ch.note = ci.note == 0xFF ? -1 : ci.note;
    ch.instrument = ci.instrument == 0xFF ? -1 : ci.instrument;
    ch.volume = ci.volume;
    ch.event = EventOf(ci.event);
  }
  return v;
}

std::optional<std::array<ModuleEvent, kModuleChannels>> ModulePlayer::PatternRow(int pattern,
                                                                                 int row) const {
  if (!loaded_) return std::nullopt;
  xmp_module_info info{};
  xmp_get_module_info(context(xmp_), &info);
  const xmp_module* mod = info.mod;
  // The pattern number must be checked before xxp[pattern] is read for its row count.
  if (mod == nullptr || pattern < 0 || pattern >= mod->pat || row < 0 ||
      row >= mod->xxp[pattern]->rows) {
    return std::nullopt;
  }
  std::array<ModuleEvent, kModuleChannels> cells{};
  // Channels the module lacks keep their empty default cells, and so do rows beyond the end of a
  // shorter track.
  for (int c = 0; c < kModuleChannels && c < mod->chn; ++c) {
    const xmp_track* track = mod->xxt[mod->xxp[pattern]->index[c]];
    if (row < track->rows) cells[static_cast<std::size_t>(c)] = EventOf(track->event[row]);
  }
  return cells;
}

// Maps loudness linearly and inverted, with +127 to round: 0 gives 120, 128 gives 120 - 59 = 61,
// 255 gives 120 - 118 = 2. The result is never 0, which the timer chip would take as its longest
// count.
std::uint8_t ModulePlayer::SpeakerCount(std::uint8_t sample) {
  return static_cast<std::uint8_t>(120 - (sample * 118 + 127) / 255);
}

void ModulePlayer::SetOutput(std::uint16_t outputPort) {
  if (playing_) return;
  port_ = outputPort;
  if (outputPort == kSoundBlasterMusicPort) {
    // DSP reset: 1, a short wait, 0; then the answer 0xAA within ~100 us.
    machine_.out(port::kBlasterReset, 1);
    // The reads only pass the time; their values are dropped.
    for (int i = 0; i < 4; ++i) machine_.in(port::kBlasterReset);
    machine_.out(port::kBlasterReset, 0);
    bool answered = false;
    // Gives up after 100 polls. A first byte other than 0xAA ends the wait at once and counts as
    // no answer.
    for (int i = 0; i < 100 && !answered; ++i) {
      const std::uint8_t status = machine_.in(port::kBlasterReadStatus);
      if ((status & kDspDataReady) != 0) {
        answered = machine_.in(port::kBlasterReadData) == 0xAA;
        if (!answered) break;
      }
    }
    if (answered) {
      output_ = OutputKind::SoundBlaster;
      machine_.out(port::kBlasterWrite, 0xD1);  // output on
    } else {
      output_ = OutputKind::ParallelDac;
      port_ = kFallbackDacPort;
    }
  } else if (outputPort == kSpeakerMusicPort) {
    output_ = OutputKind::Speaker;
  } else if (outputPort == kNoMusicPort) {
    output_ = OutputKind::None;
  } else {
    output_ = OutputKind::ParallelDac;
  }
}

void ModulePlayer::LoadModule(const std::uint8_t* module, std::size_t areaBytes,
                              std::uint16_t playCount) {
  if (playing_) return;
  // The player has to end before its module is released. The old module goes before the new one is
  // checked, so after a failed load nothing is loaded and Start does nothing.
  if (playerStarted_) {
    xmp_end_player(context(xmp_));
    playerStarted_ = false;
  }
  if (loaded_) {
    xmp_release_module(context(xmp_));
    loaded_ = false;
  }
  // Samples left from the old module must not be heard at the start of the new one.
  block_.clear();
  blockPos_ = 0;
  playCount_ = playCount;
  const StmInfo info = CheckStmModule(module, areaBytes);
  bool ok = info.check == StmCheck::Ok;
  if (ok) {
    ok = xmp_load_module_from_memory(context(xmp_), module, static_cast<long>(areaBytes)) == 0;
  }
  if (!ok) {
    if (!warned_) {
      const std::string program = platform::lowerCase(machine_.settings().programFileName);
      // When the check passed but libxmp refused the data, info.check is still Ok, so a real
      // complaint is put in its place. warned_ is never cleared: later failures are silent.
      const StmCheck why = info.check == StmCheck::Ok ? StmCheck::NotAModule : info.check;
      warn_(program + " " + DescribeStmCheck(why) + "; the show goes on without music.");
      warned_ = true;
    }
    return;
  }
  loaded_ = true;
}

// Zero is ignored because Start divides by the rate. A changed rate makes the next Start begin the
// module anew.
void ModulePlayer::SetRate(std::uint16_t hz) {
  if (playing_ || hz == 0) return;
  rateHz_ = hz;
}

// Converts 0..64 to libxmp's percentage, rounded: 64 gives 100, 32 gives 50, 1 gives 2. Without a
// running player the value waits in volume_ until Start applies it.
void ModulePlayer::applyVolume() {
  if (playerStarted_) {
    xmp_set_player(context(xmp_), XMP_PLAYER_VOLUME, (volume_ * 100 + 32) / 64);
  }
}

// Both callers have interrupts disabled, so nothing can come between the two halves of the count.
// A divisor of 0 means 65536 to the chip.
void ModulePlayer::setDivisor(std::uint32_t divisor) {
  machine_.out(port::kTimerControl, 0x36);  // channel 0, low then high byte, mode 3
  machine_.out(port::kTimerChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  machine_.out(port::kTimerChannel0, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

void ModulePlayer::Start() {
  if (playing_ || !loaded_ || rateHz_ == 0 || output_ == OutputKind::None) return;
  // The whole-number divisor shifts the real rate. At 7000 Hz, with the PC timer's clock of about
  // 1.193 MHz, it is 170, so interrupts come at about 7019 Hz and mixRateHz_ becomes 7019.
  const std::uint32_t divisor = platform::kPitHz / rateHz_;
  if (!playerStarted_ || startedRateHz_ != rateHz_) {
    // Mix at the rate the interrupts really come, so one sample each keeps
    // pitch and tempo.
    mixRateHz_ = static_cast<int>((platform::kPitHz + divisor / 2) / divisor);
    if (playerStarted_) xmp_end_player(context(xmp_));
    playerStarted_ = xmp_start_player(context(xmp_), mixRateHz_, kFormat) == 0;
    // Nothing has been hooked yet, so a failed start leaves the timer and the vector alone.
    if (!playerStarted_) return;
    samplesPerTick_ = static_cast<double>(platform::kPitHz) / divisor / kStmTickHz;
    tickPhase_ = 0.0;
    bpm_ = 125;
    startedRateHz_ = rateHz_;
    block_.clear();
    blockPos_ = 0;
    applyVolume();
  }
  // Keeps the previous handler near its usual 18 calls a second: at 7000 Hz it runs on every 388th
  // interrupt. The minimum of 1 covers rates below 18.
  passEvery_ = std::max<std::uint32_t>(1, rateHz_ / 18);
  sincePass_ = 0;

  platform::Interrupts& interrupts = machine_.interrupts();
  if (!handlerInstalled_) {
    handler_ = interrupts.install([this] { onTimerInterrupt(); });
    handlerInstalled_ = true;
  }
  // The vector, the divisor and playing_ change as one step with interrupts off; otherwise the old
  // handler could be called at the fast rate. The caller's interrupt state is put back afterwards.
  const bool wasEnabled = interrupts.enabled();
  interrupts.disable();
  if (output_ == OutputKind::Speaker) {
    machine_.out(port::kSpeakerControl,
                 static_cast<std::uint8_t>(machine_.in(port::kSpeakerControl) | port::kSpeakerOn));
    // In mode 0 the output goes high once the written count runs out, so each sample's count sets
    // a pulse width.
    machine_.out(port::kTimerControl, 0x90);  // channel 2, low byte only, mode 0
  }
  previous_ = interrupts.vector(0x08);
  interrupts.setVector(0x08, handler_);
  setDivisor(divisor);
  playing_ = true;
  if (wasEnabled) interrupts.enable();
}

void ModulePlayer::Stop() {
  if (!playing_) return;
  platform::Interrupts& interrupts = machine_.interrupts();
  const bool wasEnabled = interrupts.enabled();
  interrupts.disable();
  // The slow rate returns before the old handler does, both with interrupts still off.
  setDivisor(0);  // 65536
  interrupts.setVector(0x08, previous_);
  playing_ = false;
  switch (output_) {
    case OutputKind::Speaker:
      machine_.out(
          port::kSpeakerControl,
          static_cast<std::uint8_t>(machine_.in(port::kSpeakerControl) & ~port::kSpeakerOn));
      break;
    case OutputKind::ParallelDac:
    case OutputKind::SoundBlaster:
      // Leaves the converter at its midpoint instead of holding the last sample's level.
      sendSample(kSilence);
      break;
    case OutputKind::None:
      break;
  }
  if (wasEnabled) interrupts.enable();
}

// Also works during playback, but is heard only from the next rendered tick, as block_ is already
// mixed.
void ModulePlayer::SetVolume(std::uint8_t volume) {
  volume_ = std::min<std::uint8_t>(volume, 64);
  applyVolume();
}

// The sample goes out first, so the time spent in the previous handler does not delay it. Each
// interrupt is then either passed on, leaving the acknowledgement to that handler, or acknowledged
// here, not both.
void ModulePlayer::onTimerInterrupt() {
  if (playing_) sendSample(nextSample());
  if (sincePass_ == 0) {
    machine_.interrupts().call(previous_);
  } else {
    machine_.interrupts().endOfInterrupt();
  }
  if (++sincePass_ >= passEvery_) sincePass_ = 0;
}

// Relies on renderFrame leaving at least one byte in block_, whether mixed or silent.
std::uint8_t ModulePlayer::nextSample() {
  if (blockPos_ >= block_.size()) renderFrame();
  return block_[blockPos_++];
}

void ModulePlayer::renderFrame() {
  blockPos_ = 0;
  xmp_context ctx = context(xmp_);
  xmp_frame_info info{};
  // The mixer's ticks last a whole number of samples, truncated; choose each
  // tick's length so that the ticks keep the tracker's own rate on average.
  const double next = tickPhase_ + samplesPerTick_ * 125.0 / bpm_;
  const double samples = std::floor(next) - std::floor(tickPhase_);
  tickPhase_ = next - std::floor(next);
  // The factor must be set before the frame is mixed. The extra half sample makes libxmp's
  // truncation land on the wanted count, not one below it.
  if (playerStarted_) xmp_set_tempo_factor(ctx, (samples + 0.5) * bpm_ / (mixRateHz_ * 2.5));
  bool ok = playerStarted_ && xmp_play_frame(ctx) == 0;
  if (ok) {
    xmp_get_frame_info(ctx, &info);
    // bpm_ is a divisor in the next call, so a zero tempo is not taken over.
    if (info.bpm > 0) bpm_ = info.bpm;
    ok = info.buffer != nullptr && info.buffer_size > 0 &&
         (playCount_ == 0 || info.loop_count < playCount_);
  }
  if (!ok) {
    // Past the end (or no frame): silence, never the mixer's zero fill.
    block_.assign(kSilentBlock, kSilence);
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(info.buffer);
  // Copied, because libxmp reuses its buffer for the next frame.
  block_.assign(bytes, bytes + info.buffer_size);
}

void ModulePlayer::sendSample(std::uint8_t sample) {
  switch (output_) {
    case OutputKind::ParallelDac:
      machine_.out(port_, sample);
      break;
    case OutputKind::SoundBlaster:
      machine_.out(port::kBlasterWrite, kDspSample);
      machine_.out(port::kBlasterWrite, sample);
      break;
    case OutputKind::Speaker:
      machine_.out(port::kTimerChannel2, SpeakerCount(sample));
      break;
    case OutputKind::None:
      break;
  }
}

}  // namespace tar::sound
