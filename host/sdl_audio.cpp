#include "host/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hostkit/printed_reports.h"

namespace tar::host {

namespace {

// No sound output can be had, for the reason SDL gives: said once, and the
// show goes on without it.
void goOnSilent(std::string_view what = "no audio") {
  hostkit::printMessage(std::string(what) + " (" + SDL_GetError() + "); the show goes on silent");
}

}  // namespace

// SDL's audio subsystem, the device and the stream feeding it, given back
// in the reverse order they were taken (the device first: its callback
// reads the stream).
struct SdlAudio::Output {
  Output() : subsystem(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
  ~Output() {
    if (device != 0) SDL_CloseAudioDevice(device);
    if (stream != nullptr) SDL_FreeAudioStream(stream);
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool subsystem;
  SDL_AudioDeviceID device = 0;
  SDL_AudioStream* stream = nullptr;
};

SdlAudio::SdlAudio(Options options) : options_(options) {
  auto output = std::make_unique<Output>();
  if (!output->subsystem) {
    goOnSilent();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = platform::kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  output->device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                              SDL_AUDIO_ALLOW_FORMAT_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (output->device == 0) {
    goOnSilent("no audio device opens");
    return;
  }
  output->stream = SDL_NewAudioStream(AUDIO_S16SYS, 1, platform::kAudioRateHz, have.format,
                                      have.channels, have.freq);
  if (output->stream == nullptr) {
    goOnSilent();
    return;
  }
  // The dummy and disk drivers take audio on a timer of their own: no one
  // hears them run dry.
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string driverName = driver ? driver : "";
  audible_ = driverName != "dummy" && driverName != "disk";
  hostRate_ = have.freq;
  frameBytes_ = SDL_AUDIO_BITSIZE(have.format) / 8 * have.channels;
  latencyBytes_ = std::max(1, have.freq * options_.latencyMs / 1000) * frameBytes_;
  output_ = std::move(output);
}

SdlAudio::~SdlAudio() {
  if (output_ && audible_ && underruns_.load() != 0) {
    hostkit::printMessage("the sound output ran dry " + std::to_string(underruns_.load()) +
                          " times; a larger --latency-ms may help");
  }
}

void SdlAudio::callback(void* self, std::uint8_t* out, int bytes) {
  static_cast<SdlAudio*>(self)->fill(out, bytes);
}

// Runs on SDL's audio thread with the device locked.
void SdlAudio::fill(std::uint8_t* out, int bytes) {
  if (priming_) {
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    return;
  }
  const int got = std::max(0, SDL_AudioStreamGet(output_->stream, out, bytes));
  if (got < bytes) {
    std::memset(out + got, 0, static_cast<std::size_t>(bytes - got));
    // Ran dry: wait for the latency's worth again instead of playing each
    // morsel as it comes.
    dryCallbacks_.fetch_add(1);
    priming_ = true;
  }
}

void SdlAudio::restart() {
  if (!output_) return;
  SDL_LockAudioDevice(output_->device);
  SDL_AudioStreamClear(output_->stream);
  priming_ = true;
  dryCallbacks_.store(0);
  SDL_UnlockAudioDevice(output_->device);
}

void SdlAudio::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  restart();
}

void SdlAudio::onAudio(std::span<const std::int16_t> samples) {
  if (!output_ || muted_ || samples.empty()) return;
  // Dry spells followed by more audio were underruns.
  underruns_.fetch_add(dryCallbacks_.exchange(0));
  SDL_LockAudioDevice(output_->device);
  SDL_AudioStreamPut(output_->stream, samples.data(), static_cast<int>(samples.size_bytes()));
  const int available = SDL_AudioStreamAvailable(output_->stream);
  if (priming_ && available >= latencyBytes_) priming_ = false;
  if (!priming_ && available > 3 * latencyBytes_ + hostRate_ / 10 * frameBytes_) {
    // The machine ran well ahead of the device: keep the latency, drop the rest.
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(available - latencyBytes_));
    SDL_AudioStreamGet(output_->stream, scratch.data(), static_cast<int>(scratch.size()));
  }
  SDL_UnlockAudioDevice(output_->device);
  if (!started_ && !priming_) {
    started_ = true;
    SDL_PauseAudioDevice(output_->device, 0);
  }
}

}  // namespace tar::host
