// The golden-frame scenarios and the comparison with the pictures in data/.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "render3d/renderer.h"

namespace tar::render3d::testing {

struct Scenario {
  const char* name;
  std::function<void(RenderState&, Renderer&)> setUp;
  void (Renderer::*frame)();
  std::set<int> kept;  // frame numbers (from 1) held as pictures
};

std::vector<Scenario> GoldenScenarios();

// Compares a drawn 320x200 page with data/<name>_<frame>.png, or writes
// the picture when TAR_UPDATE_GOLDEN=1.
void CheckGolden(const std::string& name, int frame, const std::uint8_t* page);

}  // namespace tar::render3d::testing
