/*
 * Validates the content, encodes it, joins the sections and reads the joined bytes back. Problems
 * are collected rather than ending the work at the first, so one run can report faults in the
 * bitmap sets, font sheet, module and picture together. The assembled bytes then go through
 * CheckProgramFile, and the logo, palette and module length it reports are compared with the
 * input. The result holds either bytes or errors, not both.
 */
#include "tools/builder/program_file.h"

#include "formats/layout.h"
#include "tools/builder/bitmap_set.h"
#include "tools/builder/byte_writer.h"
#include "tools/builder/iff_picture.h"
#include "tools/builder/layout_check.h"
#include "tools/builder/sections.h"

namespace tar::tools {
namespace layout = formats::layout;

namespace {

// N comes from the layout table, so the set's length is checked first; the early return keeps the
// loop from indexing past a short set.
template <std::size_t N>
void CheckSizes(const std::vector<Image>& set, const std::array<layout::BitmapSize, N>& sizes,
                const std::string& name, std::vector<std::string>& errors) {
  if (set.size() != N) {
    errors.push_back(name + ": " + std::to_string(set.size()) + " bitmaps; it must hold " +
                     std::to_string(N));
    return;
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (set[i].height != sizes[i].rows || set[i].width != sizes[i].columns)
      errors.push_back(name + ": bitmap " + std::to_string(i) + " is " +
                       std::to_string(set[i].height) + " x " + std::to_string(set[i].width) +
                       " (rows x columns); it must be " + std::to_string(sizes[i].rows) + " x " +
                       std::to_string(sizes[i].columns));
  }
}

}  // namespace

BuiltFile BuildProgramFile(const ProgramContent& c) {
  BuiltFile out;
  // An alias of out.errors, so returning early carries the messages collected so far.
  auto& errors = out.errors;
  CheckSizes(c.first_set, layout::kFirstSetSizes, "first bitmap set", errors);
  CheckSizes(c.second_set, layout::kSecondSetSizes, "second bitmap set", errors);
  if (c.font_sheet.width != layout::kFontSheetWidth ||
      c.font_sheet.height != layout::kFontSheetHeight)
    errors.push_back("font sheet: must be 90 x 44 pixels");
  for (auto p : c.font_sheet.pixels) {
    if (p != 0 && (p < layout::kFontFirstInk || p > layout::kFontLastInk)) {
      errors.push_back("font sheet: pixel value " + std::to_string(p) +
                       "; only 0 and 228..239 are allowed");
      break;
    }
  }
  for (std::size_t i = 0; i < c.second_set.size(); ++i) {
    for (auto p : c.second_set[i].pixels) {
      // Levels above 63 lie outside the grey ramp and would show as other palette colours. The
      // break ends the scan of this bitmap alone, so each bad portrait gets one message.
      if (p > 63) {
        errors.push_back("second bitmap set: bitmap " + std::to_string(i) + " uses colour " +
                         std::to_string(p) + "; portraits are grey levels 0..63");
        break;
      }
    }
  }
  if (c.module.size() > layout::kModuleMaxBytes)
    errors.push_back("module: " + std::to_string(c.module.size()) +
                     " bytes; the reader takes at most 196,560");
  if (c.module.empty()) errors.push_back("module: empty");

  // Encoding runs even when the checks above failed, so its messages join theirs in the same
  // report.
  const auto set_a = EncodeBitmapSet(c.first_set, layout::kStashASize, "first bitmap set");
  const auto set_b = EncodeBitmapSet(c.second_set, layout::kStashBSize, "second bitmap set");
  const auto picture = BuildPictureSection(c.logo, c.palette, c.free_text);
  for (const auto* s : {&set_a, &set_b, &picture})
    errors.insert(errors.end(), s->errors.begin(), s->errors.end());
  if (!errors.empty()) return out;

  ByteWriter w;
  // These calls must follow the reader's layout, since each section's offset is the sum of the
  // sizes before it.
  w.Bytes(BuildLoadImage());
  w.Bytes(BuildPlayerImage());
  w.Bytes(BuildFaceRecords());
  w.Bytes(BuildSineTable());
  w.Bytes(set_a.bytes);
  w.Bytes(set_b.bytes);
  w.Bytes(c.font_sheet.pixels);
  w.Bytes(picture.bytes);
  w.Bytes(c.module);
  auto bytes = w.Take();

  // Read it back as the show will; anything that reads differently is refused.
  const LayoutReport report = CheckProgramFile(bytes);
  // Overwriting loses nothing, since errors is empty here. Each comparison below runs only if the
  // earlier ones passed, so at most one of them adds a message.
  errors = report.errors;
  if (errors.empty() && report.pixels != c.logo.pixels)
    errors.push_back("picture: the body does not decode to the logo");
  if (errors.empty() && report.palette != c.palette)
    errors.push_back("picture: the colour map does not read back as the palette");
  if (errors.empty() && report.module_size != c.module.size())
    errors.push_back("module: read back with a different length");
  if (errors.empty()) out.bytes = std::move(bytes);
  return out;
}

}  // namespace tar::tools
