// Seeking by replay on the shipped program file: every picture shown after
// a seek, and the sound from there, are those of a fresh run with the same
// input history; the chapters come from the show.
#include "hostkit/playback.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/key_schedule.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory_folder.h"
#include "platform/vga.h"
#include "show/program.h"
#include "show/show.h"

namespace tar::hostkit {
namespace {

namespace fs = std::filesystem;

constexpr char kSoundBlaster = 3;
constexpr char kNoAnswer = -1;  // no intro.cfg: the program asks for the device

platform::MachineSettings settingsFor(char device) {
  platform::MachineSettings s;
  auto files = std::make_shared<platform::MemoryFolder>();
  if (device != kNoAnswer) {
    files->put("intro.cfg", platform::MemoryFolder::Bytes{static_cast<std::uint8_t>(device)});
  }
  s.files = files;
  s.programDirectory = TAR_BUILD_DIR;
  s.mirrorConsole = false;
  return s;
}

void runShow(platform::Machine& m) { show::RunProgram(m); }

bool haveProgramFile() { return fs::exists(fs::path(TAR_BUILD_DIR) / "tarmelin.exe"); }

// A fresh run with `keys` as --keys gives them, the way --screenshot takes
// its picture: the picture at the start of refresh `shown`, every sample
// from power-on to refresh `until`, and the refresh that showed each flip.
struct FreshRun final : platform::HostHooks, platform::AudioSink {
  struct Done {};
  FreshRun(const std::vector<ScheduledKey>& keys, std::uint64_t shownRefresh)
      : schedule(keys), shown(shownRefresh), until(shownRefresh + 80) {}
  void onRefresh(platform::Machine& m) override {
    const std::uint64_t refresh = m.vga().refreshCount();
    schedule.pressAtRefresh(refresh, m.bios());
    if (refresh == shown) picture = m.vga().renderNow().rgb;
    if (refresh == until) throw Done{};
  }
  void onFlip(platform::Machine& m, std::uint32_t) override {
    schedule.press(m.flipCount(), m.bios());
    flipRefresh.push_back(m.vga().refreshCount() + 1);
  }
  bool onKeyWait(platform::Machine& m) override {
    schedule.pressHeld(m.bios());
    return true;
  }
  void onConsoleOutput(std::string_view) override {}
  void onAudio(std::span<const std::int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
  }

  KeySchedule schedule;
  std::uint64_t shown;
  std::uint64_t until;
  std::vector<std::uint8_t> picture;
  std::vector<std::uint64_t> flipRefresh{0};  // by flip
  std::vector<std::int16_t> samples;
};

std::unique_ptr<FreshRun> freshRun(char device, const std::vector<ScheduledKey>& keys,
                                   std::uint64_t shownRefresh) {
  auto run = std::make_unique<FreshRun>(keys, shownRefresh);
  platform::Machine machine(settingsFor(device));
  machine.setHostHooks(run.get());
  machine.setAudioSink(run.get());
  run->schedule.press(0, machine.bios());
  run->schedule.pressAtRefresh(0, machine.bios());
  EXPECT_THROW(runShow(machine), FreshRun::Done);
  machine.setHostHooks(nullptr);
  machine.setAudioSink(nullptr);
  return run;
}

// One thing done at a refresh of the live run.
struct Action {
  std::uint64_t atRefresh;
  enum { Seek, Press } what;
  Moment to{};             // Seek
  std::uint16_t code = 0;  // Press
};

// The live side of a playback: runs the actions, and at each live start
// after a seek notes the refresh, the picture and the history.
struct Probe final : LiveHooks, platform::AudioSink {
  struct Done {};
  struct Shown {
    std::uint64_t refresh;
    std::vector<std::uint8_t> picture;
    std::vector<ScheduledKey> history;
    std::int64_t firstSample;
    std::vector<std::int16_t> samples;  // the first second from there
  };

  void onLive(platform::Machine&, const LiveStart& start) override {
    if (!start.afterSeek) return;
    shown.push_back({start.refresh, {}, playback->history(), start.firstSample, {}});
    waitingForPicture = true;
  }
  void onRefresh(platform::Machine& m) override {
    const std::uint64_t refresh = m.vga().refreshCount();
    if (waitingForPicture) {
      shown.back().picture = m.vga().renderNow().rgb;
      waitingForPicture = false;
    }
    if (next == actions.size()) {
      if (!shown.empty() && shown.back().samples.size() >= platform::kAudioRateHz) throw Done{};
      return;
    }
    if (refresh != actions[next].atRefresh) return;
    const Action& a = actions[next++];
    if (a.what == Action::Seek) {
      playback->seekTo(a.to);
    } else {
      playback->press(a.code);
    }
  }
  bool onKeyWait(platform::Machine&) override { return true; }
  void onConsoleOutput(std::string_view) override {}
  void onAudio(std::span<const std::int16_t> s) override {
    if (!shown.empty()) shown.back().samples.insert(shown.back().samples.end(), s.begin(), s.end());
  }

  Playback* playback = nullptr;
  std::vector<Action> actions;
  std::size_t next = 0;
  bool waitingForPicture = false;
  std::vector<Shown> shown;
};

TEST(Playback, EachSeekShowsTheFreshRunsPictureAndSound) {
  if (!haveProgramFile()) GTEST_SKIP() << "no built tarmelin.exe";
  const std::uint16_t esc = platform::key::kEsc;
  const std::uint64_t at105 = parseMoment("1:05.500").moment->count;
  const struct Case {
    const char* name;
    char device;
    const char* keys;  // the history to begin with, as --keys
    std::vector<Action> actions;
  } cases[] = {
      {"back by refresh, no music", 0, nullptr, {{3000, Action::Seek, Moment::refresh(1200)}}},
      {"ahead by flip, with music",
       kSoundBlaster,
       nullptr,
       {{500, Action::Seek, Moment::flip(2000)}}},
      {"back by time, then ahead by refresh",
       kSoundBlaster,
       nullptr,
       {{6000, Action::Seek, Moment::refresh(at105)},
        {at105 + 10, Action::Seek, Moment::refresh(at105 + 700)}}},
      {"back before an ESC: it is dropped",
       kSoundBlaster,
       "r3000:esc",
       {{3100, Action::Seek, Moment::refresh(2000)}, {2900, Action::Seek, Moment::refresh(3400)}}},
      {"back after an ESC: the finale stays",
       0,
       "r3000:esc",
       {{3120, Action::Seek, Moment::refresh(3050)}}},
      {"back after a key of a flip",
       kSoundBlaster,
       "2500:esc",
       {{2700, Action::Seek, Moment::flip(2550)}}},
      {"a key given live, then back past it",
       0,
       nullptr,
       {{1000, Action::Press, {}, esc}, {1100, Action::Seek, Moment::refresh(1050)}}},
      {"back to power-on", kSoundBlaster, nullptr, {{400, Action::Seek, Moment::refresh(0)}}},
      // The first run writes the answer into intro.cfg; a replay finds the
      // folder as it was at power-on.
      {"back to the device prompt", kNoAnswer, "r50:3", {{300, Action::Seek, Moment::refresh(40)}}},
      {"back to after the answer", kNoAnswer, "r50:3", {{400, Action::Seek, Moment::refresh(200)}}},
      // More keys than the keyboard buffer holds: those held back enter at
      // the prompt's waits for a key, in a replay as in the first run.
      {"keys held back by a full buffer",
       kNoAnswer,
       "r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,r50:x,"
       "r50:x,r50:x,r50:x,r50:3",
       {{300, Action::Seek, Moment::refresh(55)}, {500, Action::Seek, Moment::refresh(250)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Moment> seeks;
    for (const Action& a : c.actions) {
      if (a.what == Action::Seek) seeks.push_back(a.to);
    }
    platform::Machine machine(settingsFor(c.device));
    const auto keys = c.keys ? parseKeySchedule(c.keys).keys : std::vector<ScheduledKey>{};
    Playback playback(machine, runShow, keys);
    Probe probe;
    probe.playback = &playback;
    probe.actions = c.actions;
    playback.setLive(&probe, &probe);
    EXPECT_THROW(playback.run(), Probe::Done);
    ASSERT_EQ(probe.shown.size(), seeks.size());
    for (std::size_t i = 0; i < seeks.size(); ++i) {
      const Probe::Shown& s = probe.shown[i];
      SCOPED_TRACE("seek " + std::to_string(i + 1) + " to refresh " + std::to_string(s.refresh) +
                   " with history \"" + formatKeySchedule(s.history) + "\"");
      const auto fresh = freshRun(c.device, s.history, std::max<std::uint64_t>(s.refresh, 1));
      // A refresh as asked; a flip: the refresh that shows it in the fresh run.
      const std::uint64_t expected = seeks[i].clock == Moment::Clock::Refresh
                                         ? seeks[i].count
                                         : fresh->flipRefresh.at(seeks[i].count);
      EXPECT_EQ(s.refresh, expected);
      if (s.refresh > 0) {
        EXPECT_TRUE(s.picture == fresh->picture) << "the picture differs";
      }
      // The sound from the seek on (up to a second, or to the next seek),
      // sample for sample.
      const std::size_t n = std::min<std::size_t>(s.samples.size(), platform::kAudioRateHz);
      ASSERT_GE(n, 4000u);
      ASSERT_GE(fresh->samples.size(), static_cast<std::size_t>(s.firstSample) + n);
      EXPECT_TRUE(std::equal(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(n),
                             fresh->samples.begin() + s.firstSample))
          << "the sound differs";
    }
  }
}

// Runs the playback live until refresh `until` (or the program's end).
struct RunUntil final : LiveHooks {
  struct Done {};
  explicit RunUntil(std::uint64_t refresh) : until(refresh) {}
  void onRefresh(platform::Machine& m) override {
    if (m.vga().refreshCount() == until) throw Done{};
  }
  void onConsoleOutput(std::string_view) override {}
  std::uint64_t until;
};

std::vector<Chapter> chaptersOfRun(const char* keys, std::uint64_t until) {
  platform::Machine machine(settingsFor(0));
  Playback playback(machine, runShow,
                    keys ? parseKeySchedule(keys).keys : std::vector<ScheduledKey>{});
  RunUntil live(until);
  playback.setLive(&live, nullptr);
  try {
    playback.run();
  } catch (const RunUntil::Done&) {
  } catch (const platform::ProcessExit&) {
  }
  // The pre-run with the same history names the same chapters.
  EXPECT_EQ(playback.chaptersUntil(until), playback.chapters());
  return playback.chapters();
}

TEST(Playback, ChaptersComeFromTheShowInOrderAndAnEscChangesThoseAhead) {
  if (!haveProgramFile()) GTEST_SKIP() << "no built tarmelin.exe";
  const std::uint64_t twoPasses = 11000;
  const auto plain = chaptersOfRun(nullptr, twoPasses);
  std::vector<std::string> names;
  for (const Chapter& c : plain) names.push_back(c.name);
  std::vector<std::string> expected{std::string(show::kOpeningChapter)};
  for (int pass = 1; pass <= 2; ++pass) {
    for (int phase = 1; phase <= 16; ++phase) expected.push_back(show::PhaseChapter(pass, phase));
  }
  names.resize(std::min(names.size(), expected.size()));
  EXPECT_EQ(names, expected);
  for (std::size_t i = 1; i < plain.size(); ++i) {
    EXPECT_LT(plain[i - 1].refresh, plain[i].refresh) << plain[i].name;
    EXPECT_LE(plain[i - 1].flip, plain[i].flip) << plain[i].name;
  }
  // The opening begins with its first flip: the picture before it is the
  // start-up's.
  EXPECT_EQ(plain.front().flip, 0u);

  // An ESC in phase 3 of the first pass: the chapters before it stay, the
  // finale and the credits follow phase 3, and nothing after.
  const auto phase3 = std::find_if(plain.begin(), plain.end(), [](const Chapter& c) {
    return c.name == show::PhaseChapter(1, 3);
  });
  ASSERT_NE(phase3, plain.end());
  const std::uint64_t escAt = phase3->refresh + 20;
  const std::string keys = "r" + std::to_string(escAt) + ":esc";
  const auto withEsc = chaptersOfRun(keys.c_str(), twoPasses);
  ASSERT_EQ(withEsc.size(), static_cast<std::size_t>(phase3 - plain.begin()) + 3);
  EXPECT_TRUE(std::equal(plain.begin(), phase3 + 1, withEsc.begin()));
  EXPECT_EQ(withEsc[withEsc.size() - 2].name, show::kFinaleChapter);
  EXPECT_GT(withEsc[withEsc.size() - 2].refresh, escAt);
  EXPECT_EQ(withEsc.back().name, show::kCreditsChapter);
}

}  // namespace
}  // namespace tar::hostkit
