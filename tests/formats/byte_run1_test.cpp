/*
 * Checks the ByteRun1 decoder on short hand-made streams and on one picture-sized stream. Small
 * helpers build the byte strings; each test decodes into a destination of fixed size and compares
 * its whole contents with the expected bytes. The written and consumed counts are compared as
 * well, since they show where decoding stopped.
 */
#include "formats/byte_run1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tar::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The parentheses select the constructor taking a count and a value; braces would ask for a list
// of two bytes.
Bytes Repeat(std::uint8_t value, std::size_t n) { return Bytes(n, value); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Iota(std::size_t n, std::uint8_t first) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}

struct Case {
  const char* name;
  Bytes source;
  std::size_t room;
  Bytes expected;  // the whole destination after decoding
  std::size_t written;
  std::size_t consumed;
};

TEST(DecodeByteRun1, RunsAndLimits) {
  const Bytes literal128 = Iota(128, 1);
  // The control byte is read as signed: 0 to 127 copies one more byte than its value, and -1 to
  // -127 repeats the next byte 1 - control times, so 0xFD (-3) asks for 4. An item cut by the
  // destination still counts its whole source: the cut literal consumes 1 + 4 = 5. An item lacking
  // source bytes writes nothing and its control byte is not counted.
  const Case cases[] = {
      {"literal of one (control 0)", {0x00, 9}, 1, {9}, 1, 2},
      {"longest literal (control 127)", Concat({{0x7F}, literal128}), 128, literal128, 128, 129},
      {"shortest repeat (control -1)", {0xFF, 7}, 2, {7, 7}, 2, 2},
      {"longest repeat (control -127)", {0x81, 5}, 128, Repeat(5, 128), 128, 2},
      {"-128 writes nothing and takes no data byte",
       {0x80, 0x00, 4, 0x80, 0xFE, 6},
       4,
       {4, 6, 6, 6},
       4,
       6},
      {"repeat cut at the destination's end", {0xFD, 3}, 3, {3, 3, 3}, 3, 2},
      {"literal cut at the destination's end", {0x03, 1, 2, 3, 4, 0x00, 9}, 2, {1, 2}, 2, 5},
      {"stops once the destination is full", {0x00, 1, 0x00, 2}, 1, {1}, 1, 2},
      {"literal lacking its bytes ends the decoding", {0x00, 1, 0x04, 2, 3}, 4, {1, 0, 0, 0}, 1, 2},
      {"repeat lacking its byte ends the decoding", {0xFF, 1, 0xFF}, 4, {1, 1, 0, 0}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly as large as the case allows and zeroed, so places the decoder did not reach appear
    // as zeros in the expected bytes.
    Bytes destination(c.room, 0);
    const ByteRun1Result result = DecodeByteRun1(c.source, destination);
    EXPECT_EQ(destination, c.expected);
    EXPECT_EQ(result.consumed, c.consumed);
    EXPECT_EQ(result.written, c.written);
  }
}

// A picture of 200 rows, each encoded by itself, decodes to 64,000 bytes and
// uses every body byte.
TEST(DecodeByteRun1, WholePictureRowByRow) {
  Bytes body, expected;
  for (int row = 0; row < 200; ++row) {
    // 128 literal + 128 repeated + 64 repeated = 320.
    const Bytes lit = Iota(128, static_cast<std::uint8_t>(row));
    body.push_back(0x7F);
    body.insert(body.end(), lit.begin(), lit.end());
    // 0x81 repeats the row number 128 times, 0x80 does nothing, and 0xC1 (-63) repeats 0xAA 64
    // times. A row thus takes 134 source bytes.
    body.insert(body.end(), {0x81, static_cast<std::uint8_t>(row), 0x80, 0xC1, 0xAA});
    expected.insert(expected.end(), lit.begin(), lit.end());
    expected.insert(expected.end(), 128, static_cast<std::uint8_t>(row));
    expected.insert(expected.end(), 64, 0xAA);
  }
  Bytes picture(64000, 0x55);
  const ByteRun1Result result = DecodeByteRun1(body, picture);
  EXPECT_EQ(result.written, 64000u);
  EXPECT_EQ(result.consumed, body.size());
  EXPECT_EQ(picture, expected);
}

}  // namespace
}  // namespace tar::formats
