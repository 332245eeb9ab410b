// The text of the show's score (see score.h for the language).
#pragma once

#include "tools/music/score.h"

namespace tar::music {

ScoreSource ShowScore();

}  // namespace tar::music
