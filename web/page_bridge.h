// What the emulated PC's side of the page asks of the page's script
// (page.js, reached as Module.page); each call is a function there.
#pragma once

#include <cstdint>

namespace tar::web {

class PageView;

// Shows a picture of width x height RGBA pixels; `heightFactor` is how tall
// the monitor shows it (1 for the full 4:3 height).
void pageDraw(const std::uint8_t* rgba, int width, int height, double heightFactor);
// The next key the page's keyboard gave, as a key name ("esc", "a", "f1"),
// written into `name` with its terminating zero; false when none is waiting.
bool pageTakeKey(char* name, int size);
// Signed 16-bit mono samples at 48 kHz for the sound output.
void pageAudio(const std::int16_t* samples, int count);
// How far the run is: flips returned and refreshes begun.
void pageProgress(double flips, double refreshes);
// The page's clock in milliseconds.
double pageNowMs();
// Pause points: the browser handles its events, then the run goes on.
// pageSleep gives how many milliseconds later than asked it ended because
// the page was hidden (0 when it was not), for the run's clock to skip.
double pageSleep(double ms);
void pageNextFrame();
// Waits for the click or key that starts the picture and the sound.
void pageWaitForStart();
// The device prompt's answer kept in the browser's storage (-1: none).
int pageStoredDevice();
void pageStoreDevice(int device);
// Whether the machine panels are open: the view is gathered only then.
bool pagePanelsOpen();
// The view of a shown refresh, for the panels to draw at once.
void pagePanels(const PageView& view);

}  // namespace tar::web
