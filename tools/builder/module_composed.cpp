// The composed module, from the music generator in tools/music/.
#ifdef TAR_HAVE_MUSIC
#include "tools/builder/module_source.h"
#include "tools/music/module.h"

namespace tar::tools {

std::vector<std::uint8_t> BuildModule() { return music::BuildModule(); }

}  // namespace tar::tools
#endif
