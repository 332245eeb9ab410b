// The built tarmelin in a window on a virtual X display (Xvfb).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "host/overlay.h"
#include "host/panel_window.h"
#include "host/panels.h"
#include "hostkit/moment.h"
#include "platform/machine_view.h"
#include "platform/refresh_rate.h"
#include "png_read.h"
#include "program_dir.h"

namespace tar::host {
namespace {

using Colour = std::uint32_t;
constexpr int kScreenW = 1024, kScreenH = 768;

Colour colourAt(const Image& image, std::size_t i) {
  return Colour(image.rgb[i * 3]) << 16 | Colour(image.rgb[i * 3 + 1]) << 8 | image.rgb[i * 3 + 2];
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Waits for `done` to hold, looking every `step` seconds, for at most
// `seconds`; whether it came.
template <typename Done>
bool waitFor(double seconds, Done done, double step = 0.05) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    sleepSeconds(step);
  }
  return true;
}

// The smallest rectangle holding every pixel that is not black.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.left << "," << b.top << " " << b.width() << "x" << b.height();
  }
};

// Inside the rectangle at (left, top), and filling most of it.
bool within(const Box& b, int left, int top, int width, int height) {
  return b.left >= left && b.top >= top && b.right < left + width && b.bottom < top + height &&
         b.width() >= width * 0.85 && b.height() >= height * 0.85;
}
Box litBox(const Image& image) {
  Box b{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
      if (p[0] < 12 && p[1] < 12 && p[2] < 12) continue;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(builtTarmelin()) || !std::filesystem::exists(builtProgramFile())) {
      GTEST_SKIP() << "tarmelin or tarmelin.exe is not built";
    }
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // Xvfb picks a free display and writes its number to standard output.
    xvfb_ = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0",
                                 std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24",
                                 "-br", "-nolisten", "tcp"},
        dir_.path());
    waitFor(10, [&] {
      const std::string out = xvfb_->outputSoFar();
      if (!out.empty() && out.back() == '\n') display_ = ":" + out.substr(0, out.size() - 1);
      return !display_.empty();
    });
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  // No sound device under test; in a sanitizer build, the leaks of the
  // system's X11 libraries are not ours.
  std::vector<std::string> env() const {
    return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
            std::string("LSAN_OPTIONS=suppressions=") + TAR_TEST_DATA_DIR + "/lsan.supp"};
  }

  // The window drawn on the CPU (as on this virtual display, whose GL is
  // software, it would be by default), saying what it does.
  // TAR_WINDOW_TEST_PRESENT=gpu tries the same tests on the GPU path.
  std::unique_ptr<Process> startTarmelin(std::vector<std::string> args = {}) {
    const char* path = std::getenv("TAR_WINDOW_TEST_PRESENT");
    args.insert(args.begin(),
                {builtTarmelin().string(), "--present", path && *path ? path : "cpu", "--verbose"});
    return std::make_unique<Process>(args, dir_.path(), env());
  }

  // Starts tarmelin and waits for its window. Once in a long while, on a
  // heavily loaded machine, a start shows no window at all; that start is told
  // (with what the program said) and made again, up to three starts in all.
  std::unique_ptr<Process> startWithWindow(std::string& window,
                                           const std::vector<std::string>& args = {}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      auto tarmelin = startTarmelin(args);
      window = findWindow();
      if (!window.empty()) return tarmelin;
      ::kill(tarmelin->pid(), SIGKILL);
      std::cerr << "no window came up (attempt " << attempt + 1
                << "); tarmelin said: " << tarmelin->wait(5).err << "\n";
    }
    return nullptr;
  }

  // The window's id once it is mapped, or "" (a loaded machine may take a
  // while to start a software-rendered window).
  std::string findWindow() {
    std::string id;
    waitFor(
        25,
        [&] {
          const auto r = runProcess({"xdotool", "search", "--onlyvisible", "--name", "Tarmelion"},
                                    dir_.path(), 5, env());
          if (r.status == 0 && !r.out.empty()) id = r.out.substr(0, r.out.find('\n'));
          return !id.empty();
        },
        0.1);
    return id;
  }

  bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return runProcess(args, dir_.path(), 10, env()).status == 0;
  }

  // Waits until the screen's lit part fits `pass`: the picture is shown
  // where it should be (a fade or a dark frame may be caught: look again).
  template <typename Pass>
  bool waitForPicture(Pass pass, Box& seen) {
    return waitFor(
        30,
        [&] {
          seen = litBox(screenshot());
          return pass(seen);
        },
        0.2);
  }

  Image screenshot() {
    const auto file = dir_ / "screen.png";
    const auto r = runProcess({"import", "-window", "root", "-depth", "8", file.string()},
                              dir_.path(), 20, env());
    EXPECT_EQ(r.status, 0) << r.err;
    return readPng(file).image;
  }

  ProgramDir dir_;
  std::unique_ptr<Process> xvfb_;
  std::string display_;
};

// The colours of the scene loop's logo, as the headless run draws them.
std::set<Colour> sceneColours(const ProgramDir& dir) {
  std::set<Colour> colours;
  const auto r =
      dir.run({"--headless", "--stop-after-flips", "400", "--screenshot", "400:ref.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto ref = readPng(dir / "ref.png");
  EXPECT_TRUE(ref.ok);
  for (std::size_t i = 0; i < ref.image.rgb.size() / 3; ++i) colours.insert(colourAt(ref.image, i));
  return colours;
}

TEST_F(WindowTest, ShowsThePictureAndEndsOnEsc) {
  const std::set<Colour> expected = sceneColours(dir_);
  ASSERT_GT(expected.size(), 8u);

  std::string window;
  auto tarmelin = startWithWindow(window);
  ASSERT_TRUE(tarmelin);

  // Once the scenes run, the window's commonest colours are the logo's (a
  // flash to white or a fade may be caught: look again).
  std::string seen;
  const bool found = waitFor(
      40,
      [&] {
        if (!tarmelin->running()) return true;
        const Image screen = screenshot();
        if (screen.width != kScreenW) return false;
        std::map<Colour, int> count;
        for (std::size_t i = 0; i < screen.rgb.size() / 3; ++i) ++count[colourAt(screen, i)];
        std::vector<std::pair<int, Colour>> common;
        for (const auto& [c, n] : count) {
          if (c != 0) common.push_back({n, c});
        }
        std::sort(common.rbegin(), common.rend());
        seen = std::to_string(common.size()) + " colours";
        return common.size() >= 5 &&
               std::all_of(common.begin(), common.begin() + 5,
                           [&](const auto& entry) { return expected.count(entry.second) > 0; });
      },
      0.3);
  ASSERT_TRUE(tarmelin->running()) << tarmelin->errorsSoFar();
  EXPECT_TRUE(found) << seen;

  EXPECT_EQ(runProcess({"xdotool", "windowfocus", "--sync", window}, dir_.path(), 10, env()).status,
            0);
  // F12: the picture shown, at its own size, into the working folder, its
  // name the refresh it shows.
  EXPECT_EQ(runProcess({"xdotool", "key", "F12"}, dir_.path(), 10, env()).status, 0);
  const std::string told = "saved the picture to " + (dir_ / "tarmelin-r").string();
  EXPECT_TRUE(waitFor(10, [&] {
    const std::string err = tarmelin->errorsSoFar();
    const auto at = err.find(told);
    return at != std::string::npos && err.find(".png\n", at) != std::string::npos;
  })) << tarmelin->errorsSoFar();
  const std::string err = tarmelin->errorsSoFar();
  const auto at = err.find(told);
  ASSERT_NE(at, std::string::npos);
  const std::string number = err.substr(at + told.size(), 6);
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
  const auto shot = dir_ / ("tarmelin-r" + number + ".png");
  const auto saved = readPng(shot);
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.image.width, 320);
  EXPECT_EQ(saved.image.height, 200);
  EXPECT_EQ(runProcess({"xdotool", "key", "Escape"}, dir_.path(), 10, env()).status, 0);
  // The finale, then the credits stay up until a key.
  const auto credits = creditsStretches();
  ASSERT_FALSE(credits.empty());
  // Their fade-in, after which the program has ended and the window stays.
  EXPECT_TRUE(waitFor(30, [&] {
    return tarmelin->errorsSoFar().find("the program has ended") != std::string::npos;
  }));
  EXPECT_NE(tarmelin->outputSoFar().find(credits.back()), std::string::npos);
  ASSERT_TRUE(tarmelin->running()) << "the credits should stay up";
  EXPECT_EQ(runProcess({"xdotool", "key", "space"}, dir_.path(), 10, env()).status, 0);
  const auto r = tarmelin->wait(5);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("saved the picture to " + shot.string()), std::string::npos) << r.err;
  for (const auto& stretch : creditsStretches())
    EXPECT_NE(r.out.find(stretch), std::string::npos) << stretch;
}

// F12 takes the first name of the refresh shown that nothing in the folder
// has: a link there, even a dangling one, is passed over, and nothing is
// made through it.
TEST_F(WindowTest, F12PassesOverEveryNameTakenAndWritesThroughNoLink) {
  namespace fs = std::filesystem;
  fs::create_directory(dir_ / "sub");
  std::string window;
  auto tarmelin = startWithWindow(window, {"--start-at", "r1500"});
  ASSERT_TRUE(tarmelin);
  // Paused, so that the refresh shown is known before the names are taken
  // (a key before the window shows the show may go unseen on a loaded
  // machine, and is pressed again).
  const std::string marker = "paused at refresh ";
  bool paused = false;
  for (int attempt = 0; attempt < 3 && !paused; ++attempt) {
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(xdotool({"key", "space"}));
    paused = waitFor(10, [&] { return tarmelin->errorsSoFar().find(marker) != std::string::npos; });
  }
  ASSERT_TRUE(paused) << tarmelin->errorsSoFar();
  const std::string err = tarmelin->errorsSoFar();
  const std::uint64_t refresh = std::stoull(err.substr(err.find(marker) + marker.size()));
  char base[32];
  std::snprintf(base, sizeof base, "tarmelin-r%06llu", static_cast<unsigned long long>(refresh));
  const std::string name = base;
  const struct {
    std::string name;
    std::function<void(const fs::path&)> take;
  } taken[] = {
      {name + ".png", [](const fs::path& p) { fs::create_symlink("through.png", p); }},
      {name + "-2.png",
       [this](const fs::path& p) { fs::create_symlink(dir_ / "sub" / "through.png", p); }},
      {name + "-3.png", [](const fs::path& p) { std::ofstream(p) << "earlier"; }},
  };
  for (const auto& t : taken) t.take(dir_ / t.name);

  ASSERT_TRUE(xdotool({"key", "F12"}));
  const auto shot = dir_ / (name + "-4.png");
  EXPECT_TRUE(waitFor(10, [&] {
    return tarmelin->errorsSoFar().find("saved the picture to " + shot.string() + "\n") !=
           std::string::npos;
  })) << tarmelin->errorsSoFar();
  ::kill(tarmelin->pid(), SIGINT);
  tarmelin->wait(10);
  EXPECT_TRUE(readPng(shot).ok);
  EXPECT_FALSE(fs::exists(dir_ / "through.png"));
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "through.png"));
  EXPECT_TRUE(fs::is_symlink(dir_ / taken[0].name));
  EXPECT_TRUE(fs::is_symlink(dir_ / taken[1].name));
  EXPECT_EQ(readFile(dir_ / taken[2].name), "earlier");
}

// One run waits at the device prompt for its answer; another started in the
// same folder meanwhile leaves that run's intro.cfg to it (and says why it
// does not go on), and the first keeps the answer it is given.
TEST_F(WindowTest, TwoRunsInOneFolderLeaveEachOthersAnswerAlone) {
  namespace fs = std::filesystem;
  const std::vector<std::vector<std::string>> others = {
      {"--headless", "--keys", "0:3,1:esc"}, {"--mute"},  // with a window of its own
  };
  fs::remove(dir_ / "intro.cfg");
  std::string window;
  auto first = startWithWindow(window);
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitFor(20, [&] {
    return first->outputSoFar().find("Please select output device") != std::string::npos;
  })) << first->errorsSoFar();
  for (const auto& args : others) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> command = args;
    command.insert(command.begin(), builtTarmelin().string());
    const auto r = runProcess(command, dir_.path(), 60, env());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tarmelin: intro.cfg: another tarmelin"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(fs::exists(dir_ / "intro.cfg"));
    EXPECT_EQ(readFile(dir_ / "intro.cfg"), "");
  }
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  ASSERT_TRUE(xdotool({"key", "1"}));
  EXPECT_TRUE(waitFor(10, [&] { return readFile(dir_ / "intro.cfg") == "\x01"; }));
  ASSERT_TRUE(first->running()) << first->errorsSoFar();
  ::kill(first->pid(), SIGINT);
  first->wait(10);
  EXPECT_EQ(readFile(dir_ / "intro.cfg"), "\x01");
}

// Space holds the picture on a refresh: two F12 pictures a second apart
// are the same, and the refresh's own; `.` shows the next refresh and holds
// it. Each is the picture a headless run takes of that refresh.
TEST_F(WindowTest, PlaybackKeysPauseStepAndSeek) {
  std::string window;
  auto tarmelin = startWithWindow(window, {"--start-at", "r2000"});
  ASSERT_TRUE(tarmelin);
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  std::size_t said = 0;
  // The refresh the window says it holds, after what it said before.
  auto pausedAt = [&]() -> std::uint64_t {
    const std::string marker = "paused at refresh ";
    std::size_t at = std::string::npos;
    waitFor(20, [&] {
      at = tarmelin->errorsSoFar().find(marker, said);
      return at != std::string::npos;
    });
    if (at == std::string::npos) return 0;
    said = at + marker.size();
    return std::stoull(tarmelin->errorsSoFar().substr(said));
  };
  // F12's picture of `refresh`, named after it (the second of the same
  // refresh with -2, and on).
  std::map<std::uint64_t, int> shots;
  auto f12 = [&](std::uint64_t refresh) {
    char name[48];
    const int n = ++shots[refresh];
    const auto r = static_cast<unsigned long long>(refresh);
    if (n == 1) {
      std::snprintf(name, sizeof name, "tarmelin-r%06llu.png", r);
    } else {
      std::snprintf(name, sizeof name, "tarmelin-r%06llu-%d.png", r, n);
    }
    const auto file = dir_ / name;
    EXPECT_TRUE(xdotool({"key", "F12"}));
    EXPECT_TRUE(waitFor(10, [&] {
      return tarmelin->errorsSoFar().find("saved the picture to " + file.string()) !=
             std::string::npos;
    })) << tarmelin->errorsSoFar();
    return readPng(file).image.rgb;
  };
  auto headless = [&](std::uint64_t refresh) {
    const std::string r = "r" + std::to_string(refresh);
    const auto run = dir_.run(
        {"--headless", "--start-at", r, "--duration", "0.1", "--screenshot", r + ":ref.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    return readPng(dir_ / "ref.png").image.rgb;
  };

  ASSERT_TRUE(xdotool({"key", "space"}));
  const std::uint64_t held = pausedAt();
  ASSERT_GE(held, 2000u) << tarmelin->errorsSoFar();
  const auto first = f12(held);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto second = f12(held);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the picture moved while paused";
  EXPECT_TRUE(first == headless(held)) << "refresh " << held;

  ASSERT_TRUE(xdotool({"key", "period"}));
  EXPECT_EQ(pausedAt(), held + 1);
  EXPECT_TRUE(f12(held + 1) == headless(held + 1)) << "refresh " << held + 1;
  // The seeks stay paused where they land: `,` one refresh back, Home to
  // power-on (which shows refresh 1), Right 5 s on, Left 5 s back, Page
  // Down to the next chapter's first refresh, Page Up to the one before.
  ASSERT_TRUE(xdotool({"key", "comma"}));
  EXPECT_EQ(pausedAt(), held);
  EXPECT_TRUE(f12(held) == headless(held)) << "refresh " << held;
  // Shift+`.`: on to the next new picture; Shift+`,` back to the one
  // before, from the ring of recent pictures.
  ASSERT_TRUE(xdotool({"key", "shift+period"}));
  const std::uint64_t nextFlip = pausedAt();
  EXPECT_GT(nextFlip, held);
  const auto flipped = f12(nextFlip);
  EXPECT_TRUE(flipped == headless(nextFlip)) << "refresh " << nextFlip;
  ASSERT_TRUE(xdotool({"key", "shift+comma"}));
  const std::uint64_t backFlip = pausedAt();
  EXPECT_LT(backFlip, nextFlip);
  EXPECT_TRUE(f12(backFlip) == headless(backFlip)) << "refresh " << backFlip;

  ASSERT_TRUE(xdotool({"key", "Home"}));
  EXPECT_EQ(pausedAt(), 1u) << tarmelin->errorsSoFar();
  ASSERT_TRUE(xdotool({"key", "Right"}));
  const std::uint64_t ahead = hostkit::refreshAtNs(platform::refreshStartNs(1) + 5'000'000'000);
  EXPECT_EQ(pausedAt(), ahead);
  ASSERT_TRUE(xdotool({"key", "Left"}));
  EXPECT_EQ(pausedAt(), 1u);
  ASSERT_TRUE(xdotool({"key", "Next"}));
  const std::uint64_t chapter = pausedAt();
  EXPECT_GT(chapter, 1u);
  ASSERT_TRUE(xdotool({"key", "Next"}));
  EXPECT_GT(pausedAt(), chapter);
  ASSERT_TRUE(xdotool({"key", "Prior"}));
  EXPECT_EQ(pausedAt(), chapter);
  // `]` and `[` double and halve the speed, from 1/8x to 8x.
  for (const auto& [key, told] :
       std::vector<std::pair<std::string, std::string>>{{"bracketright", "speed 2x"},
                                                        {"bracketleft", "speed 1x"},
                                                        {"bracketleft", "speed 1/2x"}}) {
    const std::size_t before = tarmelin->errorsSoFar().size();
    ASSERT_TRUE(xdotool({"key", key}));
    EXPECT_TRUE(waitFor(10,
                        [&] {
                          return tarmelin->errorsSoFar().find("tarmelin: " + told + "\n", before) !=
                                 std::string::npos;
                        }))
        << key << ": " << tarmelin->errorsSoFar().substr(before);
  }
  // A signal that asks for an end ends a paused run too.
  ASSERT_TRUE(tarmelin->running()) << tarmelin->errorsSoFar();
  ::kill(tarmelin->pid(), SIGHUP);
  const auto r = tarmelin->wait(10);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGHUP) << r.err;
}

// The machine panels (`i`) show the page the window shows and the DAC it is
// shown through, exactly as a flip dump has them, and follow the pointer
// over the palette; the overlay is over the paused picture, never in its
// F12 picture, and Tab takes it away.
TEST_F(WindowTest, PanelsShowTheMachineAndTheOverlayStaysOutOfPictures) {
  std::string window;
  auto tarmelin = startWithWindow(window, {"--start-at", "r1200", "--window-size", "320x240"});
  ASSERT_TRUE(tarmelin);
  ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  ASSERT_TRUE(xdotool({"key", "space"}));
  std::uint64_t held = 0;
  ASSERT_TRUE(waitFor(20, [&] {
    const std::string err = tarmelin->errorsSoFar();
    const auto at = err.find("paused at refresh ");
    if (at != std::string::npos) held = std::stoull(err.substr(at + 18));
    return held > 0;
  })) << tarmelin->errorsSoFar();
  ASSERT_TRUE(xdotool({"key", "i"}));
  std::string panels;
  ASSERT_TRUE(waitFor(20, [&] {
    const auto r = runProcess({"xdotool", "search", "--onlyvisible", "--name", "machine panels"},
                              dir_.path(), 5, env());
    if (r.status == 0 && !r.out.empty()) panels = r.out.substr(0, r.out.find('\n'));
    return !panels.empty();
  }));
  // Where both windows stand on the screen.
  auto origin = [&](const std::string& id) {
    const auto r =
        runProcess({"xdotool", "getwindowgeometry", "--shell", id}, dir_.path(), 5, env());
    auto value = [&](const std::string& key) {
      const auto at = r.out.find(key + "=");
      return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + key.size() + 1);
    };
    return std::pair{value("X"), value("Y")};
  };
  const auto [px, py] = origin(panels);
  const auto [wx, wy] = origin(window);
  ASSERT_GE(px, 0);
  ASSERT_GE(wx, 0);

  // A flip dump of the same run, from where it started to past the pause.
  const auto dump = dir_.run({"--headless", "--start-at", "r1200", "--stop-after-flips",
                              std::to_string(held + 300), "--dump-flips", "flips.bin"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  const std::string flips = readFile(dir_ / "flips.bin");
  constexpr std::size_t kRecord = platform::kGraphicsPageBytes + 768;
  ASSERT_EQ(flips.size() % kRecord, 0u);
  auto through = [&](std::size_t record, std::size_t i) {
    const auto* r = reinterpret_cast<const std::uint8_t*>(flips.data() + record * kRecord);
    const std::uint8_t* dac = r + platform::kGraphicsPageBytes + std::size_t{r[i]} * 3;
    return Colour(platform::dacTo8Bit(dac[0])) << 16 | Colour(platform::dacTo8Bit(dac[1])) << 8 |
           platform::dacTo8Bit(dac[2]);
  };
  // The held picture (F12, with the overlay on the screen) is a flip's page
  // through that flip's DAC, unless the show changed the DAC since that
  // flip (a fade between flips): then one refresh on, and again.
  Image held12;
  std::optional<std::size_t> shown;
  std::size_t saidUpTo = 0;
  for (int step = 0; step < 12 && !shown; ++step) {
    if (step > 0) {
      ASSERT_TRUE(xdotool({"key", "period"}));
      ASSERT_TRUE(waitFor(10, [&] {
        return tarmelin->errorsSoFar().find("paused at refresh", saidUpTo) != std::string::npos;
      }));
    }
    ASSERT_TRUE(xdotool({"key", "F12"}));
    std::size_t named = std::string::npos;
    ASSERT_TRUE(waitFor(10, [&] {
      named = tarmelin->errorsSoFar().find("saved the picture to ", saidUpTo);
      return named != std::string::npos;
    }));
    const std::string said = tarmelin->errorsSoFar();
    named += 21;
    saidUpTo = said.find('\n', named);
    held12 = readPng(said.substr(named, saidUpTo - named)).image;
    ASSERT_EQ(held12.width, platform::kGraphicsWidth);
    for (std::size_t k = flips.size() / kRecord; k-- > 0 && !shown;) {
      bool same = true;
      for (std::size_t i = 0; i < platform::kGraphicsPageBytes && same; ++i)
        same = through(k, i) == colourAt(held12, i);
      if (same) shown = k;
    }
  }
  ASSERT_TRUE(shown) << "no flip of the dump shows the F12 picture (the overlay in it?)";
  const auto* dac = reinterpret_cast<const std::uint8_t*>(flips.data() + *shown * kRecord +
                                                          platform::kGraphicsPageBytes);

  auto rgbAt = [](const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return Colour(0xFFFFFFFF);
    return colourAt(image, static_cast<std::size_t>(y) * image.width + x);
  };
  auto rgbOf = [](Rgba c) { return Colour(c.r) << 16 | Colour(c.g) << 8 | c.b; };
  auto countIn = [&](const Image& screen, int x0, int y0, int w, int h, Colour c) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) n += rgbAt(screen, x, y) == c;
    return n;
  };
  const PanelLayout layout = panelLayout(false);
  const hostkit::Rect& entry7 = layout.swatch(7);
  ASSERT_TRUE(
      xdotool({"mousemove", std::to_string(px + entry7.x + 8), std::to_string(py + entry7.y + 8)}));
  Image screen;
  EXPECT_TRUE(waitFor(10, [&] {
    screen = screenshot();
    return rgbAt(screen, px + entry7.x, py + entry7.y + 8) == rgbOf(kPanelPointed);
  })) << "the entry under the pointer is not marked";
  EXPECT_GT(countIn(screen, wx, wy, 320, 240, rgbOf(kOverlayElapsed)), 20) << "no overlay";

  // Every swatch is its DAC entry; the page framed as shown is that page.
  int swatchesOff = 0;
  for (int i = 0; i < 256; ++i) {
    const hostkit::Rect s = layout.swatch(i);
    const Colour want = Colour(platform::dacTo8Bit(dac[i * 3])) << 16 |
                        Colour(platform::dacTo8Bit(dac[i * 3 + 1])) << 8 |
                        platform::dacTo8Bit(dac[i * 3 + 2]);
    swatchesOff += rgbAt(screen, px + s.x + 10, py + s.y + 10) != want;
  }
  EXPECT_EQ(swatchesOff, 0);
  int framed = -1;
  for (int p = 0; p < 2; ++p) {
    const hostkit::Rect& r = layout.pages[static_cast<std::size_t>(p)];
    if (rgbAt(screen, px + r.x - 2, py + r.y + 100) == rgbOf(kPanelShownFrame)) framed = p;
  }
  ASSERT_GE(framed, 0) << "no page is marked as shown";
  const hostkit::Rect& page = layout.pages[static_cast<std::size_t>(framed)];
  int pixelsOff = 0;
  for (int y = 0; y < platform::kGraphicsHeight; ++y) {
    for (int x = 0; x < platform::kGraphicsWidth; ++x) {
      pixelsOff += rgbAt(screen, px + page.x + x, py + page.y + y) !=
                   colourAt(held12, static_cast<std::size_t>(y) * held12.width + x);
    }
  }
  EXPECT_EQ(pixelsOff, 0);

  // Tab: the overlay goes, the picture stays held.
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  ASSERT_TRUE(xdotool({"key", "Tab"}));
  EXPECT_TRUE(waitFor(10, [&] {
    return countIn(screenshot(), wx, wy, 320, 240, rgbOf(kOverlayElapsed)) == 0;
  })) << "the overlay stayed";
  // `i` again closes the panels; the run goes on.
  ASSERT_TRUE(xdotool({"key", "i"}));
  EXPECT_TRUE(waitFor(10, [&] {
    return runProcess({"xdotool", "search", "--onlyvisible", "--name", "machine panels"},
                      dir_.path(), 5, env())
        .out.empty();
  }));
  ASSERT_TRUE(tarmelin->running()) << tarmelin->errorsSoFar();
  ::kill(tarmelin->pid(), SIGINT);
  tarmelin->wait(10);
}

// Emulated time follows the wall clock: three emulated seconds take about
// three seconds (and not the fraction of one a headless run takes); the upper
// bound leaves room for start-up on a loaded machine.
TEST_F(WindowTest, KeepsToTheWallClock) {
  const auto start = std::chrono::steady_clock::now();
  auto tarmelin = startTarmelin({"--duration", "3"});
  const auto r = tarmelin->wait(30);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_GT(seconds, 2.9);
  EXPECT_LT(seconds, 9.0);
}

TEST_F(WindowTest, CtrlCEndsAtOnce) {
  // Playing, and replaying unseen to a start far in (some 25 s of work).
  for (const auto& args : {std::vector<std::string>{},
                           std::vector<std::string>{"--keys", "0:0", "--start-at", "r1000000"}}) {
    SCOPED_TRACE(args.empty() ? "playing" : "replaying");
    std::string window;
    auto tarmelin = startWithWindow(window, args);
    ASSERT_TRUE(tarmelin);
    ::kill(tarmelin->pid(), SIGINT);
    const auto start = std::chrono::steady_clock::now();
    const auto r = tarmelin->wait(5);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  }
}

// The terminal closed, or the display lost (its X server ended): the run
// ends with the WAV it wrote finished, and says how it ended.
TEST_F(WindowTest, TheTerminalClosedOrTheDisplayLostFinishesTheFiles) {
  const struct {
    const char* name;
    bool loseDisplay;  // else SIGHUP; the display goes last
    int status;
    const char* says;
  } cases[] = {
      {"SIGHUP", false, 129, "tarmelin: ended by SIGHUP"},
      {"the X server ends", true, 1, "tarmelin: the display was lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir_ / "a.wav");
    std::string window;
    auto tarmelin = startWithWindow(window, {"--wav", "a.wav"});
    ASSERT_TRUE(tarmelin);
    if (c.loseDisplay) {
      ::kill(xvfb_->pid(), SIGTERM);
    } else {
      ::kill(tarmelin->pid(), SIGHUP);
    }
    const auto r = tarmelin->wait(20);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    const std::string wav = readFile(dir_ / "a.wav");
    ASSERT_GE(wav.size(), 44u);
    std::uint32_t data = 0;
    std::memcpy(&data, wav.data() + 40, 4);
    EXPECT_EQ(data, wav.size() - 44) << "the WAV header does not hold what was written";
  }
}

// A resize refits the picture in 4:3, and n's timing register value makes it
// stand 400/480 as tall, as a period monitor shows it.
TEST_F(WindowTest, ResizeAndTheMonitorsHeight) {
  std::string window;
  auto tarmelin = startWithWindow(window);
  ASSERT_TRUE(tarmelin);
  Box seen;
  // 960x720 in the middle of the 1024x768 screen.
  EXPECT_TRUE(waitForPicture([&](const Box& b) { return within(b, 32, 24, 960, 720); }, seen))
      << seen;

  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  // A wide, low window: the picture 400x300 in its middle.
  ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
  ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "700", "300"}));
  EXPECT_TRUE(waitForPicture([&](const Box& b) { return within(b, 150, 0, 400, 300); }, seen))
      << seen;

  // n: the 480-line size, 250 of the 300 rows, centred.
  ASSERT_TRUE(xdotool({"key", "n"}));
  EXPECT_TRUE(waitForPicture([&](const Box& b) { return within(b, 150, 25, 400, 250); }, seen))
      << seen;
  ASSERT_TRUE(tarmelin->running()) << tarmelin->errorsSoFar();
}

// The GPU path, here on the display's software GL, shows pictures as the
// show makes them, and at the display's rate from its own thread.
TEST_F(WindowTest, GpuPathsShowPictures) {
  for (const char* rate : {"show", "host"}) {
    SCOPED_TRACE(rate);
    Process tarmelin({builtTarmelin().string(), "--present", "gpu", "--present-rate", rate,
                      "--stats", "--duration", "3"},
                     dir_.path(), env());
    const auto r = tarmelin.wait(60);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto at = r.err.find("stats (gpu");
    ASSERT_NE(at, std::string::npos) << r.err;
    const int presents = std::atoi(r.err.c_str() + r.err.find("): ", at) + 3);
    EXPECT_GT(presents, 10) << r.err;
  }
}

// --present auto on this display, whose GL is software: the window draws on
// the CPU, and nothing of the GL driver that answered the question is left
// in its process (the question was asked in a child process, now ended).
TEST_F(WindowTest, AutoOnSoftwareGlDrawsOnTheCpuWithNoGlLoaded) {
  Process tarmelin({builtTarmelin().string(), "--present", "auto", "--verbose"}, dir_.path(),
                   env());
  ASSERT_FALSE(findWindow().empty()) << tarmelin.errorsSoFar();
  EXPECT_TRUE(waitFor(10, [&] {
    return tarmelin.errorsSoFar().find("draws on the CPU") != std::string::npos;
  })) << tarmelin.errorsSoFar();
  EXPECT_NE(tarmelin.errorsSoFar().find(", software)"), std::string::npos)
      << tarmelin.errorsSoFar();
  std::ifstream maps("/proc/" + std::to_string(tarmelin.pid()) + "/maps");
  ASSERT_TRUE(maps);
  std::string line, gl;
  while (std::getline(maps, line)) {
    for (const char* part : {"libGL", "_dri.so", "libLLVM", "libgallium"}) {
      if (line.find(part) != std::string::npos) gl += line + "\n";
    }
  }
  EXPECT_EQ(gl, "");
  EXPECT_TRUE(tarmelin.running()) << tarmelin.errorsSoFar();
}

// Alt+Enter into fullscreen and back, with no window manager to answer
// either: the window has its size again and the picture fits it again.
TEST_F(WindowTest, AltEnterBackFromFullscreenRestoresSizeAndPicture) {
  std::string window;
  auto tarmelin = startWithWindow(window);
  ASSERT_TRUE(tarmelin);
  Box seen;
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
  // Not 4:3, so that a picture fitted to another size shows.
  ASSERT_TRUE(xdotool({"windowmove", "--sync", window, "0", "0"}));
  ASSERT_TRUE(xdotool({"windowsize", "--sync", window, "700", "300"}));
  ASSERT_TRUE(waitForPicture([&](const Box& b) { return within(b, 150, 0, 400, 300); }, seen))
      << seen;
  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  // In fullscreen the picture is fitted to the screen: wider than 400.
  EXPECT_TRUE(waitForPicture([&](const Box& b) { return b.width() > 500; }, seen)) << seen;
  ASSERT_TRUE(xdotool({"key", "alt+Return"}));
  EXPECT_TRUE(waitForPicture([&](const Box& b) { return within(b, 150, 0, 400, 300); }, seen))
      << seen;
  ASSERT_TRUE(tarmelin->running()) << tarmelin->errorsSoFar();
}

TEST_F(WindowTest, WithoutADisplayItSaysSoInOneLine) {
  const auto r = dir_.run({}, 30, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace tar::host
