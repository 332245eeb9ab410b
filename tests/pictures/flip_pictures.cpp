/*
 * Runs a program file on a platform::Machine, copies the screen at chosen flips and compares
 * hashes of the copies with golden ones. CaptureFlips hooks a FlipCatcher into the machine, which
 * collects page and DAC and ends the run with an exception once the last chosen flip is in.
 * MatchesGolden pairs captures with golden rows by index, so both calls need the same list.
 * Pictures are written only when a hash differs.
 */
#include "flip_pictures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "show/program.h"
#include "tools/builder/image.h"
#include "tools/builder/preview.h"

namespace tar::pictures {

namespace fs = std::filesystem;

namespace {

// Counts flips from 1 and copies those that golden lists. The list must ascend without duplicates,
// since next moves on only at a match: a flip number already passed would never match, and the run
// would not be stopped. The span is only a view, so the list must outlive the catcher.
struct FlipCatcher final : platform::HostHooks {
  struct Done {};
  explicit FlipCatcher(std::span<const GoldenFlip> g) : golden(g) {}
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override {
    ++flips;
    if (next == golden.size() || golden[next].flip != flips) return;
    CapturedFlip c;
    c.flip = flips;
    const std::uint8_t* page = machine.videoWindow().data() + pageOffset;
    c.page.assign(page, page + kPageBytes);
    c.dac = machine.vga().dac();
    c.hash = FlipHash(c.page, c.dac);
    captured.push_back(std::move(c));
    // The program is not asked to finish: the exception unwinds it from inside the hook, and
    // CaptureFlips catches it.
    if (++next == golden.size()) throw Done{};
  }
  void onConsoleOutput(std::string_view) override {}
  std::span<const GoldenFlip> golden;
  std::uint64_t flips = 0;
  std::size_t next = 0;
  std::vector<CapturedFlip> captured;
};

tools::Palette PaletteOf(std::span<const std::uint8_t> dac) {
  tools::Palette palette;
  for (std::size_t e = 0; e < palette.size(); ++e) {
    palette[e] = {dac[3 * e], dac[3 * e + 1], dac[3 * e + 2]};
  }
  return palette;
}

tools::Image ImageOf(std::span<const std::uint8_t> page) {
  tools::Image image(320, 200);
  image.pixels.assign(page.begin(), page.end());
  return image;
}

// Writes a page through its DAC; returns the file, or a note on what failed.
std::string WritePicture(const fs::path& file, std::span<const std::uint8_t> page,
                         std::span<const std::uint8_t> dac) {
  const std::string error = tools::WritePng(file.string(), ImageOf(page), PaletteOf(dac), 2);
  return error.empty() ? file.string() : error;
}

// The flip's page and DAC from a flip dump, if the dump reaches it.
bool ReadReference(const fs::path& dump, std::uint64_t flip, std::vector<std::uint8_t>& record) {
  std::ifstream in(dump, std::ios::binary);
  if (!in) return false;
  record.assign(kPageBytes + kDacBytes, 0);
  // A dump is a row of equal records of 64000 + 768 = 64768 bytes, so flip 3 starts at byte
  // 129536. Flips count from 1; 0 would wrap round.
  in.seekg(static_cast<std::streamoff>((flip - 1) * record.size()));
  in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()));
  // A dump that stops short of the flip, or in the middle of it, gives fewer bytes and counts as
  // not holding it.
  return in.gcount() == static_cast<std::streamsize>(record.size());
}

// Writes the hash as a C++ literal with all 16 digits, ready to paste into a golden table.
std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llXull", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::uint64_t FlipHash(std::span<const std::uint8_t> page, std::span<const std::uint8_t> dac) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (auto part : {page, dac}) {
    for (std::uint8_t b : part) hash = (hash ^ b) * 0x100000001B3ull;
  }
  return hash;
}

fs::path FailureFolder() {
  const fs::path dir = fs::path(TAR_BUILD_DIR) / "test-failures";
  fs::create_directories(dir);
  return dir;
}

std::vector<CapturedFlip> CaptureFlips(const std::string& name, const fs::path& program,
                                       std::span<const GoldenFlip> golden) {
  const fs::path dir =
      fs::temp_directory_path() / ("pictures-" + name + "-" + std::to_string(::getpid()));
  // Clears what a broken-off run with the same process number may have left; copy_file below fails
  // if its target exists.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(program, dir / "tarmelin.exe");
  // The temporary stream closes at the end of this statement, so the byte is on disk before the
  // program starts.
  std::ofstream(dir / "intro.cfg", std::ios::binary) << '\0';

  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  platform::Machine machine(settings);
  FlipCatcher catcher(golden);
  machine.setHostHooks(&catcher);
  try {
    show::RunProgram(machine);
  } catch (const FlipCatcher::Done&) {
  } catch (const platform::ProcessExit& exit) {
    // An early exit is reported here, but the flips caught so far are still returned;
    // MatchesGolden then fails on their count.
    ADD_FAILURE() << program << " ended with status " << exit.status << " after " << catcher.flips
                  << " flips";
  }
  // The catcher is destroyed before the machine, which must not keep a pointer to it.
  machine.setHostHooks(nullptr);
  fs::remove_all(dir);
  return std::move(catcher.captured);
}

::testing::AssertionResult MatchesGolden(const std::string& name,
                                         const std::vector<CapturedFlip>& captured,
                                         std::span<const GoldenFlip> golden) {
  if (captured.size() != golden.size()) {
    return ::testing::AssertionFailure()
           << captured.size() << " of the " << golden.size() << " chosen flips came";
  }
  std::string now;
  const CapturedFlip* first = nullptr;
  for (std::size_t i = 0; i < golden.size(); ++i) {
    // Only the first difference gets a picture, but the loop runs on so that the message lists
    // every hash.
    if (first == nullptr && captured[i].hash != golden[i].hash) first = &captured[i];
    now += "    {" + std::to_string(golden[i].flip) + ", " + Hex(captured[i].hash) + "},\n";
  }
  if (first == nullptr) return ::testing::AssertionSuccess();

  auto failure = ::testing::AssertionFailure();
  failure << "flip " << first->flip << " is the first that differs";
  const fs::path stem = FailureFolder() / (name + "-flip-" + std::to_string(first->flip));
  failure << "\n  its picture: "
          << WritePicture(stem.string() + "-actual.png", first->page, first->dac);
  if (const char* folder = std::getenv("TAR_REFERENCE_FLIPS")) {
    const fs::path reference = fs::path(folder) / (name + ".flips");
    std::vector<std::uint8_t> record;
    if (!ReadReference(reference, first->flip, record)) {
      failure << "\n  " << reference.string() << " does not hold flip " << first->flip;
    } else {
      const std::span<const std::uint8_t> page(record.data(), kPageBytes);
      const std::span<const std::uint8_t> dac(record.data() + kPageBytes, kDacBytes);
      failure << "\n  expected: " << WritePicture(stem.string() + "-expected.png", page, dac);
      // White where the page's pixels differ, grey where only the colour
      // of an unchanged pixel does, black elsewhere.
      std::vector<std::uint8_t> diff(kPageBytes);
      std::size_t changed = 0;
      for (std::size_t i = 0; i < kPageBytes; ++i) {
        const std::uint8_t was = page[i], is = first->page[i];
        // Compares colours, not indices: the old pixel's entry in the old DAC against the new
        // pixel's entry in the new one. A pixel that is 10 in both pages still counts as
        // recoloured if entry 10 changed.
        const bool recoloured = !std::equal(dac.begin() + 3 * was, dac.begin() + 3 * was + 3,
                                            first->dac.begin() + 3 * is);
        diff[i] = was != is ? 2 : recoloured ? 1 : 0;
        changed += diff[i] != 0;
      }
      std::array<std::uint8_t, kDacBytes> marks{};
      for (int c = 0; c < 3; ++c) {
        // Entry 1 (bytes 3 to 5) becomes grey and entry 2 (bytes 6 to 8) white, matching the
        // values in diff; entry 0 stays black.
        marks[3 + c] = 32;
        marks[6 + c] = 63;
      }
      failure << "\n  " << changed << " pixels look different: "
              << WritePicture(stem.string() + "-difference.png", diff, marks);
    }
  } else {
    failure << "\n  (for the expected picture too, set TAR_REFERENCE_FLIPS to a folder holding "
            << name << ".flips, made by a good build where intro.cfg holds 0: tarmelin "
            << "--headless --stop-after-flips " << golden.back().flip << " --dump-flips " << name
            << ".flips)";
  }
  failure << "\n  the hashes now:\n" << now;
  return failure;
}

}  // namespace tar::pictures
