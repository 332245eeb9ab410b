#include "tools/builder/iff_picture.h"

#include <algorithm>

#include "formats/byte_run1.h"
#include "formats/chunk_scan.h"
#include "formats/layout.h"
#include "tools/builder/byte_writer.h"

namespace tar::tools {
namespace layout = formats::layout;
using formats::EncodeByteRun1Row;

namespace {

// Where `id` occurs from `from` on, found the way the reader finds it.
std::size_t FindId(const std::vector<std::uint8_t>& b, const char (&id)[5], std::size_t from) {
  return formats::FindChunk(b, from, id).value_or(std::string::npos);
}

std::size_t CountId(const std::vector<std::uint8_t>& b, const char (&id)[5]) {
  std::size_t n = 0;
  for (std::size_t i = FindId(b, id, 0); i != std::string::npos; i = FindId(b, id, i + 1)) ++n;
  return n;
}

// The rule that `id` occurs exactly once, or an empty string; `offset`
// points at the second occurrence, which is the one to mend.
std::string OnceProblem(const std::vector<std::uint8_t>& form, const char (&id)[5],
                        std::size_t* offset) {
  const auto n = CountId(form, id);
  if (n == 1) return {};
  const auto first = FindId(form, id, 0);
  *offset = first == std::string::npos ? 0 : FindId(form, id, first + 1);
  if (*offset == std::string::npos) *offset = 0;
  return std::string("\"") + id + "\" occurs " + std::to_string(n) +
         " times in the picture; the reader needs it once";
}

}  // namespace

std::string PictureFormProblem(const std::vector<std::uint8_t>& form, std::size_t* offset) {
  *offset = 0;
  for (std::size_t b = 0; b + layout::kPictureBlock <= form.size(); b += layout::kPictureBlock) {
    if (form[b + 14] == layout::kMarkS && form[b + 15] == layout::kMarkP) {
      *offset = b + 14;
      return "a 16-byte block of the picture ends in \"SP\" and would end the section early";
    }
  }
  if (std::string problem = OnceProblem(form, "CMAP", offset); !problem.empty()) return problem;
  return OnceProblem(form, "BODY", offset);
}

EncodedSection BuildPictureForm(const Image& logo, const Palette& palette) {
  EncodedSection out;
  if (logo.width != layout::kPictureWidth || logo.height != layout::kPictureHeight) {
    out.errors.push_back("logo picture is " + std::to_string(logo.width) + " x " +
                         std::to_string(logo.height) + "; it must be 320 x 200");
    return out;
  }
  std::vector<std::vector<int>> breaks(logo.height);
  for (int attempt = 0; attempt < 20000; ++attempt) {
    ByteWriter body;
    std::vector<std::size_t> row_start(logo.height);
    std::vector<std::vector<int>> owners(logo.height);
    for (int y = 0; y < logo.height; ++y) {
      row_start[y] = body.size();
      body.Bytes(EncodeByteRun1Row(&logo.pixels[static_cast<std::size_t>(y) * logo.width],
                                   logo.width, breaks[y], &owners[y]));
    }
    ByteWriter w;
    w.Text("FORM");
    w.U32BE(0);  // filled below
    w.Text("PBM ");
    w.Text("BMHD");
    w.U32BE(20);
    w.U16BE(320);
    w.U16BE(200);
    w.U16BE(0);  // x origin
    w.U16BE(0);  // y origin
    w.U8(8);     // planes
    w.U8(0);     // no masking
    w.U8(1);     // ByteRun1
    w.U8(0);
    w.U16BE(0);  // transparent colour
    w.U8(5);     // aspect 5:6
    w.U8(6);
    w.U16BE(320);
    w.U16BE(200);
    w.Text("CMAP");
    w.U32BE(768);
    for (const Rgb& c : palette) {
      w.U8(Cmap8(c.r));
      w.U8(Cmap8(c.g));
      w.U8(Cmap8(c.b));
    }
    w.Text("BODY");
    w.U32BE(static_cast<std::uint32_t>(body.size()));
    const std::size_t body_at = w.size();
    w.Bytes(body.bytes());
    if (body.size() % 2) w.U8(0);  // chunks are padded to even length
    auto form = w.Take();
    const auto form_len = static_cast<std::uint32_t>(form.size() - 8);
    form[4] = static_cast<std::uint8_t>(form_len >> 24);
    form[5] = static_cast<std::uint8_t>(form_len >> 16);
    form[6] = static_cast<std::uint8_t>(form_len >> 8);
    form[7] = static_cast<std::uint8_t>(form_len);

    std::size_t at = 0;
    const std::string problem = PictureFormProblem(form, &at);
    if (problem.empty()) {
      out.bytes = std::move(form);
      return out;
    }
    if (at < body_at || at >= body_at + body.size()) {
      out.errors.push_back("picture: " + problem + " (at byte " + std::to_string(at) +
                           ", outside the body, which alone can be re-encoded)");
      return out;
    }
    // Mend: start a new packet at the pixel that owns the offending byte (or
    // the one before, if a packet starts there already). The bytes before it
    // stay, everything from it on moves by at least one byte.
    const std::size_t in_body = at - body_at;
    const int y = static_cast<int>(std::upper_bound(row_start.begin(), row_start.end(), in_body) -
                                   row_start.begin()) -
                  1;
    // If no packet of that row can move the byte, a packet of an earlier row can.
    bool moved = false;
    for (int ry = y; ry >= 0 && !moved; --ry) {
      const std::uint8_t* row = &logo.pixels[static_cast<std::size_t>(ry) * logo.width];
      const int px = ry == y ? owners[y][in_body - row_start[y]] : logo.width - 1;
      const std::size_t before = EncodeByteRun1Row(row, logo.width, breaks[ry]).size();
      for (int b = px; b > 0 && !moved; --b) {
        auto trial = breaks[ry];
        trial.push_back(b);
        if (EncodeByteRun1Row(row, logo.width, trial).size() != before) {
          breaks[ry] = std::move(trial);
          moved = true;
        }
      }
    }
    if (!moved) {
      out.errors.push_back("picture: " + problem + " (row " + std::to_string(y) +
                           "), and no other encoding of that row avoids it");
      return out;
    }
  }
  out.errors.push_back("picture: the section rules could not be met by re-encoding rows");
  return out;
}

EncodedSection BuildPictureSection(const Image& logo, const Palette& palette,
                                   std::string_view free_text) {
  EncodedSection out = BuildPictureForm(logo, palette);
  if (!out.errors.empty()) return out;
  std::vector<std::uint8_t>& s = out.bytes;
  if (s.size() % 2) {
    out.errors.push_back(
        "picture: the FORM has odd length; the \"SP\" run must start at an even offset");
    return out;
  }
  // Enough "SP" pairs to finish the block the FORM ends in plus one full
  // block, so that a block always ends in "SP".
  const std::size_t run = 16;
  for (std::size_t i = 0; i < run / 2; ++i) {
    s.push_back(layout::kMarkS);
    s.push_back(layout::kMarkP);
  }
  if (free_text.size() % 2) {
    out.errors.push_back(
        "picture: the free text has odd length; \"!!\" must be an even distance on");
    return out;
  }
  for (std::size_t i = 0; i < free_text.size(); i += 2) {
    if (free_text[i] == '!' && free_text[i + 1] == '!') {
      out.errors.push_back(
          "picture: the free text holds \"!!\" at an even offset, which would end it early");
      return out;
    }
  }
  s.insert(s.end(), free_text.begin(), free_text.end());
  s.push_back(layout::kTextEnd);
  s.push_back(layout::kTextEnd);
  return out;
}

}  // namespace tar::tools
