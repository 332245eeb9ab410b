// Gathers the show's content (art, text, music) for the program file.
#pragma once

#include <vector>

#include "tools/builder/image.h"
#include "tools/builder/program_file.h"

namespace tar::tools {

struct ShowContent {
  ProgramContent program;
  std::vector<NamedImage> textures;
  std::vector<NamedImage> portraits;
};

ShowContent MakeShowContent();

}  // namespace tar::tools
