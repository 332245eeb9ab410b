// The real program on program files cut short, with broken music, or with
// bitmap sets at the edges of what the reader takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/bios.h"
#include "program_run.h"
#include "program_sections.h"

namespace tar::robust {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const RunPlan kEscAtOnce{{{1, {platform::key::kEsc}}}};

// Each test starts from the bytes of the built program and a list of its sections, and passes an
// altered copy to Run. A fatal failure in SetUp keeps the test body from running, so section() can
// count on a filled list; its argument must be one of the names FindSections gives.
class BadProgramFile : public testing::Test {
 protected:
  void SetUp() override {
    file_ = BuiltProgramFile();
    const auto found = FindSections(file_);
    ASSERT_TRUE(found.has_value()) << "the built tarmelin.exe cannot be walked";
    sections_ = *found;
  }
  const Section& section(const std::string& what) const {
    return *std::find_if(sections_.begin(), sections_.end(),
                         [&](const Section& s) { return s.what == what; });
  }
  // Runs the program on `bytes` in a fresh folder with intro.cfg = `device`.
  RunResult Run(const Bytes& bytes, std::uint8_t device = 1, const RunPlan& plan = kEscAtOnce) {
    // The folder is a member so that it outlives the run: the cut test looks at intro.cfg and the
    // program's path afterwards. The next Run replaces it.
    dir_ = std::make_unique<TempDir>();
    WriteBytes(*dir_ / "tarmelin.exe", bytes);
    WriteBytes(*dir_ / "intro.cfg", {device});
    return RunIn(dir_->path(), plan);
  }
  Bytes Cut(std::size_t length) const { return Bytes(file_.begin(), file_.begin() + length); }

  Bytes file_;
  std::vector<Section> sections_;
  std::unique_ptr<TempDir> dir_;
};

TEST_F(BadProgramFile, ACutInsideAnySectionStopsNamingTheFileAndTheSection) {
  for (const Section& s : sections_) {
    // Losing the music does not stop the program; the next test covers those cuts.
    if (s.what == "the music module") continue;
    // The set merges cuts that coincide in a short section: with start 10 and end 12 only 10 and
    // 11 remain. A cut at the start leaves nothing of the section, yet counts as ending inside it.
    std::set<std::size_t> cuts{s.start, s.start + 1, (s.start + s.end) / 2, s.end - 1};
    for (const std::size_t cut : cuts) {
      SCOPED_TRACE(s.what + ", cut at " + std::to_string(cut));
      const RunResult r = Run(Cut(cut));
      EXPECT_EQ(r.status, 1);
      // The message shows the path with links resolved. canonical needs the file to exist, so it
      // comes after Run.
      const std::string path = fs::canonical(*dir_ / "tarmelin.exe").string();
      EXPECT_EQ(r.errors, "tarmelin: " + path + ": the file ends inside " + s.what + "\n")
          << r.errors;
      EXPECT_EQ(r.console.find("tarmelin: "), std::string::npos) << r.console;
      EXPECT_EQ(r.flips, 0u);
      EXPECT_TRUE(r.warnings.empty());
      EXPECT_EQ(ReadBytes(*dir_ / "intro.cfg"), Bytes{1});
    }
  }
}

TEST_F(BadProgramFile, BrokenMusicIsToldOnceAndTheShowGoesOnWithoutIt) {
  const Section& module = section("the music module");
  // Keeps the cut at 1200 bytes below inside the module, so that it really shortens it.
  ASSERT_GT(module.end - module.start, 1200u);
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::uint8_t device;
    const char* warning;  // nullptr: no warning, the music plays (device 0: no music)
  };
  const std::size_t m = module.start;
  const Case cases[] = {
      {"as built", [&] { return file_; }, 1, nullptr},
      {"no module", [&] { return Cut(m); }, 1, "holds no music module"},
      {"one byte", [&] { return Cut(m + 1); }, 1, "cut short"},
      {"header only", [&] { return Cut(m + 48); }, 1, "cut short"},
      {"cut in the patterns", [&] { return Cut(m + 1200); }, 1, "cut short"},
      {"cut in the samples", [&] { return Cut((m + module.end) / 2); }, 1, "cut short"},
      {"last byte missing", [&] { return Cut(module.end - 1); }, 1, "cut short"},
      {"text instead",
       [&] {
         Bytes b = Cut(m);
         // With 5000 bytes there, the content is what is wrong, not the length.
         b.resize(b.size() + 5000, 'x');
         return b;
       },
       1, "not a Scream Tracker 2 module"},
      {"a sample beyond what fits",
       [&] {
         Bytes b = file_;
         // The field 14 bytes behind the 48-byte header is stored low byte first: 0x2FFD * 16 =
         // 196560, so the sample would start right where the limit lies.
         b[m + 48 + 14] = 0xFD, b[m + 48 + 15] = 0x2F;  // paragraph 12,285: byte 196,560
         return b;
       },
       1, "longer than the 196560 bytes"},
      {"bytes beyond the three reads behind a whole module",
       [&] {
         Bytes b = file_;
         b.resize(b.size() + 300000, 0x55);
         return b;
       },
       1, nullptr},
      {"cut short, but no music chosen", [&] { return Cut(m + 1200); }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.make(), c.device);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_GT(r.flips, 0u);
    if (c.warning == nullptr) {
      EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
      // Without a warning the device alone decides: a cut module with device 0 is neither told nor
      // loaded.
      EXPECT_EQ(r.musicLoaded, c.device != 0);
    } else {
      ASSERT_EQ(r.warnings.size(), 1u);
      EXPECT_NE(r.warnings[0].find("tarmelin.exe " + std::string()), std::string::npos)
          << r.warnings[0];
      EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
      EXPECT_NE(r.warnings[0].find("without music"), std::string::npos) << r.warnings[0];
      EXPECT_FALSE(r.musicLoaded);
    }
  }
}

// Textured faces read whatever the sets hold: nothing, many tiny bitmaps,
// or a pool filled to its last byte. A whole pass of the show must run.
TEST_F(BadProgramFile, BitmapSetsAtTheirEdgesPlayAWholePass) {
  // Encodes a set as the file holds it: for each bitmap 16-bit rows and columns, low byte first,
  // then its pixels; SP closes the set, even an empty one.
  const auto set = [](std::vector<std::pair<int, int>> sizes) {
    Bytes b;
    for (const auto& [rows, columns] : sizes) {
      b.insert(b.end(), {std::uint8_t(rows), std::uint8_t(rows >> 8), std::uint8_t(columns),
                         std::uint8_t(columns >> 8)});
      b.resize(b.size() + rows * columns, 0xC3);
    }
    b.insert(b.end(), {'S', 'P'});
    return b;
  };
  struct Case {
    const char* name;
    Bytes first, second;
  };
  // In the last case the first set has 23715 + 224 = 23939 pixels, which fill the 24000-byte stash
  // with its 61 other bytes; the second has 28815 + 84 = 28899, the whole pool.
  const Case cases[] = {
      {"both empty", set({}), set({})},
      {"ten bitmaps of one pixel", set(std::vector<std::pair<int, int>>(10, {1, 1})),
       set(std::vector<std::pair<int, int>>(10, {1, 1}))},
      {"stash and pool full", set({{255, 93}, {1, 224}}), set({{255, 113}, {1, 84}})},
  };
  const Section& first = section("the first bitmap set");
  const Section& second = section("the second bitmap set");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sets are swapped out together, and what follows the second moves along when their sizes
    // change.
    Bytes b(file_.begin(), file_.begin() + first.start);
    b.insert(b.end(), c.first.begin(), c.first.end());
    b.insert(b.end(), c.second.begin(), c.second.end());
    b.insert(b.end(), file_.begin() + second.end, file_.end());
    // The opening (163 flips) and a whole pass of the box scenes (2,355).
    const RunResult r = Run(b, 0, {{{2600, {platform::key::kEsc}}}});
    EXPECT_EQ(r.status, 0) << r.console;
    // The first pass ends after 163 + 2355 = 2518 flips, so a count above 2600 shows that the run
    // went past it.
    EXPECT_GT(r.flips, 2600u);
  }
}

}  // namespace
}  // namespace tar::robust
