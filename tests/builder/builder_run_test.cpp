// The builder as a program: the same sources give the same bytes, and a
// file that breaks the layout is refused with a message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "built_file.h"
#include "formats/byte_run1.h"
#include "tools/builder/content.h"
#include "tools/builder/iff_picture.h"
#include "tools/builder/layout_check.h"
#include "tools/builder/program_file.h"

namespace tar::tools {
using formats::EncodeByteRun1Row;
namespace {

// The chunk name the last test searches for to find the encoded picture rows.
constexpr std::string_view kBody = "BODY";

namespace fs = std::filesystem;

// Runs the real program twice through the shell and also compares its output with the file the
// test helper supplies. The process id in the directory name keeps test processes running side by
// side from overwriting each other's files.
TEST(Builder, TwoRunsWriteIdenticalBytes) {
  const auto dir = fs::temp_directory_path() / ("tar_builder_runs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string builder = std::string(TAR_BUILD_DIR) + "/tools/tarmelin_builder";
  for (const char* name : {"a.exe", "b.exe"}) {
    // The single quotes keep paths with spaces in one piece for the shell.
    const std::string cmd = "'" + builder + "' --output '" + (dir / name).string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  const auto a = testing::ReadFileBytes((dir / "a.exe").string());
  const auto b = testing::ReadFileBytes((dir / "b.exe").string());
  fs::remove_all(dir);
  // Two empty results would compare equal, so emptiness is ruled out first.
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == testing::BuiltProgramFile());
}

// One change to good content and a word the refusal must contain.
struct Breakage {
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*apply)(ProgramContent&);
  const char* message;
};

// Several entries sit one step past a limit: grey 64 against 63, ink 227 against 228, 196561 bytes
// against 196,560. The texture message puts rows first, so Image(63, 55) is reported as 55 x 63,
// while the font sheet and logo messages put the width first.
const Breakage kBreakages[] = {
    {"a texture of the wrong size", [](ProgramContent& c) { c.first_set[2] = Image(63, 55); },
     "bitmap 2 is 55 x 63"},
    {"five portraits", [](ProgramContent& c) { c.second_set.pop_back(); }, "5 bitmaps"},
    {"a portrait above grey 63", [](ProgramContent& c) { c.second_set[4].pixels[10] = 64; },
     "grey levels"},
    {"font ink outside 228..239", [](ProgramContent& c) { c.font_sheet.pixels[5] = 227; },
     "pixel value 227"},
    {"a font sheet of the wrong size", [](ProgramContent& c) { c.font_sheet = Image(90, 43); },
     "90 x 44"},
    {"a logo of the wrong size", [](ProgramContent& c) { c.logo = Image(320, 199); }, "320 x 200"},
    {"a module past the reader's reach", [](ProgramContent& c) { c.module.resize(196561, 0); },
     "196,560"},
    {"no module", [](ProgramContent& c) { c.module.clear(); }, "module: empty"},
    {"free text of odd length", [](ProgramContent& c) { c.free_text = "ODD"; }, "odd length"},
    {"free text holding the end mark", [](ProgramContent& c) { c.free_text = "AB!!CD"; },
     "holds \"!!\""},
    {"colour 0 not black",
     [](ProgramContent& c) {
       c.palette[0] = Rgb{1, 0, 0};
     },
     "colour 0 is not black"},
    {"colour 255 not white",
     [](ProgramContent& c) {
       c.palette[255] = Rgb{63, 63, 62};
     },
     "not white"},
};

TEST(Builder, RefusesContentThatBreaksTheLayout) {
  const ShowContent good = MakeShowContent();
  // The unchanged content must build, or a refusal below could not be put down to the one change.
  ASSERT_TRUE(BuildProgramFile(good.program).errors.empty());
  for (const auto& b : kBreakages) {
    // A fresh copy for each entry, so the changes do not add up.
    ProgramContent c = good.program;
    b.apply(c);
    const BuiltFile out = BuildProgramFile(c);
    EXPECT_TRUE(out.bytes.empty()) << b.what;
    std::string all;
    // The errors are joined, so the expected words may stand in any of them and further complaints
    // do no harm.
    for (const auto& e : out.errors) all += e + "\n";
    EXPECT_NE(all.find(b.message), std::string::npos) << b.what << ":\n" << all;
  }
}

// Damage to a built file and the complaint the layout check must make.
struct Damage {
  const char* what;
  void (*apply)(std::vector<std::uint8_t>&);
  const char* message;
};

const Damage kDamages[] = {
    {"a load image one page longer", [](std::vector<std::uint8_t>& f) { f[4] = 30; }, "14,583"},
    {"a bitmap set one bitmap short",
     [](std::vector<std::uint8_t>& f) {
       // Turn the sixth texture's row count into the end word.
       const std::size_t at = 14583 + 23806 + 5 * (4 + 55 * 64);
       // The offset is 14583 + 23806 + 5 * 3524 = 56009, a bitmap taking 4 bytes ahead of its 55 *
       // 64 pixels. With the end word there, only five bitmaps are counted.
       f[at] = 'S';
       f[at + 1] = 'P';
     },
     "bitmap set 1: 5 bitmaps"},
    {"an \"SP\" block inside the picture",
     [](std::vector<std::uint8_t>& f) {
       // Bytes 14 and 15 are the last two of a 16-byte block counted from 92063, the place where
       // an "SP" is taken for the end of the section.
       f[92063 + 16 * 40 + 14] = 'S';
       f[92063 + 16 * 40 + 15] = 'P';
     },
     "BODY"},
    {"no \"!!\" behind the picture",
     [](std::vector<std::uint8_t>& f) {
       // Cut the file in the free text, before its end word.
       const LayoutReport r = CheckProgramFile(f);
       // module_offset counts from byte 14583. Cutting four bytes ahead of the module removes the
       // end mark too; the offset has to be read while the file is still whole.
       f.resize(14583 + r.module_offset - 4);
     },
     "\"!!\""},
};

TEST(Builder, LayoutCheckNamesWhatIsBroken) {
  const auto& good = testing::BuiltProgramFile();
  ASSERT_TRUE(CheckProgramFile(good).errors.empty());
  for (const auto& d : kDamages) {
    // Copies the file, since good only refers to the one that other checks also use.
    auto f = good;
    d.apply(f);
    std::string all;
    for (const auto& e : CheckProgramFile(f).errors) all += e + "\n";
    EXPECT_NE(all.find(d.message), std::string::npos) << d.what << ":\n" << all;
  }
}

// Checks three things: the finished picture passes the layout check, the plain encoder's output
// does contain the troublesome pair, and the builder's version still decodes to the same pixels.
TEST(Builder, ReencodesRowsThatWouldEndTheSectionEarly) {
  // Rows of "S", "P" pairs: their literal runs put "SP" at block ends unless
  // the builder moves them.
  Image logo(320, 200, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) logo.at(x, y) = (x % 2) ? 'P' : 'S';
  Palette pal{};
  // The builder insists on black for colour 0 and white for colour 255; the zeroed palette already
  // provides the black.
  pal[255] = Rgb{63, 63, 63};
  const auto form = BuildPictureForm(logo, pal);
  ASSERT_TRUE(form.errors.empty()) << form.errors.front();
  std::size_t at = 0;
  EXPECT_EQ(PictureFormProblem(form.bytes, &at), "");
  // The plain encoding of such rows does hit a block end.
  std::vector<std::uint8_t> plain = EncodeByteRun1Row(&logo.pixels[0], 320);
  bool hit = false;
  for (std::size_t i = 0; i + 1 < plain.size(); ++i) hit |= plain[i] == 'S' && plain[i + 1] == 'P';
  EXPECT_TRUE(hit);
  std::vector<std::uint8_t> pixels(64000);
  const std::size_t body =
      std::search(form.bytes.begin(), form.bytes.end(), kBody.begin(), kBody.end()) -
      form.bytes.begin();
  // The 8 bytes skipped are the chunk's four-letter name and its four-byte length.
  const auto res =
      formats::DecodeByteRun1({form.bytes.data() + body + 8, form.bytes.size() - body - 8}, pixels);
  // 64000 is 320 * 200, so no row is missing or cut short.
  EXPECT_EQ(res.written, 64000u);
  EXPECT_TRUE(pixels == logo.pixels);
}

}  // namespace
}  // namespace tar::tools
