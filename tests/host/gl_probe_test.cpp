#include "host/gl_probe.h"

#include <gtest/gtest.h>

namespace tar::host {
namespace {

// GL renderers that rasterise on the CPU send the window to the CPU path.
TEST(GlProbe, TellsSoftwareRenderersFromHardware) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"SwiftShader Device (Subzero)", true},
      {"GDI Generic", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isSoftwareRenderer(c.name), c.software) << c.name;
}

}  // namespace
}  // namespace tar::host
