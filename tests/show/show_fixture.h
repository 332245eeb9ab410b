// A show on a fresh emulated PC, with small resources of the tests' own, a
// recording module player and a host that counts flips, snapshots the
// timeline's variables at each flip and types keys at chosen flips.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "resources/bitmap_set.h"
#include "show/data_area.h"
#include "show/show.h"
#include "sound/player_driver.h"

namespace tar::show::testing {

struct RecordingPlayer final : sound::PlayerDriver {
  std::string calls;  // one letter a call: O L R S T V
  std::vector<std::uint8_t> volumes;
  void SetOutput(std::uint16_t) override { calls += 'O'; }
  void LoadModule(const std::uint8_t*, std::size_t, std::uint16_t playCount) override {
    calls += playCount == 0 ? 'L' : '?';
  }
  void SetRate(std::uint16_t) override { calls += 'R'; }
  void Start() override { calls += 'S'; }
  void Stop() override { calls += 'T'; }
  void SetVolume(std::uint8_t volume) override {
    calls += 'V';
    volumes.push_back(volume);
  }
};

// What the timeline steers, as it stands when a flip returns.
struct Snapshot {
  std::int16_t Zoom, CentreX, CentreY, SpeedX, SpeedY, SpeedZ, BaseShade, FloorDistance;
  std::uint16_t ShadowMode;
  std::uint8_t OutlineFaces, TextCycleEnable, TimingToggle, MusicPlaying, MusicVolume, Hooked;
  std::int16_t WobbleAmplitude;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

class Recorder final : public platform::HostHooks {
 public:
  explicit Recorder(const DataArea& data) : data_(data) {}
  // The flip's CRTC writes: the show's variables stand as when the flip returns
  // (the machine tells the flip itself only once the show has gone on).
  void onStartAddressWritten(platform::Machine&) override {
    const auto& o = data_.Render.Object;
    const auto& r = data_.Render.Raster;
    atStartAddress_ = {o.Zoom,
                       o.CentreX,
                       o.CentreY,
                       o.SpeedX,
                       o.SpeedY,
                       o.SpeedZ,
                       r.BaseShade,
                       data_.Render.Floor.FloorDistance,
                       r.ShadowMode,
                       r.OutlineFaces,
                       data_.Display.TextCycleEnable,
                       data_.Control.TimingToggle,
                       data_.Music.MusicPlaying,
                       data_.Music.MusicVolume,
                       data_.Scroller.TextScrollerHooked,
                       data_.Wobble.WobbleAmplitude};
  }
  void onFlip(platform::Machine& machine, std::uint32_t) override {
    ++flips;
    snapshots.push_back(atStartAddress_);
    auto [first, last] = keys.equal_range(flips);
    for (auto it = first; it != last; ++it) machine.bios().pushKey(it->second);
    if (stopAfter && flips == *stopAfter) throw Stopped{};
  }
  void onConsoleOutput(std::string_view utf8) override { console += utf8; }

  struct Stopped {};
  std::multimap<std::uint64_t, std::uint16_t> keys;  // flip -> key
  std::optional<std::uint64_t> stopAfter;
  std::uint64_t flips = 0;
  std::vector<Snapshot> snapshots;  // snapshots[i]: after flip i + 1
  std::string console;

 private:
  const DataArea& data_;
  Snapshot atStartAddress_{};
};

// Console output goes to the host hooks, which the tests always set.
inline platform::MachineSettings QuietMachine() { return {}; }

// A box of six faces (normals -z, +x, +y, -x, +z, -y, length 100), six
// bitmaps per set, a logo of stripes and its colours, a font of blocks.
class ShowFixture {
 public:
  explicit ShowFixture(std::string scrollText = "HELLO/ /WORLD/$")
      : machine(QuietMachine()),
        data(std::make_unique<DataArea>()),
        recorder(*data),
        text(scrollText.begin(), scrollText.end()),
        background(64000),
        stashA(resources::kBitmapStashASize),
        stashB(resources::kBitmapStashBSize) {
    BuildResources();
    machine.setHostHooks(&recorder);
    data->Music.MusicAvailable = 1;
    data->Music.MusicPlaying = 1;
    show.emplace(machine, *data, player, std::span<const std::uint8_t>(text));
    show->display().EnterGraphicsMode();
    show->display().BlackPalette();
  }
  ~ShowFixture() { machine.setHostHooks(nullptr); }

  // Runs the show to its end; returns the exit status.
  int Run() {
    try {
      show->RunShow();
    } catch (const platform::ProcessExit& exit) {
      return exit.status;
    }
  }

  void KeyAt(std::uint64_t flip, std::uint16_t key) { recorder.keys.emplace(flip, key); }

  platform::Machine machine;
  std::unique_ptr<DataArea> data;
  Recorder recorder;
  RecordingPlayer player;
  std::vector<std::uint8_t> text;
  std::vector<std::uint8_t> background, stashA, stashB;
  std::optional<Show> show;

 private:
  void BuildResources() {
    resources::ResourceData& res = data->Resources;
    for (int d = 0; d < 360; ++d)
      res.SineTable[d] = static_cast<std::int16_t>(std::lround(255.0 * std::sin(d * M_PI / 180.0)));
    // Each face: (axis, sign) of its normal; vertices at +-10 around it.
    const int faces[6][2] = {{2, -1}, {0, 1}, {1, 1}, {0, -1}, {2, 1}, {1, -1}};
    for (int f = 0; f < 6; ++f) {
      const int axis = faces[f][0], sign = faces[f][1];
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      const int corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
      for (int p = 0; p < 5; ++p) {
        std::int16_t c[3] = {0, 0, 0};
        if (p < 4) {
          c[axis] = static_cast<std::int16_t>(10 * sign);
          c[u] = static_cast<std::int16_t>(corners[p][0]);
          c[v] = static_cast<std::int16_t>(corners[p][1] * sign);
        } else {
          c[axis] = static_cast<std::int16_t>(100 * sign);
        }
        res.ModelPoints.x[5 * f + p] = c[0];
        res.ModelPoints.y[5 * f + p] = c[1];
        res.ModelPoints.z[5 * f + p] = c[2];
      }
    }
    res.FaceCount = 6;
    data->Render.Object.FaceCount = 6;
    resources::BitmapSet set;
    for (int b = 0; b < 6; ++b) {
      set.offset[b] = static_cast<std::uint16_t>(b * 256);
      set.columns[b] = 16;
      set.rows[b] = 16;
    }
    for (int i = 0; i < 6 * 256; ++i) set.pool[i] = static_cast<std::uint8_t>(64 + i % 100);
    resources::StashBitmapSet(stashA, set, 6 * 256);
    for (int i = 0; i < 6 * 256; ++i) set.pool[i] = static_cast<std::uint8_t>(i % 64);
    resources::StashBitmapSet(stashB, set, 6 * 256);
    res.WorkingSet = set;
    res.BitmapStashA = stashA.data();
    res.BitmapStashB = stashB.data();
    for (int g = 0; g < resources::Font::kGlyphs * resources::Font::kGlyphBytes; ++g)
      res.Font.bytes[g] = static_cast<std::uint8_t>(228 + g % 12);
    for (int i = 0; i < 64000; ++i) background[i] = static_cast<std::uint8_t>((i / 320) % 200 + 1);
    data->Display.BackgroundBuffer = background.data();
    for (int i = 0; i < 768; ++i)
      data->Display.TargetPalette[i] = static_cast<std::uint8_t>((i * 5) % 64);
  }
};

}  // namespace tar::show::testing
