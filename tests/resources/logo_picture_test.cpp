/*
 * Runs the logo reader on synthetic program files and checks the palette, the background picture
 * and the music module behind it. ReadAll follows the order the reader needs: resources first,
 * then graphics mode, then the logo from the same stream. The tests bend one part of a ProgramFile
 * at a time, such as the picture section, the text behind it or the module length. Valid variants
 * must still give the same logo, and broken ones must stop with a message.
 */
#include "resources/logo_picture.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/bios.h"
#include "reader_fixture.h"

namespace tar::resources::testing {
namespace {

class LogoPictureTest : public ReaderTest {
 protected:
  // Reads the resources, enters graphics as start-up does, reads the logo
  // (and the module, unless `withModule` is false: no music).
  std::size_t ReadAll(const ProgramFile& file, bool withModule = true) {
    Start(file);
    ResourceStream stream = ReadResources(machine(), *data_);
    EnterGraphics();
    const std::size_t moduleBytes =
        ReadLogoPicture(stream, Targets(), withModule ? ModuleArea() : std::span<std::uint8_t>());
    // The logo reader is expected to close the stream even when there is no module area to fill.
    EXPECT_FALSE(stream.isOpen());
    return moduleBytes;
  }

  // ASSERT_EQ in a helper returns only from the helper, so a wrong pixel ends this comparison but
  // not the calling test.
  void ExpectLogo() {
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        ASSERT_EQ(background_[y * 320 + x], LogoPixel(x, y)) << x << "," << y;
    }
  }
};

TEST_F(LogoPictureTest, PaletteBackgroundAndModule) {
  ProgramFile file;
  const std::size_t moduleBytes = ReadAll(file);
  // Colour map byte k = k mod 256, shifted down to 6 bits.
  for (int k = 0; k < 768; ++k) ASSERT_EQ(palette_[k], (k % 256) >> 2) << k;
  // Shifting by 2 drops the two low bits, so four neighbouring inputs share one level: 0 to 3 give
  // 0 and 252 to 255 give 63.
  for (int k : {0, 1, 2, 3}) EXPECT_EQ(palette_[k], 0);
  for (int k : {252, 253, 254, 255}) EXPECT_EQ(palette_[k], 63);
  ExpectLogo();
  EXPECT_EQ(moduleBytes, file.module.size());
  EXPECT_TRUE(std::equal(file.module.begin(), file.module.end(), player_.begin() + kModuleOffset));
  // The byte behind the module still has its fill value, so the reader copied nothing further.
  EXPECT_EQ(player_[kModuleOffset + file.module.size()], 0x77);
}

TEST_F(LogoPictureTest, NoModuleAreaLeavesTheModuleUnread) {
  ProgramFile file;
  EXPECT_EQ(ReadAll(file, false), 0u);
  EXPECT_EQ(player_[kModuleOffset], 0x77);
}

// The module is read in at most three pieces of 65520 bytes, 196560 in all, and the 100 bytes
// beyond that are left without an error.
TEST_F(LogoPictureTest, ModuleBeyondTheThreeReadsIsLeftUnread) {
  ProgramFile file;
  file.module.assign(3 * 65520 + 100, 9);
  EXPECT_EQ(ReadAll(file), 3u * 65520);
  EXPECT_EQ(player_[kModuleOffset + 3 * 65520], 0x77);
}

TEST_F(LogoPictureTest, ModuleReadsStopAtTheAreaEnd) {
  ProgramFile file;
  file.module.assign(100000, 9);
  Start(file);
  ResourceStream stream = ReadResources(machine(), *data_);
  EnterGraphics();
  // The first read takes 65520 bytes and the second is cut to the 4480 that remain of the area.
  EXPECT_EQ(ReadLogoPicture(stream, Targets(), ModuleArea().first(70000)), 70000u);
  EXPECT_EQ(player_[kModuleOffset + 69999], 9);
  EXPECT_EQ(player_[kModuleOffset + 70000], 0x77);
}

// These inputs lie just inside what the reader accepts, so each must give the complete logo and
// the whole module.
TEST_F(LogoPictureTest, SectionsAtTheirLimits) {
  struct Case {
    const char* name;
    std::function<void(ProgramFile&)> change;
  };
  const Case cases[] = {
      {"section fills the scratch to its end",
       [](ProgramFile& f) {
         // The section is padded to 63968 bytes and closed by a new 16-byte block of SP pairs, so
         // it ends exactly at 63984.
         f.picture.resize(f.picture.size() - 16);  // drop the SP block
         f.picture.resize(63984 - 16, 0);
         for (int i = 0; i < 8; ++i) f.picture.insert(f.picture.end(), {'S', 'P'});
       }},
      {"\"!!\" right behind the section",
       [](ProgramFile& f) {
         f.freeText = {'!', '!'};
       }},
      {"module of three full reads", [](ProgramFile& f) { f.module.assign(3 * 65520, 9); }},
      {"-128 controls and runs in the body",
       [](ProgramFile& f) {
         // The body is built for 199 rows so that the last one can be encoded by hand below.
         auto chunks = LogoChunks(199);
         Bytes& body = chunks[2].second;
         // Last row: 128 literal (control 127), 128 repeated (control -127), -128, 64 repeated.
         body.push_back(0x7F);
         for (int x = 0; x < 128; ++x) body.push_back(LogoPixel(x, 199));
         // A repeat control c, read as a signed byte, stands for 1 - c pixels: 0x81 gives 128 and
         // 0xC1 gives 64. Since 0x80 adds none, the row comes to 128 + 128 + 64 = 320.
         body.insert(body.end(), {0x81, LogoPixel(128, 199), 0x80, 0xC1, LogoPixel(256, 199)});
         f.picture = PictureSection(chunks);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFile file;
    c.change(file);
    EXPECT_EQ(ReadAll(file), file.module.size());
    ExpectLogo();
  }
}

// Each case breaks one thing and expects a message that names the file and the reason.
TEST_F(LogoPictureTest, RefusesBrokenPictures) {
  struct Case {
    const char* name;
    std::function<void(ProgramFile&)> change;
    const char* message;
  };
  // The chunk is renamed instead of removed, so the section keeps its length and only the search
  // for the name can fail.
  const auto without = [](const char* id) {
    return [id](ProgramFile& f) {
      auto chunks = LogoChunks();
      for (auto& chunk : chunks) {
        if (chunk.first == id) chunk.first = "XXXX";
      }
      f.picture = PictureSection(chunks);
    };
  };
  const Case cases[] = {
      {"no block ending in SP within the scratch",
       [](ProgramFile& f) {
         f.picture.resize(f.picture.size() - 16);
         // Here the closing block starts at 63984, one block later than in the accepted limit
         // case.
         f.picture.resize(63984, 0);
         for (int i = 0; i < 8; ++i) f.picture.insert(f.picture.end(), {'S', 'P'});
       },
       "no 16-byte block ending in \"SP\" within its 63984 bytes"},
      {"no \"!!\"",
       [](ProgramFile& f) {
         f.freeText = {'S', 'P'};
         f.module.resize(999);
       },
       "ends inside the text behind the logo picture"},
      {"no CMAP", without("CMAP"), "has no CMAP chunk"},
      {"no BODY", without("BODY"), "has no BODY chunk"},
      {"colour map running past the section",
       [](ProgramFile& f) {
         // The colour map comes last and has 700 of the 768 bytes a full palette needs.
         f.picture = PictureSection({{"BODY", LogoBody()}, {"CMAP", Bytes(700, 0)}});
       },
       "CMAP chunk lies too near the end"},
      {"body ending early", [](ProgramFile& f) { f.picture = PictureSection(LogoChunks(100)); },
       "body ends after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFile file;
    c.change(file);
    const auto message = Stopped([&] { ReadAll(file); });
    // The check has to be fatal, because the lines below dereference the message.
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("tarmelin.exe: "), std::string::npos) << *message;
    EXPECT_NE(message->find(c.message), std::string::npos) << *message;
    // ReadAll had already entered graphics, so the stop must bring back text mode 3, where the
    // message can be read.
    EXPECT_EQ(machine().bios().videoMode(), 0x03);
  }
}

}  // namespace
}  // namespace tar::resources::testing
