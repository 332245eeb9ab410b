// Puts the sections of the program file together and checks the result
// against every rule of the reader before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace tar::tools {

// Everything that varies between builds: the art, the text and the music.
struct ProgramContent {
  std::vector<Image> first_set;   // six 55 x 64 textures
  std::vector<Image> second_set;  // six portraits
  Image font_sheet;               // 90 x 44
  Image logo;                     // 320 x 200
  Palette palette{};
  std::string free_text;
  std::vector<std::uint8_t> module;
};

struct BuiltFile {
  std::vector<std::uint8_t> bytes;  // empty when there are errors
  std::vector<std::string> errors;
};

BuiltFile BuildProgramFile(const ProgramContent& content);

}  // namespace tar::tools
