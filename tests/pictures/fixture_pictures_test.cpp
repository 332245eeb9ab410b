// The same chosen flips on the tests' own small program file: a change of the
// show's logic shows here even when new art in tools/ changes every hash of
// the shipped file at once.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fixture_content.h"
#include "flip_pictures.h"
#include "show/show.h"

namespace tar::pictures {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPass = show::kOpeningFlips;

const GoldenFlip kGolden[] = {
    {1, 0x98CDE53605B96725ull},
    {2, 0x041556791188D40Eull},
    {41, 0x7EB44211FB2839FBull},
    {100, 0xFA7291C0DFAE597Full},
    {161, 0x1B62D68E0ADF3748ull},
    {163, 0x1B62D68E0ADF3748ull},
    {kPass + 1, 0xCE7D1826F56009DBull},
    {kPass + 2, 0x1BAFC4B82E811C48ull},
    {kPass + 60, 0x556F7CED0CCC09F0ull},
    {kPass + 121, 0x12AAE79EBDCDD2E7ull},
    {kPass + 300, 0x232C3CE65F36910Eull},
    {kPass + 400, 0xB76AF40980266C98ull},
    {kPass + 612, 0x9919C8770CF55F87ull},
    {kPass + 703, 0x56748C775697C259ull},
    {kPass + 853, 0xDC4CB48755702FDCull},
    {kPass + 869, 0x622ACC13D2A5F776ull},
    {kPass + 1100, 0x2FF9C98D76A27680ull},
    {kPass + 1345, 0x60C214E038F7F697ull},
    {kPass + 1500, 0xADEE038A63F557B6ull},
    {kPass + 1652, 0x903F4C2043E24D5Eull},
    {kPass + 1800, 0xE6D18C3DC4C1ACFEull},
    {kPass + 1966, 0x219B333201601596ull},
    {kPass + 2200, 0x437057709CC6DE91ull},
    {kPass + 2268, 0x736AF11037F4085Bull},
    {kPass + 2303, 0x1743E4C8F1CD1306ull},
    {kPass + 2355, 0x3E50B5C3BEDD95C6ull},
};

TEST(FixtureProgramPictures, ChosenFlipsOfTheOpeningAndFirstPassKeepTheirHashes) {
  const tools::BuiltFile built = tools::BuildProgramFile(FixtureContent());
  ASSERT_TRUE(built.errors.empty()) << built.errors.front();
  const fs::path dir = fs::temp_directory_path() / ("fixture-file-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path program = dir / "tarmelin.exe";
  std::ofstream(program, std::ios::binary)
      .write(reinterpret_cast<const char*>(built.bytes.data()),
             static_cast<std::streamsize>(built.bytes.size()));
  const auto result = MatchesGolden("fixture", CaptureFlips("fixture", program, kGolden), kGolden);
  if (!result) {
    // Kept beside the pictures, so that a person can run it too.
    const fs::path kept = FailureFolder() / "fixture-tarmelin.exe";
    fs::copy_file(program, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << result.message() << "\n  the fixture program file: " << kept.string();
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tar::pictures
