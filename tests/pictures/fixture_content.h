// A small program file of the tests' own: plain patterns in place of the
// show's art, a one-note module, all drawn here from fixed rules, so that its
// pictures change only when the show's logic (or the builder's format) does,
// never because the art in tools/ was redrawn.
#pragma once

#include "tools/builder/program_file.h"

namespace tar::pictures {

tools::ProgramContent FixtureContent();

}  // namespace tar::pictures
