// tarmelin_icons DIR SIZE...: writes the program's icon, the builder's own
// (DrawIcon, as the page has it), as DIR/SIZExSIZE/apps/tarmelin.png for
// each size: the layout of the desktop's icon theme.
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/builder/art.h"
#include "tools/builder/icons.h"
#include "tools/builder/palette_plan.h"
#include "tools/builder/preview.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace tar::tools;
  if (argc < 3) {
    std::cerr << "usage: tarmelin_icons DIR SIZE...\n";
    return 2;
  }
  const Image logo = DrawLogo();
  const Palette palette = plan::BuildPalette();
  for (int i = 2; i < argc; ++i) {
    const std::string text = argv[i];
    int size = 0;
    try {
      size = std::stoi(text);
    } catch (const std::exception&) {
    }
    if (size < 1 || size > 1024 || std::to_string(size) != text) {
      std::cerr << "tarmelin_icons: \"" << text << "\" is not a size from 1 to 1024\n";
      return 2;
    }
    const fs::path folder = fs::path(argv[1]) / (text + "x" + text) / "apps";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string error =
        WriteRgbPng((folder / "tarmelin.png").string(), size, size, DrawIcon(logo, palette, size));
    if (!error.empty()) {
      std::cerr << "tarmelin_icons: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
