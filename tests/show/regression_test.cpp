// Hashes of chosen flips of the shipped program file's opening and first
// pass, each over what a flip dump holds for it: the 64,000 bytes of the
// page the flip shows, then the 768 DAC bytes when the flip returns. Any
// change to any picture of the show changes one of them. Run without music
// (intro.cfg 0), so the timer tick keeps its power-on rate.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/host_hooks.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "show/program.h"
#include "show/show.h"

namespace tar::show {
namespace {

namespace fs = std::filesystem;

std::uint64_t Fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

constexpr std::uint64_t kPass = kOpeningFlips;

struct Golden {
  std::uint64_t flip;  // from 1, in call order
  std::uint64_t hash;
};
const Golden kGolden[] = {
    {1, 0x98CDE53605B96725ull},
    {2, 0x141F7F7969D10280ull},
    {41, 0xFFDFC85C07393DFBull},
    {100, 0x134F8E4D89AD1F8Full},
    {161, 0x562FC64AA0707EA0ull},
    {162, 0x562FC64AA0707EA0ull},
    {163, 0x562FC64AA0707EA0ull},
    {kPass + 1, 0xED90ED61ADA2E041ull},
    {kPass + 2, 0x9E2926E1F4A5A9BEull},
    {kPass + 60, 0xCC95EA481EC16AC4ull},
    {kPass + 121, 0x5C483218B74ED038ull},
    {kPass + 300, 0x4CC66C5EC3378EA0ull},
    {kPass + 400, 0x37FA5584D13F8782ull},
    {kPass + 612, 0x3FE6E797A0312347ull},
    {kPass + 702, 0x757EC73AC9CCC10Cull},
    {kPass + 703, 0xF582B37F73D98662ull},
    {kPass + 704, 0x4A45CD6A47287303ull},
    {kPass + 853, 0x56716BAB8CD0BD9Eull},
    {kPass + 868, 0x08870C8F815926B3ull},
    {kPass + 869, 0xCC2EC07984B79013ull},
    {kPass + 870, 0xAAB36CE3F9DD0B34ull},
    {kPass + 1100, 0x2C26C596848B92F9ull},
    {kPass + 1344, 0x47B7C3CA9902EB8Dull},
    {kPass + 1345, 0x8C758A2031271CA1ull},
    {kPass + 1346, 0xDC644EC45B386472ull},
    {kPass + 1500, 0x5901EAFFEB883416ull},
    {kPass + 1651, 0x04CA9A9191C89D0Cull},
    {kPass + 1652, 0xBDDE0B5E622EEB34ull},
    {kPass + 1800, 0x18F27C86784127DFull},
    {kPass + 1965, 0x33CCFC1E6FE7CD0Dull},
    {kPass + 1966, 0x675A4961D251EDD4ull},
    {kPass + 1967, 0xB521F63AA859097Full},
    {kPass + 2200, 0xADE9413CCF883724ull},
    {kPass + 2267, 0x79FCBF1A8D23F07Dull},
    {kPass + 2268, 0x2A635EB637808A31ull},
    {kPass + 2303, 0xB4A7D58CFBB3B312ull},
    {kPass + 2330, 0xBE9B296E74D219D0ull},
    {kPass + 2355, 0x9DD482F059392D75ull},
};

struct FlipHasher final : platform::HostHooks {
  struct Done {};
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override {
    ++flips;
    if (next == std::size(kGolden) || kGolden[next].flip != flips) return;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Fnv1a(hash, machine.videoWindow().data() + pageOffset, 64000);
    hash = Fnv1a(hash, machine.vga().dac().data(), 768);
    hashes.push_back(hash);
    if (++next == std::size(kGolden)) throw Done{};
  }
  void onConsoleOutput(std::string_view) override {}
  std::uint64_t flips = 0;
  std::size_t next = 0;
  std::vector<std::uint64_t> hashes;
};

TEST(ShippedProgramPictures, ChosenFlipsOfTheOpeningAndFirstPassKeepTheirHashes) {
  const fs::path program = fs::path(TAR_BUILD_DIR) / "tarmelin.exe";
  if (!fs::exists(program)) GTEST_SKIP() << "no " << program;
  const fs::path dir = fs::temp_directory_path() / ("show-pictures-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(program, dir / "tarmelin.exe");
  std::ofstream(dir / "intro.cfg", std::ios::binary) << '\0';

  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  platform::Machine machine(settings);
  FlipHasher hasher;
  machine.setHostHooks(&hasher);
  EXPECT_THROW(RunProgram(machine), FlipHasher::Done);
  machine.setHostHooks(nullptr);
  fs::remove_all(dir);

  ASSERT_EQ(hasher.hashes.size(), std::size(kGolden));
  std::string now;
  bool same = true;
  for (std::size_t i = 0; i < std::size(kGolden); ++i) {
    same = same && hasher.hashes[i] == kGolden[i].hash;
    char line[64];
    std::snprintf(line, sizeof line, "flip %llu: 0x%016llXull\n",
                  static_cast<unsigned long long>(kGolden[i].flip),
                  static_cast<unsigned long long>(hasher.hashes[i]));
    now += line;
  }
  EXPECT_TRUE(same) << "the hashes now:\n" << now;
}

}  // namespace
}  // namespace tar::show
