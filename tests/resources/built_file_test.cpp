// The reader on the program file the build writes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "formats/layout.h"
#include "reader_fixture.h"
#include "resources/bitmap_set.h"
#include "resources/logo_picture.h"

namespace tar::resources::testing {
namespace {

// Feeds the real built program file to the reader instead of a synthetic one. The bytes are kept
// so that the test can compare the module with the end of the file.
class BuiltFileTest : public ReaderTest {
 protected:
  void SetUp() override {
    const std::filesystem::path built = std::filesystem::path(TAR_BUILD_DIR) / "tarmelin.exe";
    // Without a built program the test is skipped, and its body does not run.
    if (!std::filesystem::exists(built)) GTEST_SKIP() << "no " << built;
    std::ifstream in(built, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    StartWith(bytes_);
  }
  Bytes bytes_;
};

TEST_F(BuiltFileTest, ReadsEverySection) {
  ResourceStream stream = ReadResources(machine(), *data_);
  // The stream must stop exactly at the picture, because ReadLogoPicture carries on from this
  // position.
  EXPECT_EQ(stream.position(), layout::kLoadImageSize + layout::kPictureOffset);

  ASSERT_EQ(data_->FaceCount, 6);
  for (int f = 0; f < 6; ++f) {
    const layout::FaceRecord& face = layout::kBoxFaces[f];
    for (int v = 0; v < 5; ++v) {
      const auto& want = v < 4 ? face.vertex[v] : face.normal;
      EXPECT_EQ(data_->ModelPoints.x[5 * f + v], want[0]);
      EXPECT_EQ(data_->ModelPoints.y[5 * f + v], want[1]);
      EXPECT_EQ(data_->ModelPoints.z[5 * f + v], want[2]);
    }
  }

  // The table is 255 times the sine, rounded. At 30, 150, 210 and 330 degrees the product is a tie
  // at 127.5 or -127.5, where floating-point error could tip it either way, so those entries are
  // spelled out.
  for (int d = 0; d < 360; ++d) {
    int want = static_cast<int>(std::lround(255 * std::sin(d * std::numbers::pi / 180)));
    if (d == 30) want = 127;
    if (d == 150) want = 128;
    if (d == 210 || d == 330) want = -128;
    EXPECT_EQ(data_->SineTable[d], want) << d;
  }

  struct Set {
    const Bytes* stash;
    const std::array<layout::BitmapSize, 6>* sizes;
    std::size_t pixels;
  };
  for (const Set s : {Set{&stashA_, &layout::kFirstSetSizes, 21120},
                      Set{&stashB_, &layout::kSecondSetSizes, 28542}}) {
    BitmapSet set;
    RestoreBitmapSet(*s.stash, set);
    for (int b = 0; b < 6; ++b) {
      EXPECT_EQ(set.rows[b], (*s.sizes)[b].rows);
      EXPECT_EQ(set.columns[b], (*s.sizes)[b].columns);
    }
    // Only six bitmaps are stored, so the seventh table entry stays zero.
    EXPECT_EQ(set.rows[6], 0);
    // The end byte must follow the last pixel directly; in the first set that is after 6 * 55 * 64
    // = 21120 pixels.
    EXPECT_EQ(set.pool[s.pixels], kPoolEndByte);
  }

  for (std::uint8_t pixel : data_->Font.bytes) {
    ASSERT_TRUE(pixel == 0 || (pixel >= 228 && pixel <= 239)) << int(pixel);
  }

  // Graphics mode is entered between the two reads, as the reader tests do for the synthetic file.
  EnterGraphics();
  const std::size_t moduleBytes = ReadLogoPicture(stream, Targets(), ModuleArea());
  EXPECT_EQ(palette_[0] + palette_[1] + palette_[2], 0);
  // Bytes 765 to 767 are palette entry 255, which must be full white in 6-bit components, while
  // entry 0 is black.
  EXPECT_EQ(palette_[765], 63);
  EXPECT_EQ(palette_[766], 63);
  EXPECT_EQ(palette_[767], 63);
  EXPECT_GT(moduleBytes, 0u);
  EXPECT_LE(moduleBytes, layout::kModuleMaxBytes);
  // The module is the rest of the file, byte for byte.
  EXPECT_TRUE(std::equal(bytes_.end() - std::ptrdiff_t(moduleBytes), bytes_.end(),
                         player_.begin() + kModuleOffset));
}

}  // namespace
}  // namespace tar::resources::testing
