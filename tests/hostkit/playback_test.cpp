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
#include "hostkit/steering.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "platform/memory_folder.h"
#include "platform/refresh_rate.h"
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
  void onChapter(platform::Machine& m, std::string_view name) override {
    chapters.push_back({std::string(name), m.vga().refreshCount() + 1, m.flipCount()});
  }
  void onAudio(std::span<const std::int16_t> s) override {
    samples.insert(samples.end(), s.begin(), s.end());
  }

  KeySchedule schedule;
  std::uint64_t shown;
  std::uint64_t until;
  std::vector<std::uint8_t> picture;
  std::vector<std::uint64_t> flipRefresh{0};  // by flip
  std::vector<Chapter> chapters;
  std::vector<std::int16_t> samples;
};

// With `mayEnd`, the program may end before the 80 refreshes after.
std::unique_ptr<FreshRun> freshRun(char device, const std::vector<ScheduledKey>& keys,
                                   std::uint64_t shownRefresh, bool mayEnd = false) {
  auto run = std::make_unique<FreshRun>(keys, shownRefresh);
  platform::Machine machine(settingsFor(device));
  machine.setHostHooks(run.get());
  machine.setAudioSink(run.get());
  run->schedule.press(0, machine.bios());
  run->schedule.pressAtRefresh(0, machine.bios());
  if (mayEnd) {
    try {
      runShow(machine);
    } catch (const FreshRun::Done&) {
    } catch (const platform::ProcessExit&) {
    }
    EXPECT_FALSE(run->picture.empty()) << "the program ended before refresh " << shownRefresh;
  } else {
    EXPECT_THROW(runShow(machine), FreshRun::Done);
  }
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

constexpr int kToRingStart = -1;

// One thing the viewer does to a steered run, and the refresh it leads to.
struct Act {
  enum Kind { PauseAt, Apply, Press, SeekTo } kind;
  Control control = Control::PlayPause;  // Apply
  std::uint64_t atRefresh = 0;           // PauseAt: while playing (0: the first live refresh)
  int times = 1;  // Apply: applied this many times, each at a hold (kToRingStart: while
                  // the ring holds the refresh before)
  // What is shown then, from the refresh shown before (P) and the fresh run.
  enum Expect {
    Refresh,
    Start,
    Plus,
    Flip,
    Seconds,
    NextFlip,
    PreviousFlip,
    ChapterBefore,
    NextChapter,
    Shown,
    None
  } expect = Refresh;
  // Refresh: the refresh; Plus: refreshes; Flip: the refresh that shows
  // that flip; Seconds: seconds. Shown: any
  // refresh, its picture checked; None: nothing shown (playing on).
  std::int64_t value = 0;
  enum How { Any, FromRing, ByReplay } how = Any;
  std::uint16_t code = 0;              // Press: a key for the program
  const char* history = nullptr;       // the history then, as --keys, when checked
  Moment moment = Moment::refresh(0);  // SeekTo: where to
};

Act pauseAt(std::uint64_t refresh, Act::Expect expect = Act::Refresh) {
  return {Act::PauseAt, Control::PlayPause, refresh, 1, expect, static_cast<std::int64_t>(refresh)};
}
Act apply(Control control, Act::Expect expect, std::int64_t value = 0, Act::How how = Act::Any,
          int times = 1) {
  return {Act::Apply, control, 0, times, expect, value, how};
}
// A key given while paused: the refresh shown after it, and the history.
Act press(std::uint16_t code, Act::How how, const char* history) {
  Act a{Act::Press, Control::PlayPause, 0, 1, Act::Plus, 0, how};
  a.code = code;
  a.history = history;
  return a;
}

// A seek to a moment (a host's timeline), which leads to the refresh named.
Act seekTo(Moment moment) {
  Act a{Act::SeekTo,
        Control::PlayPause,
        0,
        1,
        moment.clock == Moment::Clock::Flip ? Act::Flip : Act::Refresh,
        static_cast<std::int64_t>(moment.count)};
  a.moment = moment;
  return a;
}

// The live side of a steered playback, as the window drives it: each live
// refresh goes into the steering with its picture; while it holds, the
// next act is applied; whatever it shows on each hold is noted.
struct Steered final : LiveHooks {
  struct Done {};
  struct Shown {
    std::size_t act;
    std::uint64_t refresh;
    std::vector<std::uint8_t> picture;
    std::vector<ScheduledKey> history;
    int powerOns;
  };

  void onRefresh(platform::Machine& m) override {
    const std::uint64_t refresh = m.vga().refreshCount();
    steering->onRefresh(refresh);
    steering->shown(refresh, &m.vga().renderNow());
    const bool first = std::exchange(firstLive, false);
    if (steering->goesOn()) {
      if (next == acts.size() || acts[next].kind != Act::PauseAt) return;
      if (acts[next].atRefresh != 0 ? refresh < acts[next].atRefresh : !first) return;
      steering->apply(Control::PlayPause);
      pending = next++;
    }
    if (pending) note(*pending);
    pending.reset();
    while (next < acts.size()) {
      const Act& a = acts[next];
      if (a.kind == Act::PauseAt) {
        ADD_FAILURE() << "act " << next << ": a pause while paused";
        throw Done{};
      }
      const std::size_t at = next++;
      if (a.kind == Act::Press) {
        steering->beforeKey();
        playback->press(a.code);
      } else if (a.kind == Act::SeekTo) {
        steering->seekTo(a.moment);
      } else if (a.times == kToRingStart) {
        while (steering->ring().has(steering->shownRefresh() - 1)) steering->apply(a.control);
      } else {
        for (int i = 0; i < a.times; ++i) {
          if (i > 0 && steering->goesOn()) ADD_FAILURE() << "act " << at << " left the ring";
          steering->apply(a.control);
        }
      }
      if (steering->goesOn()) {
        // Playing on leads nowhere in particular; anything else to its hold.
        if (a.expect != Act::None) pending = at;
        return;
      }
      note(at);
    }
    throw Done{};
  }
  bool onKeyWait(platform::Machine&) override { return true; }
  void onConsoleOutput(std::string_view) override {}

  void note(std::size_t act) {
    const platform::Picture* picture = steering->shownPicture();
    shown.push_back({act, steering->shownRefresh(),
                     picture ? picture->rgb : std::vector<std::uint8_t>{}, playback->history(),
                     playback->powerOns()});
  }

  Playback* playback = nullptr;
  Steering* steering = nullptr;
  std::vector<Act> acts;
  std::size_t next = 0;
  std::optional<std::size_t> pending;
  bool firstLive = true;
  std::vector<Shown> shown;
};

// The refresh an act should show, from the refresh shown before it and a
// fresh run with the history then (0, power-on, shows refresh 1).
std::uint64_t expectedRefresh(const Act& act, std::uint64_t before, const FreshRun& fresh,
                              const std::optional<Moment>& start) {
  auto shownAt = [&](std::uint64_t refresh) { return std::max<std::uint64_t>(refresh, 1); };
  // The flips the fresh run had shown by a refresh.
  auto flipShownAt = [&](std::uint64_t refresh) {
    std::uint64_t flip = 0;
    while (flip + 1 < fresh.flipRefresh.size() && fresh.flipRefresh[flip + 1] <= refresh) ++flip;
    return flip;
  };
  switch (act.expect) {
    case Act::Refresh:
      return shownAt(static_cast<std::uint64_t>(act.value));
    case Act::Start:
      if (start->clock == Moment::Clock::Flip) return fresh.flipRefresh.at(start->count);
      return start->count;
    case Act::Plus:
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(before) + act.value);
    case Act::Flip:
      return fresh.flipRefresh.at(static_cast<std::size_t>(act.value));
    case Act::Seconds: {
      const std::int64_t ns = platform::refreshStartNs(before) + act.value * 1'000'000'000;
      return shownAt(ns > 0 ? refreshAtNs(ns) : 0);
    }
    case Act::NextFlip:
      return fresh.flipRefresh.at(flipShownAt(before) + 1);
    case Act::PreviousFlip: {
      const std::uint64_t first = fresh.flipRefresh.at(flipShownAt(before));
      std::uint64_t flip = flipShownAt(before) - 1;
      while (flip > 0 && fresh.flipRefresh[flip] >= first) --flip;
      return shownAt(fresh.flipRefresh[flip]);
    }
    case Act::ChapterBefore: {
      std::uint64_t refresh = 0;
      for (const Chapter& c : fresh.chapters) {
        if (c.refresh < before) refresh = c.refresh;
      }
      return shownAt(refresh);
    }
    case Act::NextChapter:
      // None ahead: it stays.
      for (const Chapter& c : fresh.chapters) {
        if (c.refresh > before) return c.refresh;
      }
      return before;
    case Act::Shown:
    case Act::None:
      break;
  }
  return 0;
}

// Every control of the steering, by the refresh it shows and the picture
// there: that of a fresh headless run with the same history at that
// refresh, whether it came from the ring of recent pictures (at once, with
// no power-on) or from a replay.
TEST(Steering, EachControlShowsTheFreshRunsPictureAtItsRefresh) {
  if (!haveProgramFile()) GTEST_SKIP() << "no built tarmelin.exe";
  // A small ring, so that a step back can leave it.
  constexpr std::size_t kRing = 16;
  using C = Control;
  const struct Case {
    const char* name;
    char device;
    const char* keys;  // the history to begin with, as --keys
    std::optional<Moment> start;
    std::vector<Act> acts;
  } cases[] = {
      {"steps by refresh and by flip, in the ring and beyond",
       kSoundBlaster,
       nullptr,
       std::nullopt,
       {pauseAt(2000), apply(C::Step, Act::Plus, 1), apply(C::Step, Act::Plus, 1),
        apply(C::StepBack, Act::Plus, -1, Act::FromRing),
        apply(C::StepBack, Act::Plus, -1, Act::FromRing),
        apply(C::NextFlip, Act::NextFlip, 0, Act::FromRing), apply(C::NextFlip, Act::NextFlip),
        apply(C::NextFlip, Act::NextFlip),
        apply(C::PreviousFlip, Act::PreviousFlip, 0, Act::FromRing),
        apply(C::PreviousFlip, Act::PreviousFlip, 0, Act::FromRing),
        apply(C::Step, Act::Plus, 1, Act::FromRing),
        // To the ring's oldest picture, then one more: a replay.
        apply(C::StepBack, Act::Shown, 0, Act::FromRing, kToRingStart),
        apply(C::StepBack, Act::Plus, -1, Act::ByReplay),
        apply(C::PreviousFlip, Act::PreviousFlip, 0, Act::Any),
        // After a replay the ring holds what has been shown since. Playing
        // on from a picture of the ring goes on from there.
        apply(C::StepBack, Act::Plus, -1, Act::ByReplay), apply(C::Step, Act::Plus, 1),
        apply(C::StepBack, Act::Plus, -1, Act::FromRing), apply(C::PlayPause, Act::None),
        pauseAt(2100)}},
      {"seeks by time and by chapter, and power-on",
       0,
       nullptr,
       std::nullopt,
       {pauseAt(3000), apply(C::Ahead, Act::Seconds, 5), apply(C::Back, Act::Seconds, -5),
        apply(C::Back, Act::Seconds, -5), apply(C::NextChapter, Act::NextChapter),
        apply(C::NextChapter, Act::NextChapter), apply(C::ChapterStart, Act::ChapterBefore),
        apply(C::Step, Act::Plus, 1), apply(C::ChapterStart, Act::ChapterBefore),
        apply(C::PowerOn, Act::Refresh, 0), apply(C::Back, Act::Refresh, 0),
        apply(C::StepBack, Act::Refresh, 1),
        // The timeline's seeks: to a refresh, to a flip still to come, back
        // to a flip shown.
        seekTo(Moment::refresh(2500)), seekTo(Moment::flip(2600)), seekTo(Moment::flip(2400))}},
      {"after an ESC, and back before it",
       kSoundBlaster,
       "r3000:esc",
       std::nullopt,
       {pauseAt(3100), apply(C::StepBack, Act::Plus, -1, Act::FromRing),
        apply(C::NextChapter, Act::NextChapter), apply(C::NextChapter, Act::NextChapter),
        apply(C::ChapterStart, Act::ChapterBefore), apply(C::Back, Act::Seconds, -5),
        apply(C::Back, Act::Seconds, -5), apply(C::NextChapter, Act::NextChapter),
        apply(C::Ahead, Act::Seconds, 5)}},
      // A key given at a picture of the ring enters at its refresh.
      {"a key at a picture of the ring",
       0,
       nullptr,
       std::nullopt,
       {pauseAt(3000), apply(C::StepBack, Act::Plus, -1, Act::FromRing),
        press(platform::key::kEsc, Act::ByReplay, "r2999:esc"), apply(C::Step, Act::Plus, 1),
        apply(C::PlayPause, Act::None), pauseAt(3100)}},
      {"from a refresh",
       0,
       nullptr,
       Moment::refresh(1500),
       {pauseAt(0, Act::Start), apply(C::StepBack, Act::Plus, -1, Act::ByReplay),
        apply(C::Step, Act::Plus, 1, Act::FromRing)}},
      {"from a flip",
       kSoundBlaster,
       nullptr,
       Moment::flip(900),
       {pauseAt(0, Act::Start), apply(C::NextFlip, Act::NextFlip),
        apply(C::PreviousFlip, Act::PreviousFlip, 0, Act::FromRing)}},
      {"from a time",
       kSoundBlaster,
       nullptr,
       parseMoment("0:42.5").moment,
       {pauseAt(0, Act::Start), apply(C::Step, Act::Plus, 1), apply(C::Ahead, Act::Seconds, 5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Machine machine(settingsFor(c.device));
    const auto keys = c.keys ? parseKeySchedule(c.keys).keys : std::vector<ScheduledKey>{};
    Playback playback(machine, runShow, keys);
    if (c.start) playback.startAt(*c.start);
    Steering steering(playback, kRing);
    Steered live;
    live.playback = &playback;
    live.steering = &steering;
    live.acts = c.acts;
    playback.setLive(&live, nullptr);
    EXPECT_THROW(playback.run(), Steered::Done);
    std::size_t expectedNotes = 0;
    for (const Act& a : c.acts) expectedNotes += a.expect != Act::None;
    ASSERT_EQ(live.shown.size(), expectedNotes);
    std::uint64_t before = 0;
    int powerOnsBefore = 0;
    for (const Steered::Shown& s : live.shown) {
      const Act& act = c.acts[s.act];
      SCOPED_TRACE("act " + std::to_string(s.act) + " showed refresh " + std::to_string(s.refresh) +
                   " with history \"" + formatKeySchedule(s.history) + "\"");
      const auto fresh = freshRun(c.device, s.history, s.refresh, true);
      if (act.expect != Act::Shown) {
        EXPECT_EQ(s.refresh, expectedRefresh(act, before, *fresh, c.start));
      }
      EXPECT_TRUE(s.picture == fresh->picture) << "the picture differs";
      if (act.history) {
        EXPECT_EQ(formatKeySchedule(s.history), act.history);
      }
      if (act.how == Act::FromRing) {
        EXPECT_EQ(s.powerOns, powerOnsBefore) << "not from the ring";
      }
      if (act.how == Act::ByReplay) {
        EXPECT_GT(s.powerOns, powerOnsBefore) << "not replayed";
      }
      before = s.refresh;
      powerOnsBefore = s.powerOns;
    }
  }
}

}  // namespace
}  // namespace tar::hostkit
