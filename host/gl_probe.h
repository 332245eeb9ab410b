// Whether the machine's GL is done by hardware: a hidden 1x1 GL window is
// opened and asked for its renderer's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tar::host {

// The GL renderer's name (GL_RENDERER), or nothing when no GL context can be
// made. Needs SDL's video subsystem.
std::optional<std::string> glRendererName();

// Whether a GL renderer of this name rasterises on the CPU (Mesa's llvmpipe
// and softpipe, the "Software Rasterizer", and the like).
bool isSoftwareRenderer(std::string_view name);

}  // namespace tar::host
