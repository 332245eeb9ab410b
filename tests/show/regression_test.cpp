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

// FNV-1a: the byte goes in before the multiplication, which wraps modulo 2^64. Taking the hash so
// far as an argument lets one hash run on over several buffers.
std::uint64_t Fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  return hash;
}

constexpr std::uint64_t kPass = kOpeningFlips;

struct Golden {
  std::uint64_t flip;  // from 1, in call order
  std::uint64_t hash;
};
// The flips must rise strictly, because the hasher compares only the next entry with the running
// count; an entry out of order would not be met, and the ones behind it would be left waiting.
// Flips 161 to 163 share one hash, as their picture and colours are the same.
const Golden kGolden[] = {
    {1, 0x98CDE53605B96725ull},
    {2, 0x464DA1E12881691Full},
    {41, 0x75C7B750F33D3C3Cull},
    {100, 0x8658C0DE30F6A87Eull},
    {161, 0x0729D2CD081C43F4ull},
    {162, 0x0729D2CD081C43F4ull},
    {163, 0x0729D2CD081C43F4ull},
    {kPass + 1, 0x79AACE509672D955ull},
    {kPass + 2, 0x13977EE1C4C8785Aull},
    {kPass + 60, 0x9D3DB30A5D95DBA7ull},
    {kPass + 121, 0x17A89326AA1A44EDull},
    {kPass + 300, 0xC0806A1BC3816E4Dull},
    {kPass + 400, 0x3DDCE98DD5AECB86ull},
    {kPass + 612, 0xE707528405B30397ull},
    {kPass + 702, 0x982E63397E79C234ull},
    {kPass + 703, 0x861420357270ACA1ull},
    {kPass + 704, 0xC54A37873D3EB906ull},
    {kPass + 853, 0xC230A06F8F618C84ull},
    {kPass + 868, 0x578CF1FE085E5EB8ull},
    {kPass + 869, 0xE9D101D75F928255ull},
    {kPass + 870, 0x8E22D31002D743F5ull},
    {kPass + 1100, 0x00814A495F82426Full},
    {kPass + 1344, 0x367AAEA29E0E2878ull},
    {kPass + 1345, 0xA61949F350966B5Aull},
    {kPass + 1346, 0xF383C277778200FFull},
    {kPass + 1500, 0x60CDB2E08FA633FDull},
    {kPass + 1651, 0x4FB0E213F2FCD685ull},
    {kPass + 1652, 0xB9D312CFAFB0861Dull},
    {kPass + 1800, 0x79E0B4A7AA40C744ull},
    {kPass + 1965, 0x7A25429CF5110804ull},
    {kPass + 1966, 0x7A48BC4873890EC8ull},
    {kPass + 1967, 0x6F9E5586F2831359ull},
    {kPass + 2200, 0x3835CC0B5A8B0CADull},
    {kPass + 2267, 0xD28555A04C9F5C42ull},
    {kPass + 2268, 0x44804FB740A2A9F4ull},
    {kPass + 2303, 0xA28B30777AE7E213ull},
    {kPass + 2330, 0xA4F095E0131BD91Eull},
    {kPass + 2355, 0xEFAE775F5F440D95ull},
};

struct FlipHasher final : platform::HostHooks {
  struct Done {};
  void onFlip(platform::Machine& machine, std::uint32_t pageOffset) override {
    ++flips;
    // The end check comes first, so next is a valid index when the entry is read.
    if (next == std::size(kGolden) || kGolden[next].flip != flips) return;
    // Each chosen flip starts again from the FNV offset basis, so one changed picture doesn't
    // alter the hashes of later ones.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    hash = Fnv1a(hash, machine.videoWindow().data() + pageOffset, 64000);
    hash = Fnv1a(hash, machine.vga().dac().data(), 768);
    hashes.push_back(hash);
    // The table's last flip is still within the show, so the run is ended here by throwing.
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
  // The file holds a single zero byte, not the digit 0.
  std::ofstream(dir / "intro.cfg", std::ios::binary) << '\0';

  platform::MachineSettings settings;
  settings.currentDirectory = dir;
  platform::Machine machine(settings);
  FlipHasher hasher;
  machine.setHostHooks(&hasher);
  // A run that ends before the last chosen flip doesn't throw Done and fails here. This check does
  // not abort the test, so the folder is still removed.
  EXPECT_THROW(RunProgram(machine), FlipHasher::Done);
  machine.setHostHooks(nullptr);
  fs::remove_all(dir);

  // A run that ended early has fewer hashes than the table, so the sizes must agree before the
  // loop indexes both.
  ASSERT_EQ(hasher.hashes.size(), std::size(kGolden));
  std::string now;
  bool same = true;
  for (std::size_t i = 0; i < std::size(kGolden); ++i) {
    same = same && hasher.hashes[i] == kGolden[i].hash;
    // The longest line is 49 characters, with 20 digits for the flip and 16 for the hash, so it
    // fits with its final zero.
    char line[64];
    std::snprintf(line, sizeof line, "flip %llu: 0x%016llXull\n",
                  static_cast<unsigned long long>(kGolden[i].flip),
                  static_cast<unsigned long long>(hasher.hashes[i]));
    // Lines are gathered for matching flips too, so a failure prints the whole set of current
    // hashes in table order.
    now += line;
  }
  EXPECT_TRUE(same) << "the hashes now:\n" << now;
}

}  // namespace
}  // namespace tar::show
