// The scroller's text: lines of Font codes, each ended by "/", the whole
// ended by "$". Generated at build time from effects/scroll_text.txt.
#pragma once

namespace tar::effects {

extern const unsigned char kScrollText[];
extern const unsigned kScrollTextSize;  // bytes, the "$" included

}  // namespace tar::effects
