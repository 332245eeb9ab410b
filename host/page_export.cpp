/*
 * Turns video memory into images through the current DAC and writes them as a pair of PNG files.
 * In graphics mode exportPages() makes each image with pageImage() from one machine view; in text
 * mode it renders the screen once and writes that picture under both names.
 */
#include "host/page_export.h"

#include "host/frame_scaler.h"
#include "host/png_writer.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace tar::host {

Image pageImage(const platform::MachineView& view, std::uint32_t offset) {
  Image image(platform::kGraphicsWidth, platform::kGraphicsHeight);
  for (std::size_t i = 0; i < platform::kGraphicsPageBytes; ++i) {
    const std::size_t at = offset + i;
    // Bytes past the window count as colour index 0, so they take whatever colour DAC entry 0
    // holds, which need not be black.
    const std::uint8_t index = at < view.videoWindow.size() ? view.videoWindow[at] : 0;
    for (std::size_t k = 0; k < 3; ++k) {
      image.rgb[i * 3 + k] = platform::dacTo8Bit(view.dac[std::size_t{index} * 3 + k]);
    }
  }
  return image;
}

void exportPages(const std::filesystem::path& name, platform::Machine& machine,
                 std::uint32_t drawnOffset) {
  const platform::MachineView view = machine.view();
  std::filesystem::path shown = name, drawn = name;
  // += appends to the name as it stands: "a.b" becomes "a.b-shown.png", with no separator added
  // and no ending replaced.
  shown += "-shown.png";
  drawn += "-drawn.png";
  if (view.textMode) {
    // Rendering keeps the picture for the host; nothing of the run changes.
    const Image image = nativeImage(machine.vga().renderNow());
    const hostkit::Size ppu = hostkit::pixelsPerUnitFor4by3({image.width, image.height});
    writePng(shown, image, ppu);
    writePng(drawn, image, ppu);
    return;
  }
  // For 320x200 pixels to fill a 4:3 screen, each must be 1.2 times as tall as it is wide.
  const hostkit::Size ppu =
      hostkit::pixelsPerUnitFor4by3({platform::kGraphicsWidth, platform::kGraphicsHeight});
  writePng(shown, pageImage(view, view.shownOffset), ppu);
  writePng(drawn, pageImage(view, drawnOffset), ppu);
}

}  // namespace tar::host
