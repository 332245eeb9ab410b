// The text of the show's score (see score.h for the language).
#pragma once

#include <string_view>

namespace tar::music {

std::string_view ShowScoreText();

}  // namespace tar::music
