// tarmelin_builder --output FILE [--icons DIR] [--preview DIR]: writes the
// program file with all the show's data appended, and optionally the page's
// icons drawn from its logo and previews of its content.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>

#include "tools/builder/content.h"
#include "tools/builder/icons.h"
#include "tools/builder/palette_plan.h"
#include "tools/builder/preview.h"

namespace {

// Writes the preview images and the module's sound into an existing folder. A failed write is
// noted and the rest still go ahead; the messages are printed together at the end, and the result
// serves as the exit status.
int WritePreviews(const std::string& dir, const tar::tools::ShowContent& c) {
  using namespace tar::tools;
  std::vector<std::string> errors;
  auto png = [&](const std::string& name, const Image& img, const Palette& pal, int scale) {
    const auto e = WritePng(dir + "/" + name, img, pal, scale);
    if (!e.empty()) errors.push_back(e);
  };
  const Palette& pal = c.program.palette;
  png("logo.png", c.program.logo, pal, 2);
  png("logo_grey.png", c.program.logo, WithGreyRamp(pal), 2);
  // The portrait scenes' shadows on the logo: a patch of the scene rectangle
  // darkened the way the shadow spans darken it.
  Image shadowed = c.program.logo;
  for (int y = 60; y < 160; ++y)
    for (int x = 150; x < 250; ++x) {
      // Scales the patch around (200, 110) so that its half-width is 1. Shaded is a disc of radius
      // 50 pixels, less a diamond in the middle that reaches 22.5 pixels along each axis.
      const double dx = (x - 200) / 50.0, dy = (y - 110) / 50.0;
      if (dx * dx + dy * dy > 1 || std::abs(dx) + std::abs(dy) < 0.45) continue;
      auto& p = shadowed.at(x, y);
      // The subtraction is done in int, so a small index goes negative instead of wrapping. Colour
      // 120 becomes 115, while everything below 118, title colours included, ends at 113.
      p = p - 5 < 113 ? 113 : static_cast<std::uint8_t>(p - 5);
    }
  png("logo_shadow.png", shadowed, WithGreyRamp(pal), 2);
  std::vector<Image> set;
  for (const auto& t : c.textures) set.push_back(t.image);
  png("textures.png", SideBySide(set, 4, 0), pal, 3);
  set.clear();
  for (const auto& p : c.portraits) set.push_back(p.image);
  png("portraits.png", SideBySide(set, 4, 0), WithGreyRamp(pal), 3);
  // Both sets as they look on the box: upright and square.
  auto square = [](const Image& img) {
    Image sq(64, 64);
    // Nearest-pixel scaling in whole numbers. With a width of 48, x = 63 reads column 63 * 48 / 64
    // = 47, so the last column is never passed.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) sq.at(x, y) = img.at(x * img.width / 64, y * img.height / 64);
    return sq;
  };
  set.clear();
  for (const auto& t : c.textures) set.push_back(square(t.upright));
  png("textures_on_faces.png", SideBySide(set, 4, 0), pal, 3);
  set.clear();
  for (const auto& p : c.portraits) set.push_back(square(p.upright));
  png("portraits_on_faces.png", SideBySide(set, 4, 0), WithGreyRamp(pal), 3);
  png("font.png", c.program.font_sheet, pal, 6);
  // As a text line stands: the band turned 18 times.
  Palette lit = pal;
  // Adding 32 keeps the left side of % from going negative: entry 208 takes colour 222, and entry
  // 226 takes 208. Reading from pal, not lit, keeps entries already moved from being used again.
  for (int e = 208; e < 240; ++e) lit[e] = pal[208 + ((e - 208 - 18 + 32) % 32)];
  png("font_lit.png", c.program.font_sheet, lit, 6);
  Image ramps(256, 16);
  // Column x is filled with colour x, so the strip shows the palette in index order.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) ramps.at(x, y) = static_cast<std::uint8_t>(x);
  png("palette.png", ramps, pal, 3);
  double seconds = 0;
  const auto e = WriteModuleWav(dir + "/module.wav", c.program.module, 600, &seconds);
  if (!e.empty()) errors.push_back(e);
  for (const auto& m : errors) std::cerr << "tarmelin_builder: " << m << "\n";
  if (errors.empty())
    std::cout << "previews in " << dir << " (module " << seconds << " s before it loops)\n";
  return errors.empty() ? 0 : 1;
}

}  // namespace

// Builds everything in memory first, then writes the program file, then the optional icons and
// previews. A failure in the last two gives exit status 1 but leaves the new program file in
// place.
int main(int argc, char** argv) {
  CLI::App app{"Writes tarmelin.exe: the DOS stub and the show's data"};
  std::string output;
  std::string preview;
  std::string icons;
  app.add_option("--output", output, "the program file to write")->required();
  app.add_option("--preview", preview, "a folder for PNG and WAV previews")
      ->check(CLI::ExistingDirectory);
  app.add_option("--icons", icons, "a folder for the page's icons (icon-SIZE.png)")
      ->check(CLI::ExistingDirectory);
  // Returns from main by itself on a bad command line or a request for help.
  CLI11_PARSE(app, argc, argv);

  tar::tools::ShowContent content;
  try {
    content = tar::tools::MakeShowContent();
  } catch (const std::exception& e) {
    std::cerr << "tarmelin_builder: " << e.what() << "\n";
    std::cerr << "tarmelin_builder: " << output << " not written\n";
    return 1;
  }
  const auto built = tar::tools::BuildProgramFile(content.program);
  // The builder reports problems as a list, not by throwing, so all of them can be shown before
  // giving up. Nothing has been written at this point.
  if (!built.errors.empty()) {
    for (const auto& e : built.errors) std::cerr << "tarmelin_builder: " << e << "\n";
    std::cerr << "tarmelin_builder: " << output << " not written\n";
    return 1;
  }
  // Writing goes to a neighbouring name first, so a write that fails here does not damage an
  // output file from an earlier run.
  const std::string tmp = output + ".tmp";
  {
    // The enclosing braces matter: the stream is flushed and closed when they end, before the file
    // is renamed.
    std::ofstream out(tmp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(built.bytes.data()),
              static_cast<std::streamsize>(built.bytes.size()));
    if (!out) {
      std::cerr << "tarmelin_builder: " << tmp << ": cannot write\n";
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), output.c_str()) != 0) {
    std::cerr << "tarmelin_builder: " << output << ": cannot write\n";
    return 1;
  }
  if (!icons.empty()) {
    const auto e = tar::tools::WriteIcons(icons, content.program.logo, content.program.palette);
    if (!e.empty()) {
      std::cerr << "tarmelin_builder: " << e << "\n";
      return 1;
    }
  }
  if (!preview.empty()) return WritePreviews(preview, content);
  return 0;
}
