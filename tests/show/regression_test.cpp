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
    {2, 0xED6A14D00AF7F547ull},
    {41, 0x806A756731AC174Eull},
    {100, 0x19EFF7B65E0F11D9ull},
    {161, 0x0EFDE8827B4BB11Bull},
    {162, 0x0EFDE8827B4BB11Bull},
    {163, 0x0EFDE8827B4BB11Bull},
    {kPass + 1, 0x0B2123FA95E2B85Aull},
    {kPass + 2, 0x213511DCF231A831ull},
    {kPass + 60, 0x2835ECA887C1A118ull},
    {kPass + 121, 0x116845F40F67971Eull},
    {kPass + 300, 0xC2C0EB9CAF2575CEull},
    {kPass + 400, 0x3B127B2032406DDDull},
    {kPass + 612, 0x73F96F3FFBAE2F68ull},
    {kPass + 702, 0x4A2AA53235F8DEEFull},
    {kPass + 703, 0xFE74A94FA78FDBACull},
    {kPass + 704, 0x27816D03DE1BE018ull},
    {kPass + 853, 0x84D61C60F313CF7Aull},
    {kPass + 868, 0xB42D3631FC54DA76ull},
    {kPass + 869, 0xDCE26190CD43819Aull},
    {kPass + 870, 0xB4E081A2FE41783Eull},
    {kPass + 1100, 0xD58AE3D6709D4468ull},
    {kPass + 1344, 0xC4202AAF7FF93DF3ull},
    {kPass + 1345, 0x2DE022DB6ADB2FA0ull},
    {kPass + 1346, 0x447923C32857A666ull},
    {kPass + 1500, 0x95BFC6BAD3514064ull},
    {kPass + 1651, 0x41845888F631A1D7ull},
    {kPass + 1652, 0x1D6BFE23D8FC54B7ull},
    {kPass + 1800, 0x8CB6BC8D00FC3E6Full},
    {kPass + 1965, 0x95304733A8AC2803ull},
    {kPass + 1966, 0x568F1E2A656B4A63ull},
    {kPass + 1967, 0x65B1FE4545D7A057ull},
    {kPass + 2200, 0xB90EE51DA8C2CDCDull},
    {kPass + 2267, 0xFB81699E0EE88C87ull},
    {kPass + 2268, 0x9B696626A805A6A9ull},
    {kPass + 2303, 0xD44B175CFD485EB9ull},
    {kPass + 2330, 0xC5E72E4396497874ull},
    {kPass + 2355, 0x3C6EE7D6A101C372ull},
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
