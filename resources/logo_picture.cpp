/*
 * Loads the picture by way of a scratch area in video memory: the section is copied there whole,
 * then its chunks are looked up and unpacked into the targets. The stream itself is only read
 * forwards, so the free text must be passed before the module can be read. A missing or short part
 * stops the program through Fail.
 */
#include "resources/logo_picture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "formats/byte_run1.h"
#include "formats/chunk_scan.h"
#include "platform/machine.h"
#include "resources/read_resources.h"

namespace tar::resources {

namespace {
constexpr std::size_t kScanStart = 1;
constexpr std::size_t kChunkHeader = 8;         // identifier and 32-bit length
constexpr std::uint16_t kTextEndWord = 0x2121;  // "!!"

// Copies the section block by block until a block ending in "S", "P".
// Returns the end of the section in the scratch.
std::size_t ReadSection(ResourceStream& stream, std::span<std::uint8_t> scratch) {
  // The section starts one block into the scratch, and the positions returned count from the
  // scratch's start.
  for (std::size_t q = kPictureBlock;; q += kPictureBlock) {
    if (q + kPictureBlock > scratch.size()) {
      stream.Fail("the logo picture has no 16-byte block ending in \"SP\" within its " +
                  std::to_string(kPictureMaxSection) + " bytes");
    }
    stream.Read(&scratch[q], kPictureBlock, "the logo picture");
    // "SP" counts only as the last two bytes of a block, so the same letters elsewhere do not end
    // the section.
    if (scratch[q + 14] == 'S' && scratch[q + 15] == 'P') return q + kPictureBlock;
  }
}

void SkipFreeText(ResourceStream& stream) {
  // The condition does the reading, so the body is empty. It moves by whole words: "!!" is found
  // only at an even distance from the start of the text.
  while (stream.ReadWord("the text behind the logo picture (no \"!!\" ends it)") != kTextEndWord) {
  }
}

std::size_t FindOrFail(ResourceStream& stream, std::span<const std::uint8_t> section,
                       const char (&id)[5], std::size_t dataBytes) {
  const auto at = formats::FindChunk(section, kScanStart, id);
  if (!at) stream.Fail(std::string("the logo picture has no ") + id + " chunk");
  // The chunk's own length field is not read; the caller says how many bytes it needs. A chunk
  // found at 100 has its data at 108.
  if (*at + kChunkHeader + dataBytes > section.size()) {
    stream.Fail(std::string("the logo picture's ") + id +
                " chunk lies too near the end of the picture for its data");
  }
  return *at + kChunkHeader;
}
}  // namespace

std::size_t ReadLogoPicture(ResourceStream& stream, const PictureTargets& targets,
                            std::span<std::uint8_t> moduleArea) {
  const std::span<std::uint8_t> scratch =
      stream.machine().videoWindow().subspan(kPictureScratchOffset, kPictureScratchSize);
  const std::size_t end = ReadSection(stream, scratch);
  SkipFreeText(stream);
  const std::span<const std::uint8_t> section = scratch.first(end);

  const std::size_t colours = FindOrFail(stream, section, "CMAP", kColourMapBytes);
  for (std::size_t k = 0; k < kColourMapBytes; ++k) {
    // Eight-bit colour parts become six-bit ones: 255 gives 63 and 128 gives 32.
    targets.targetPalette[k] = static_cast<std::uint8_t>(section[colours + k] >> 2);
  }

  // The packed size is not known beforehand, hence 0. The decoder gets the rest of the section and
  // stops once the background is full.
  const std::size_t body = FindOrFail(stream, section, "BODY", 0);
  const formats::ByteRun1Result decoded =
      formats::DecodeByteRun1(section.subspan(body), targets.background);
  if (decoded.written < kPicturePixels) {
    stream.Fail("the logo picture's body ends after " + std::to_string(decoded.written) + " of " +
                std::to_string(kPicturePixels) + " pixels");
  }

  std::size_t moduleBytes = 0;
  if (!moduleArea.empty()) moduleBytes = ReadModule(stream, moduleArea);
  stream.Close();
  return moduleBytes;
}

}  // namespace tar::resources
