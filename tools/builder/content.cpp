/*
 * Draws the pictures, builds the palette and module, and gathers them in one value. Textures and
 * portraits are held twice, named and as plain images, in the same order so that indices agree.
 */
#include "tools/builder/content.h"

#include "tools/builder/art.h"
#include "tools/builder/font_sheet.h"
#include "tools/builder/module_source.h"
#include "tools/builder/palette_plan.h"

namespace tar::tools {

ShowContent MakeShowContent() {
  ShowContent c;
  c.textures = DrawTextures();
  c.portraits = DrawPortraits();
  for (const auto& t : c.textures) c.program.first_set.push_back(t.image);
  for (const auto& p : c.portraits) c.program.second_set.push_back(p.image);
  c.program.font_sheet = DrawFontSheet();
  c.program.logo = DrawLogo();
  c.program.palette = plan::BuildPalette();
  c.program.free_text = "TARMELION DATA";
  c.program.module = BuildModule();
  return c;
}

}  // namespace tar::tools
