// The scroller's text: plain lines in, Font codes with "/" and "$" out, and
// a clear message naming the line for anything the scroller cannot show.
#include "tools/scroll_text/text_encoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "effects/scroll_text.h"

namespace tar::tools {
namespace {

struct Good {
  const char* text;
  std::vector<std::uint8_t> bytes;
};

TEST(ScrollTextEncoder, EncodesLinesIntoFontCodes) {
  // "/" (0x2F) closes each line and "$" (0x24) the whole text. Letters and the space keep their
  // ASCII codes, while digits run from 0x5B to 0x64 and ". , ! -" follow as 0x65 to 0x68.
  const Good kCases[] = {
      {"AB\n", {0x41, 0x42, 0x2F, 0x24}},
      {"Z", {0x5A, 0x2F, 0x24}},    // no line end after the last line
      {" \n", {0x20, 0x2F, 0x24}},  // a pause
      {"A B\r\nC\n", {0x41, 0x20, 0x42, 0x2F, 0x43, 0x2F, 0x24}},
      {"09.,!-\n", {0x5B, 0x64, 0x65, 0x66, 0x67, 0x68, 0x2F, 0x24}},
      {"  \n", {0x20, 0x20, 0x2F, 0x24}},
  };
  for (const auto& c : kCases) {
    const auto e = EncodeScrollText(c.text, "t.txt");
    EXPECT_TRUE(e.errors.empty()) << c.text;
    EXPECT_EQ(e.bytes, c.bytes) << c.text;
  }
  const std::string longest(32, 'W');
  // 32 characters is the longest line accepted: 32 codes plus "/" and "$" make 34 bytes. The
  // 33-character case below is refused.
  EXPECT_EQ(EncodeScrollText(longest, "t.txt").bytes.size(), 34u);
}

// The message is only a part of the first error expected, so wording around it may change. Lines
// and columns count from 1.
struct Bad {
  const char* what;
  std::string text;
  const char* message;
};

TEST(ScrollTextEncoder, RefusesWhatTheScrollerCannotShow) {
  const Bad kCases[] = {
      {"an empty line", "A\n\nB\n", "t.txt:2: empty line"},
      {"33 characters", "A\n" + std::string(33, 'X') + "\n", "t.txt:2: line of 33 characters"},
      {"a lower-case letter", "HELLO\nWORlD\n", "t.txt:2: column 4: 'l' is not in the font"},
      {"a question mark", "WHY?\n", "t.txt:1: column 4: '?'"},
      {"a tab", "A\tB\n", "byte 0x09"},
      {"an empty file", "", "t.txt:1: the text is empty"},
  };
  for (const auto& c : kCases) {
    const auto e = EncodeScrollText(c.text, "t.txt");
    // One bad line withholds the whole result: even the good lines before it give no bytes.
    EXPECT_TRUE(e.bytes.empty()) << c.what;
    ASSERT_FALSE(e.errors.empty()) << c.what;
    EXPECT_NE(e.errors.front().find(c.message), std::string::npos)
        << c.what << ": " << e.errors.front();
  }
}

// Encodes the text file afresh and compares it with the array built into the program, so the test
// fails when the two drift apart.
TEST(ScrollTextEncoder, ProgramHoldsTheEncodedTextFile) {
  std::ifstream in(std::string(TAR_SOURCE_DIR) + "/effects/scroll_text.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  const auto e = EncodeScrollText(text.str(), "scroll_text.txt");
  ASSERT_TRUE(e.errors.empty());
  // Sizes must match before std::equal, which reads as many bytes from the array as e.bytes holds.
  ASSERT_EQ(effects::kScrollTextSize, e.bytes.size());
  EXPECT_TRUE(std::equal(e.bytes.begin(), e.bytes.end(), effects::kScrollText));
  EXPECT_EQ(effects::kScrollText[effects::kScrollTextSize - 1], '$');
}

}  // namespace
}  // namespace tar::tools
