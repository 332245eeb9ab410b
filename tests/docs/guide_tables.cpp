// Prints, as Markdown, two tables of docs/how-it-works.md, from headless
// runs of the program file read through the machine's hooks and view:
//
//     guide_tables timeline PROGRAM_FILE   the chapters of the opening and of
//                                          the first pass: flips and refreshes
//     guide_tables timer PROGRAM_FILE      what timer channel 0 does for the
//                                          music on each output device and at
//                                          each speed class of the machine
//
// The guide holds each between its marks ("timeline table", "timer table");
// tools/docs/make_pictures.sh writes them there and the Docs test compares.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/machine_view.h"
#include "platform/memory_folder.h"
#include "platform/refresh_rate.h"
#include "platform/settings.h"
#include "show/program.h"
#include "show/show_probe.h"

namespace {

using tar::platform::MachineView;
using tar::platform::SoundDevice;

// A file that cannot be opened gives an empty vector, just as an empty file does; main takes both
// as unreadable.
std::vector<std::uint8_t> ReadProgramFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A machine whose folder holds the program file and an intro.cfg naming
// `device`.
tar::platform::MachineSettings Settings(const std::vector<std::uint8_t>& program, int device) {
  auto folder = std::make_shared<tar::platform::MemoryFolder>();
  folder->put("TARMELIN.EXE", program);
  // The device number is stored as one raw byte: device 3 gives the byte 3, not the digit '3'.
  folder->put("INTRO.CFG", tar::platform::MemoryFolder::Bytes{static_cast<std::uint8_t>(device)});
  tar::platform::MachineSettings settings;
  // The settings share ownership of the folder, which keeps it alive after this function returns.
  settings.files = folder;
  settings.mirrorConsole = false;
  return settings;
}

// ---- the timeline ----------------------------------------------------------

struct Chapter {
  std::string name;
  // Flips are numbered from 1, so a chapter that begins after 10 flips has firstFlip 11.
  std::uint64_t firstFlip = 0, firstRefresh = 0;
};

// Notes where each chapter begins, up to the second pass.
struct ChapterReader final : tar::platform::HostHooks {
  void onChapter(tar::platform::Machine& machine, std::string_view name) override {
    const Chapter c{std::string(name), machine.flipCount() + 1, machine.view().refresh};
    // The second pass only marks where the last listed chapter ends. It goes into `end` and not
    // into the list, so it gets no row of its own.
    if (name.starts_with("pass 2,")) {
      end = c;
      throw Done{};
    }
    chapters.push_back(c);
  }
  struct Done {};
  std::vector<Chapter> chapters;
  Chapter end;
};

int PrintTimeline(const std::vector<std::uint8_t>& program) {
  tar::platform::Machine machine(Settings(program, 3));
  ChapterReader reader;
  machine.setHostHooks(&reader);
  try {
    tar::show::RunProgram(machine);
  } catch (const ChapterReader::Done&) {
  }
  // The reader is destroyed before the machine, being declared after it, so the machine must let
  // go of the pointer first.
  machine.setHostHooks(nullptr);
  std::printf(
      "| chapter | flips | refreshes | seconds | refreshes a flip |\n"
      "|---|---:|---:|---:|---:|\n");
  for (std::size_t i = 0; i < reader.chapters.size(); ++i) {
    const Chapter& c = reader.chapters[i];
    // A chapter ends where the next one begins. With first flips 11 and 21 and first refreshes 100
    // and 310, the row reads "11 to 20", 210 refreshes and 21.00 refreshes a flip.
    const Chapter& next = i + 1 < reader.chapters.size() ? reader.chapters[i + 1] : reader.end;
    const std::uint64_t refreshes = next.firstRefresh - c.firstRefresh;
    std::printf("| %s | %llu to %llu | %llu | %.1f | %.2f |\n", c.name.c_str(),
                static_cast<unsigned long long>(c.firstFlip),
                static_cast<unsigned long long>(next.firstFlip - 1),
                static_cast<unsigned long long>(refreshes),
                static_cast<double>(refreshes) / tar::platform::kRefreshHz,
                static_cast<double>(refreshes) / static_cast<double>(next.firstFlip - c.firstFlip));
  }
  return 0;
}

// ---- the timer -------------------------------------------------------------

// The rates are counted from this refresh on, after the opening has
// started the music, over 100 seconds where they are counted.
constexpr std::uint64_t kFromRefresh = 400;
// 7400 - 400 = 7000 refreshes, about 100 seconds at the VGA's 70 a second.
constexpr std::uint64_t kCountedToRefresh = 7400;

// Counter readings at kFromRefresh, subtracted from the later ones so that the opening does not
// distort the rates.
struct Counts {
  std::uint64_t irq0 = 0, userTicks = 0, biosTicks = 0;
  std::int64_t nowNs = 0;
};

// What one run yields. A firstReprogrammedRefresh of 0 means that the divisor was not seen to
// change, and an empty device means that samples go nowhere.
struct Seen {
  std::uint32_t divisor = 0;
  double rateHz = 0;
  std::optional<SoundDevice> device;
  std::uint16_t mixingRateHz = 0;
  double irq0PerSecond = 0, ticksPerSecond = 0;
  std::uint64_t firstReprogrammedRefresh = 0;
  std::int64_t firstReprogrammedNs = 0;
};

// Watches a run from its refresh hook and ends it by throwing Done at toRefresh. The probe is held
// by reference, so it has to outlive the reader, and toRefresh must lie after kFromRefresh for the
// rates to have a time span.
struct Reader final : tar::platform::HostHooks {
  Reader(const tar::show::ShowProbe& p, std::uint64_t to) : probe(p), toRefresh(to) {}
  void onRefresh(tar::platform::Machine& machine) override {
    const MachineView v = machine.view();
    // 65536 is the timer's full count, which gives the BIOS rate of about 18.2 Hz. The test for 0
    // keeps the first change and ignores later ones.
    if (seen.firstReprogrammedRefresh == 0 && v.pitDivisor != 65536) {
      seen.firstReprogrammedRefresh = v.refresh;
      seen.firstReprogrammedNs = v.nowNs;
    }
    if (v.refresh == kFromRefresh) from = {v.irq0Count, v.userTickCount, v.biosTicks, v.nowNs};
    if (v.refresh == toRefresh) {
      // The span comes from the machine's own clock, so the rates do not depend on a rounded
      // refresh rate.
      const double seconds = static_cast<double>(v.nowNs - from.nowNs) / 1e9;
      seen.divisor = v.pitDivisor;
      seen.rateHz = v.pitRateHz;
      seen.device = v.soundDevice;
      // Read while the program is still running, before the throw unwinds it.
      seen.mixingRateHz = probe.read().mixingRateHz;
      seen.irq0PerSecond = static_cast<double>(v.irq0Count - from.irq0) / seconds;
      seen.ticksPerSecond = static_cast<double>(v.userTickCount - from.userTicks) / seconds;
      throw Done{};
    }
  }
  struct Done {};
  const tar::show::ShowProbe& probe;
  const std::uint64_t toRefresh;
  Counts from;
  Seen seen;
};

// One row's machine. The member order matters, because the tables fill it by position: {0, 100, 0}
// leaves `counted` at true.
struct Run {
  int device = 0;
  std::int64_t pollNs = 100;
  std::uint16_t lpt2 = 0;
  bool counted = true;  // else only read at kFromRefresh
};

Seen Watch(const std::vector<std::uint8_t>& program, const Run& run) {
  tar::platform::MachineSettings settings = Settings(program, run.device);
  settings.pollNs = run.pollNs;
  settings.lpt2 = run.lpt2;
  tar::platform::Machine machine(settings);
  tar::show::ShowProbe probe;
  // A counted run goes on to refresh 7400. The others stop at 401, one past the start, which is
  // enough to read the settled divisor and mixing rate.
  Reader reader(probe, run.counted ? kCountedToRefresh : kFromRefresh + 1);
  machine.setHostHooks(&reader);
  try {
    tar::show::RunProgram(machine, nullptr, &probe);
  } catch (const Reader::Done&) {
  }
  machine.setHostHooks(nullptr);
  // Returned by value, since the reader, the probe and the machine all end here.
  return reader.seen;
}

std::string DeviceName(const std::optional<SoundDevice>& d) {
  return d ? std::string(tar::platform::soundDeviceName(*d)) : "nothing";
}

// One decimal is kept: 18.2065 becomes "18.2 Hz".
std::string Hz(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f Hz", hz);
  return text;
}

std::string Seconds(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ns) / 1e9);
  return text;
}

int PrintTimer(const std::vector<std::uint8_t>& program) {
  struct Device {
    Run run;
    const char* answer;
  };
  // Answer 2 appears twice, once with no LPT2 port and once with one at 0x278, so the table shows
  // both outcomes of the same intro.cfg.
  const Device devices[] = {
      {{0, 100, 0}, "0 (no music)"},
      {{1, 100, 0}, "1 (D/A on LPT1, at 378h)"},
      {{2, 100, 0}, "2 (D/A on LPT2, none fitted)"},
      {{2, 100, 0x278}, "2 (D/A on LPT2, at 278h)"},
      {{3, 100, 0}, "3 (Sound Blaster at 220h)"},
      {{4, 100, 0}, "4 (not offered: the speaker)"},
  };
  std::printf(
      "| `intro.cfg` holds | samples go to | channel 0 divisor | IRQ0 rate | IRQ0s a second, "
      "counted | 1Ch calls a second |\n|---|---|---:|---:|---:|---:|\n");
  // Each row runs the program from the start on a fresh machine, so nothing carries over from one
  // device to the next.
  for (const Device& d : devices) {
    const Seen s = Watch(program, d.run);
    std::printf("| %s | %s | %u | %s | %.1f | %.2f |\n", d.answer, DeviceName(s.device).c_str(),
                s.divisor, Hz(s.rateHz).c_str(), s.irq0PerSecond, s.ticksPerSecond);
  }

  std::printf(
      "\n| one poll of the tick counter takes | mixing rate | channel 0 divisor | IRQ0 rate | "
      "reprogrammed at refresh |\n|---:|---:|---:|---:|---:|\n");
  // Device 3 is kept and only the cost of a poll varies, which stands for the speed of the
  // machine. No rates are counted, hence `false`.
  for (const std::int64_t pollNs : {100, 600, 800, 1200, 2000}) {
    const Seen s = Watch(program, {3, pollNs, 0, false});
    const std::string mixing =
        s.mixingRateHz == 0 ? "no music" : std::to_string(s.mixingRateHz) + " Hz";
    // The strings built in the arguments live until the end of the whole printf expression, so
    // their c_str() pointers stay valid for the call.
    std::printf("| %lld ns | %s | %u | %s | %s |\n", static_cast<long long>(pollNs), mixing.c_str(),
                s.divisor, Hz(s.rateHz).c_str(),
                s.firstReprogrammedRefresh == 0 ? "never"
                                                : (std::to_string(s.firstReprogrammedRefresh) +
                                                   " (" + Seconds(s.firstReprogrammedNs) + ")")
                                                      .c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other argument count leaves the name empty, which leads to the usage text with exit code 2
  // before argv[2] is touched. An unreadable program file gives 1.
  const std::string table = argc == 3 ? argv[1] : "";
  if (table != "timeline" && table != "timer") {
    std::fprintf(stderr, "usage: guide_tables timeline|timer PROGRAM_FILE\n");
    return 2;
  }
  const std::vector<std::uint8_t> program = ReadProgramFile(argv[2]);
  if (program.empty()) {
    std::fprintf(stderr, "tarmelin: %s: cannot read the program file\n", argv[2]);
    return 1;
  }
  return table == "timeline" ? PrintTimeline(program) : PrintTimer(program);
}
