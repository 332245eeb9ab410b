// The shipped program file's pictures: chosen flips of the opening and the
// first pass keep their hashes. Any change to any picture of the show, its
// logic or its art, changes one of them.
#include <filesystem>

#include "flip_pictures.h"
#include "show/show.h"

namespace tar::pictures {
namespace {

namespace fs = std::filesystem;

// Flips 1 to kPass belong to the opening, so kPass + 1 is the first one after it. The rows below
// move along if the opening's length changes.
constexpr std::uint64_t kPass = show::kOpeningFlips;

// Must stay in ascending order, as the capture walks it once, and its last row decides how long
// the run lasts. Equal hashes, as at 161 to 163, mean that page and DAC were the same at those
// flips. A failure message lists plain flip numbers, so a new hash belongs in the row whose sum
// gives that number.
const GoldenFlip kGolden[] = {
    {1, 0x98CDE53605B96725ull},
    {2, 0x464DA1E12881691Full},
    {41, 0x75C7B750F33D3C3Cull},
    {100, 0x8658C0DE30F6A87Eull},
    {161, 0x0729D2CD081C43F4ull},
    {162, 0x0729D2CD081C43F4ull},
    {163, 0x0729D2CD081C43F4ull},
    {kPass + 1, 0x79AACE509672D955ull},
    {kPass + 2, 0x13977EE1C4C8785Aull},
    {kPass + 60, 0x760B3E9591315DC4ull},
    {kPass + 121, 0xA39ED5F71F2F64A2ull},
    {kPass + 300, 0x9257F8B0DC125899ull},
    {kPass + 400, 0x9E4FD6CA97FB93E2ull},
    {kPass + 612, 0xCA09C7F69FB78D15ull},
    {kPass + 702, 0x5ACF8F1EFF496466ull},
    {kPass + 703, 0x89F007D759AAB99Bull},
    {kPass + 704, 0x8EA11E657BC719ACull},
    {kPass + 853, 0x9E530FEB1BB0C5AEull},
    {kPass + 868, 0xAE30694EEB5AD56Aull},
    {kPass + 869, 0xDC37E9B6EA1B0F63ull},
    {kPass + 870, 0xF68A52AB3FB63113ull},
    {kPass + 1100, 0x1FC42064303D1A42ull},
    {kPass + 1344, 0x37F8776223EFDEE2ull},
    {kPass + 1345, 0x593365316EE2012Cull},
    {kPass + 1346, 0x21BE99C3C912648Dull},
    {kPass + 1500, 0xDF8ACEA5E6117318ull},
    {kPass + 1651, 0xF1E8D8E09A50BAFCull},
    {kPass + 1652, 0x374A9AA5C8A1E844ull},
    {kPass + 1800, 0x00B00D6689AB7852ull},
    {kPass + 1965, 0x5F6F620A024225F8ull},
    {kPass + 1966, 0x84AF5C9081FC5008ull},
    {kPass + 1967, 0xB829CB942F74E2EDull},
    {kPass + 2200, 0xB6246F0B767B9568ull},
    {kPass + 2267, 0xBCFFA3736AA2DA6Full},
    {kPass + 2268, 0xE78960B681154839ull},
    {kPass + 2303, 0xF00AE38AAE7241E2ull},
    {kPass + 2330, 0xFDA803138CF30A8Bull},
    {kPass + 2355, 0x46B9297867E221A4ull},
};

TEST(ShippedProgramPictures, ChosenFlipsOfTheOpeningAndFirstPassKeepTheirHashes) {
  const fs::path program = fs::path(TAR_BUILD_DIR) / "tarmelin.exe";
  // Without a built program file the test counts as skipped, not as failed.
  if (!fs::exists(program)) GTEST_SKIP() << "no " << program;
  // The same table goes to both calls, because captures and rows are matched by position. The name
  // also begins the names of the failure pictures, so it should differ from other tests' names.
  EXPECT_TRUE(MatchesGolden("shipped", CaptureFlips("shipped", program, kGolden), kGolden));
}

}  // namespace
}  // namespace tar::pictures
