// Both video pages as PNG files at their own size, through the DAC as it
// stands: NAME-shown.png (the page the CRTC start address names) and
// NAME-drawn.png (the page the show draws next). In text mode both are the
// text screen's picture, the one page that mode has.
#pragma once

#include <cstdint>
#include <filesystem>

#include "host/image.h"
#include "platform/machine_view.h"

namespace tar::platform {
class Machine;
}

namespace tar::host {

// The 320x200 page at window offset `offset` through `view`'s DAC (a page
// running past the window's end reads zeros there).
Image pageImage(const platform::MachineView& view, std::uint32_t offset);

// Writes NAME-shown.png and NAME-drawn.png beside each other (`name` is a
// path without the ending). `drawnOffset` is the show's draw page. Throws
// HostFailure.
void exportPages(const std::filesystem::path& name, platform::Machine& machine,
                 std::uint32_t drawnOffset);

}  // namespace tar::host
