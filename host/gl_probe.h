// Whether the machine's GL is done by hardware: a hidden 1x1 GL window is
// opened and asked for its renderer's name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/unique_fd.h"

namespace tar::host {

// The GL renderer's name (GL_RENDERER), or nothing when no GL context can be
// made. Needs SDL's video subsystem; the GL driver it loads stays loaded.
std::optional<std::string> glRendererName();

// The same asked in a short-lived child process of its own, so that what the
// GL driver loads and allocates (tens of megabytes for a software
// rasteriser) leaves with the child: a window that then draws on the CPU
// costs what it costs without the question. Made before SDL's video
// subsystem starts, while the process has no other thread (the child is a
// fork of it); otherwise it asks in this process. The question runs while
// this process goes on (opening its own connection to the display); what
// the libraries print while answering it in the child is not shown.
class GlProbe {
 public:
  GlProbe();
  ~GlProbe();  // a child not yet heard is stopped
  GlProbe(const GlProbe&) = delete;
  GlProbe& operator=(const GlProbe&) = delete;

  // The answer, waited for; nothing as well when the child gives none
  // within `timeoutMs` (a driver that hangs).
  std::optional<std::string> answer(int timeoutMs = 10'000);

 private:
  void reap(bool stop);

  int child_ = -1;  // the child's process id while it runs
  UniqueFd pipe_;   // the read end of its answer
  std::optional<std::string> answer_;
};

// Whether a GL renderer of this name rasterises on the CPU (Mesa's llvmpipe
// and softpipe, the "Software Rasterizer", and the like).
bool isSoftwareRenderer(std::string_view name);

}  // namespace tar::host
