/*
 * Runs ReadResources on synthetic program files and compares what lands in memory with the
 * formulas that produced the bytes. A test alters fields of a ProgramFile, then Start writes it to
 * the temporary folder and sets up a new machine, resource data and filled memory blocks. Start or
 * StartWith must therefore run before machine() or data_ is used, and again for each case of a
 * loop. Refused files go through Stopped, which turns the program's exit into the text of its
 * error output.
 */
#include <gtest/gtest.h>

#include <functional>

#include "reader_fixture.h"
#include "resources/bitmap_set.h"

namespace tar::resources::testing {
namespace {

using ReadResourcesTest = ReaderTest;

TEST_F(ReadResourcesTest, FillsEverySection) {
  ProgramFile file;
  file.faces[2].count = 3;  // a triangle
  Start(file);
  ResourceStream stream = ReadResources(machine(), *data_);

  // The stream is left at the picture, so the picture, free text and module are still unread.
  EXPECT_EQ(stream.position(), file.SectionOffsets().picture);
  EXPECT_TRUE(std::equal(file.player.begin(), file.player.end(), player_.begin()));
  // The byte behind the player image still holds the fill from StartWith, so the copy did not run
  // over.
  EXPECT_EQ(player_[kPlayerImageSize], 0x77);

  EXPECT_EQ(data_->FaceCount, 6);
  const PointSet& p = data_->ModelPoints;
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    const FaceEntry& face = file.faces[f];
    for (int v = 0; v < 4; ++v) {
      // Each face takes five slots, four vertices and then the normal. A triangle repeats vertex 2
      // in its fourth slot: for face 2, slot 13 holds 22, -22, 1999.
      const auto& want = face.vertex[(face.count == 3 && v == 3) ? 2 : v];
      EXPECT_EQ(p.x[5 * f + v], want[0]);
      EXPECT_EQ(p.y[5 * f + v], want[1]);
      EXPECT_EQ(p.z[5 * f + v], want[2]);
    }
    EXPECT_EQ(p.x[5 * f + 4], face.normal[0]);
    EXPECT_EQ(p.y[5 * f + 4], face.normal[1]);
    EXPECT_EQ(p.z[5 * f + 4], face.normal[2]);
  }
  EXPECT_EQ(p.x[30], 0);  // nothing beyond the six faces

  EXPECT_EQ(data_->SineTable, file.sine);

  for (int g = 0; g < Font::kGlyphs; ++g) {
    for (int l = 0; l < Font::kHeight; ++l) {
      for (int x = 0; x < Font::kWidth; ++x) {
        ASSERT_EQ(data_->Font.bytes[99 * g + 9 * l + x],
                  FontSheetByte((11 * (g / 10) + l) * 90 + 9 * (g % 10) + x))
            << "glyph " << g << " line " << l << " x " << x;
      }
    }
  }
}

// Both sets: the working set holds the second, each stash its own set with
// the end byte right behind the pixels.
TEST_F(ReadResourcesTest, BitmapSetsAndStashes) {
  ProgramFile file;
  Start(file);
  ReadResources(machine(), *data_);

  struct Expect {
    const std::vector<BitmapShape>* specs;
    int setIndex;
    const Bytes* stash;
    std::size_t pixels;
  };
  // The pixel totals are 6 * 55 * 64 = 21120 for the first set and the sum of rows times columns,
  // 28542, for the second.
  for (const Expect e :
       {Expect{&file.firstSet, 0, &stashA_, 21120}, Expect{&file.secondSet, 1, &stashB_, 28542}}) {
    SCOPED_TRACE(e.setIndex);
    BitmapSet restored;
    RestoreBitmapSet(*e.stash, restored);
    std::size_t offset = 0;
    for (std::size_t b = 0; b < 10; ++b) {
      const bool present = b < e.specs->size();
      EXPECT_EQ(restored.rows[b], present ? (*e.specs)[b].rows : 0);
      EXPECT_EQ(restored.columns[b], present ? (*e.specs)[b].columns : 0);
      if (!present) continue;
      EXPECT_EQ(restored.offset[b], offset);
      const std::size_t n = std::size_t((*e.specs)[b].rows) * (*e.specs)[b].columns;
      for (std::size_t k = 0; k < n; k += 97) {
        ASSERT_EQ(restored.pool[offset + k], BitmapPixel(e.setIndex * 10 + int(b), k));
      }
      offset += n;
    }
    EXPECT_EQ(offset, e.pixels);
    EXPECT_EQ(restored.pool[e.pixels], kPoolEndByte);
    // Pixels start 60 bytes into a stash and the end byte follows them, at 21180 for the first
    // set; the byte after that must keep its fill.
    EXPECT_EQ((*e.stash)[60 + e.pixels + 1], e.setIndex == 0 ? 0xA5 : 0xB5);
  }
  EXPECT_EQ(data_->WorkingSet.rows[5], 71);
  EXPECT_EQ(data_->WorkingSet.pool[28542], kPoolEndByte);
}

// The load image's length from the header, up to the longest the reader steps over.
TEST_F(ReadResourcesTest, LoadImageLengths) {
  struct Case {
    std::uint16_t lastPage, pages;
    std::size_t length;
  };
  // The first length is 28 * 512 + 247 = 14583. A last page of 0 and one of 512 mean the same, 6
  // is the bare header, and 56 * 512 + 234 = 28906 is the longest accepted.
  for (const Case c : {Case{247, 29, 14583}, Case{0, 3, 1536}, Case{512, 3, 1536}, Case{6, 1, 6},
                       Case{234, 57, 28906}}) {
    SCOPED_TRACE(c.length);
    ProgramFile file;
    file.lastPageBytes = c.lastPage;
    file.pages = c.pages;
    // Checks the writer's own arithmetic first, so that a wrong offset is not blamed on the
    // reader.
    ASSERT_EQ(file.SectionOffsets().player, c.length);
    Start(file);
    ResourceStream stream = ReadResources(machine(), *data_);
    EXPECT_EQ(stream.position(), file.SectionOffsets().picture);
    EXPECT_EQ(data_->SineTable, file.sine);
  }
}

TEST_F(ReadResourcesTest, EmptyAndFullSets) {
  struct Case {
    const char* name;
    std::vector<BitmapShape> first, second;
    std::size_t secondPixels;
  };
  // The full first set has 23715 + 224 = 23939 pixels; the 60 bytes ahead of them and the end byte
  // make 24000. The second has 28815 + 76 + 8 = 28899.
  const Case cases[] = {
      {"both empty", {}, {}, 0},
      {"ten bitmaps; pool and stash A full to the byte",
       {{255, 93}, {14, 16}},
       {{255, 113}, {1, 76}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},
       28899},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFile file;
    file.firstSet = c.first;
    file.secondSet = c.second;
    Start(file);
    ResourceStream stream = ReadResources(machine(), *data_);
    EXPECT_EQ(stream.position(), file.SectionOffsets().picture);
    EXPECT_EQ(data_->WorkingSet.pool[c.secondPixels], kPoolEndByte);
    EXPECT_EQ(data_->WorkingSet.rows[0], c.second.empty() ? 0 : c.second[0].rows);
  }
}

TEST_F(ReadResourcesTest, RefusesBrokenFiles) {
  struct Case {
    const char* name;
    std::function<void(ProgramFile&)> change;
    std::function<std::size_t(const ProgramFile::Offsets&)> cut;  // keep this many bytes
    const char* message;
  };
  const auto keepAll = [](const ProgramFile::Offsets& o) { return o.end; };
  const auto nothing = [](ProgramFile&) {};
  // A cut one byte before the next section's start removes just the last byte of a section;
  // secondSet + 3 ends inside the first bitmap's four size bytes.
  const Case cases[] = {
      {"load image shorter than its header",
       [](ProgramFile& f) {
         // 0 * 512 + 5 = 5 bytes, one less than the header itself.
         f.lastPageBytes = 5;
         f.pages = 1;
       },
       keepAll, "shorter than the header"},
      {"no pages", [](ProgramFile& f) { f.pages = 0; }, keepAll, "shorter than the header"},
      {"load image too long to step over",
       [](ProgramFile& f) {
         // 56 * 512 + 235 = 28907, one byte over the limit.
         f.lastPageBytes = 235;
         f.pages = 57;
       },
       keepAll, "longer than the 28906 bytes"},
      {"ends in the header", nothing, [](const auto&) { return std::size_t{5}; },
       "ends inside the executable header"},
      {"ends in the load image", nothing, [](const auto& o) { return o.player - 1; },
       "ends inside the load image"},
      {"ends in the player image", nothing, [](const auto& o) { return o.faces - 1; },
       "ends inside the player image"},
      {"ends in the faces", nothing, [](const auto& o) { return o.sine - 1; },
       "ends inside the face records"},
      {"ends in the sine table", nothing, [](const auto& o) { return o.firstSet - 1; },
       "ends inside the sine table"},
      {"ends in the first set", nothing, [](const auto& o) { return o.secondSet - 1; },
       "ends inside the first bitmap set"},
      {"ends in the second set", nothing, [](const auto& o) { return o.secondSet + 3; },
       "ends inside the second bitmap set"},
      {"ends in the font", nothing, [](const auto& o) { return o.picture - 1; },
       "ends inside the font sheet"},
      {"eleven bitmaps",
       [](ProgramFile& f) {
         f.firstSet.assign(11, {2, 2});
       },
       keepAll, "first bitmap set holds more than 10 bitmaps"},
      {"no rows",
       [](ProgramFile& f) {
         f.firstSet[1] = {0, 5};
       },
       keepAll, "bitmap 1 of the first bitmap set is 0 rows by 5"},
      {"no columns",
       [](ProgramFile& f) {
         f.secondSet[0] = {5, 0};
       },
       keepAll, "is 5 rows by 0 columns"},
      {"256 rows",
       [](ProgramFile& f) {
         f.firstSet[0] = {256, 1};
       },
       keepAll, "is 256 rows by 1 columns"},
      {"256 columns",
       [](ProgramFile& f) {
         f.secondSet[5] = {1, 256};
       },
       keepAll, "bitmap 5 of the second"},
      {"pool overflow",
       [](ProgramFile& f) {
         // 28815 + 85 = 28900 pixels, one more than the pool takes.
         f.secondSet = {{255, 113}, {1, 85}};
       },
       keepAll, "more than the 28899 pixel bytes of the pool (bitmap 1)"},
      {"stash A overflow",
       [](ProgramFile& f) {
         // 23715 + 225 pixels, the 60 bytes ahead of them and the end byte need 24001, one too
         // many.
         f.firstSet = {{255, 93}, {15, 15}};
       },
       keepAll, "first bitmap set needs more than the 24000 bytes of its stash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFile file;
    c.change(file);
    Bytes bytes = file.FileBytes();
    // The offsets are taken after the change, and min keeps resize from lengthening the file.
    bytes.resize(std::min(bytes.size(), c.cut(file.SectionOffsets())));
    StartWith(bytes);
    const auto message = Stopped([&] { ReadResources(machine(), *data_); });
    // The message is empty when the reader returned normally, so this check must come before it is
    // dereferenced.
    ASSERT_TRUE(message.has_value());
    const std::string path = (dir_.path() / "tarmelin.exe").string();
    EXPECT_EQ(message->rfind("tarmelin: ", 0), 0u) << *message;
    EXPECT_NE(message->find("tarmelin.exe: "), std::string::npos) << *message;
    EXPECT_NE(message->find(c.message), std::string::npos) << *message;
  }
}

TEST_F(ReadResourcesTest, MissingFileIsNamed) {
  StartWith({}, false);
  const auto message = Stopped([&] { ReadResources(machine(), *data_); });
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("tarmelin: TARMELIN.EXE: cannot open the program file: not found in " +
                          dir_.path().string()),
            std::string::npos)
      << *message;
}

}  // namespace
}  // namespace tar::resources::testing
